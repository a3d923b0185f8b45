/*
 * Fills the whole widget with the page background colour as a borderless rounded box, beneath
 * whatever child widgets it holds.
 */
#include "ui/tray_box.h"

#include <QPainter>

#include "ui/tambelio_theme.h"

namespace tambelio {

void TrayBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgb(colors::kPageBackground));
    painter.drawRoundedRect(rect(), 14, 14);
}

}  // namespace tambelio
