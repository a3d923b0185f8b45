/*
 * Draws a vehicle type's icon on a faint tile, as a widget or straight into another view's
 * painter. Both ways go through the static paint(), so they look the same.
 */
#include "ui/vehicle_avatar.h"

#include <QPainter>

#include "ui/icons.h"

namespace tambelio {

VehicleAvatar::VehicleAvatar(VehicleType type, int size, QWidget* parent)
    : QWidget(parent), m_type(type), m_size(size) {
    setFixedSize(size, size);
    setAccessibleName(label(type));
}

void VehicleAvatar::paint(QPainter& painter, const QRect& box, VehicleType type) {
    // The painter may be the caller's, so its font, pen and brush are put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = vehicleColor(type);
    QColor fill = color;
    fill.setAlphaF(0.12f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // Radius and glyph scale with the box: at 44 they are 14.08 and 25 (24.64 rounded).
    const qreal radius = 0.32 * box.width();
    painter.drawRoundedRect(QRectF(box), radius, radius);
    painter.setFont(iconFont(qRound(0.56 * box.width())));
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, glyph(vehicleIcon(type)));
    painter.restore();
}

void VehicleAvatar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect(), m_type);
}

}  // namespace tambelio
