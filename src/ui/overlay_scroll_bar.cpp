/*
 * Keeps a second vertical scroll bar in step with the hidden one of a scroll area. Range and steps
 * are copied from the inner bar, while the value travels both ways: dragging this bar scrolls the
 * content, and the wheel moves this bar.
 */
#include "ui/overlay_scroll_bar.h"

#include <QAbstractScrollArea>
#include <QEvent>

namespace tambelio {

OverlayScrollBar::OverlayScrollBar(QAbstractScrollArea* area)
    : QScrollBar(Qt::Vertical, area), m_area(area) {
    setObjectName(QStringLiteral("overlay-scroll-bar"));
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScrollBar* inner = area->verticalScrollBar();
    connect(inner, &QScrollBar::rangeChanged, this, [this] { follow(); });
    connect(inner, &QScrollBar::valueChanged, this, &QScrollBar::setValue);
    // The two value connections do not loop, because setValue emits valueChanged only on a real
    // change.
    connect(this, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    area->installEventFilter(this);
    follow();
    place();
}

void OverlayScrollBar::follow() {
    const QScrollBar* inner = m_area->verticalScrollBar();
    setRange(inner->minimum(), inner->maximum());
    setPageStep(inner->pageStep());
    setSingleStep(inner->singleStep());
    // After setRange, since a slider clamps its value to the current range.
    setValue(inner->value());
    setVisible(inner->maximum() > inner->minimum());
    raise();
}

void OverlayScrollBar::place() {
    const QRect inside = m_area->contentsRect();
    const int width = sizeHint().width();
    // QRect::right() is left + width - 1, hence the + 1.
    setGeometry(inside.right() + 1 - width, inside.top(), width, inside.height());
    raise();
}

bool OverlayScrollBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_area &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        place();
    }
    return QScrollBar::eventFilter(watched, event);
}

}  // namespace tambelio
