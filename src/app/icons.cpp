#include "app/icons.h"

#include "app/tambelio_theme.h"

namespace tambelio {

QFont iconFont(int pixelSize) {
    QFont font(iconFontFamily());
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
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
