/*
 * Turns code points of the icon font into QFont and QIcon objects, and gives each vehicle type a
 * fixed glyph and colour. glyphIcon draws with iconFont at double size; the two vehicle lookups
 * only return values for callers to combine.
 */
#include "app/icons.h"

#include <QPainter>
#include <QPixmap>

#include "app/tambelio_theme.h"

namespace tambelio {

QFont iconFont(int pixelSize) {
    QFont font(iconFontFamily());
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QIcon glyphIcon(char16_t codePoint, const QColor& color, int pixelSize) {
    // Drawn at twice the size so that the icon stays sharp at 150 %.
    QPixmap pixmap(pixelSize * 2, pixelSize * 2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(iconFont(pixelSize * 2));
    painter.setPen(color);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph(codePoint));
    painter.end();
    // The ratio is set after painting: set earlier, the painter would scale by two once more and
    // overflow the pixmap. For pixelSize 24, a 48 px glyph is drawn on 48 by 48 pixels and shown
    // as 24 by 24.
    pixmap.setDevicePixelRatio(2.0);
    return QIcon(pixmap);
}

char16_t vehicleIcon(VehicleType type) {
    switch (type) {
        case VehicleType::moto:
            return icons::kTwoWheeler;
        case VehicleType::voiture:
            return icons::kDirectionsCar;
        case VehicleType::tricycle:
            return icons::kRickshaw;
        case VehicleType::velo:
            return icons::kPedalBike;
    }
    return icons::kTwoWheeler;
}

QColor vehicleColor(VehicleType type) {
    switch (type) {
        case VehicleType::moto:
            return QColor(0xF9, 0x73, 0x16);
        case VehicleType::voiture:
            return QColor(0x25, 0x63, 0xEB);
        case VehicleType::tricycle:
            return QColor(0x7C, 0x3A, 0xED);
        case VehicleType::velo:
            return QColor(0x05, 0x96, 0x69);
    }
    return QColor(0xF9, 0x73, 0x16);
}

}  // namespace tambelio
