#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QRectF>
#include <QString>

namespace tambelio {

// Colour roles of the application's single light look.
namespace colors {
inline constexpr QRgb kBrandNavy = 0xFF0E3A5B;
inline constexpr QRgb kBrandDark = 0xFF082338;
inline constexpr QRgb kBrandLight = 0xFF1B5E8C;
inline constexpr QRgb kAmber = 0xFFF2A900;
inline constexpr QRgb kSuccess = 0xFF16A34A;
inline constexpr QRgb kDanger = 0xFFDC2626;
inline constexpr QRgb kWarning = 0xFFB45309;
inline constexpr QRgb kNeutral = 0xFF6B7280;
inline constexpr QRgb kSyncError = 0xFFFCA5A5;
inline constexpr QRgb kSyncDone = 0xFF86EFAC;
inline constexpr QRgb kPageBackground = 0xFFF3F5F9;
inline constexpr QRgb kHairline = 0xFFE3E7EE;
}  // namespace colors

// The brand gradient (#082338 → #0E3A5B → #1B5E8C) from the top-left to the bottom-right of
// `rect`.
QLinearGradient brandGradient(const QRectF& rect);

// Registers Inter and Material Icons from the resources and makes Inter the application
// font. False when a font could not be loaded.
bool registerParkFonts();
// The family name of the icon font.
QString iconFontFamily();

// The application's style sheet.
QString buildParkTheme();

}  // namespace tambelio
