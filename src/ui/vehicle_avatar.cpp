#include "ui/vehicle_avatar.h"

#include <QPainter>

#include "ui/icons.h"

namespace tambelio {

VehicleAvatar::VehicleAvatar(VehicleType type, int size, QWidget* parent)
    : QWidget(parent), m_type(type), m_size(size) {
    setFixedSize(size, size);
    setAccessibleName(label(type));
}

void VehicleAvatar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = vehicleColor(m_type);
    QColor fill = color;
    fill.setAlphaF(0.12f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const qreal radius = 0.32 * m_size;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    painter.setFont(iconFont(qRound(0.56 * m_size)));
    painter.setPen(color);
    painter.drawText(rect(), Qt::AlignCenter, glyph(vehicleIcon(m_type)));
}

}  // namespace tambelio
