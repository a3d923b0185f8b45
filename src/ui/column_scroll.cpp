/*
 * Wraps a widget in a scroll area that resizes it to the viewport, turns the horizontal bar off
 * and attaches an OverlayScrollBar.
 */
#include "ui/column_scroll.h"

#include <QScrollArea>

#include "ui/overlay_scroll_bar.h"

namespace tambelio {

QScrollArea* columnScroll(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    new OverlayScrollBar(scroll);
    return scroll;
}

}  // namespace tambelio
