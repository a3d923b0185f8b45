#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QRectF>
#include <QString>
#include <span>
#include <string_view>

class QApplication;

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

// Text. The state, identity and brand colours above stay on surfaces and icons; text takes
// these instead, which keep a contrast of 4.5:1 with the surfaces they are drawn on.
inline constexpr QRgb kInk = 0xFF111827;
inline constexpr QRgb kInkSoft = 0xFF374151;
inline constexpr QRgb kNeutralText = 0xFF5F6673;
// Also the surface of green buttons and bars: white text needs it as dark.
inline constexpr QRgb kSuccessText = 0xFF147536;
inline constexpr QRgb kDangerText = 0xFFC81E1E;
inline constexpr QRgb kAmberText = 0xFF8F6500;
// The vehicle types' identity colours as text on white, and as surfaces under white text.
inline constexpr QRgb kMotoText = 0xFFC2410C;
inline constexpr QRgb kVoitureText = 0xFF2563EB;
inline constexpr QRgb kTricycleText = 0xFF7C3AED;
inline constexpr QRgb kVeloText = 0xFF047857;
// On the brand gradient and the translucent tiles over it.
inline constexpr QRgb kOnDarkSoft = 0xE0FFFFFF;
inline constexpr QRgb kErrorOnDark = 0xFFFECACA;
inline constexpr QRgb kHintOnDark = 0xFFB8BFCB;
// A translucent white tile on the gradient: figures, the guards' initials.
inline constexpr QRgb kOnDarkTile = 0x1AFFFFFF;
// Navy at 12 % on white: the guards' initials on light cards.
inline constexpr QRgb kNavyTint = 0x1F0E3A5B;

// `top` drawn over the opaque `below`: what the eye sees of a translucent colour.
constexpr QRgb over(QRgb top, QRgb below) {
    const unsigned a = qAlpha(top);
    const auto mix = [a](unsigned t, unsigned b) { return (t * a + b * (255 - a) + 127) / 255; };
    return qRgb(static_cast<int>(mix(qRed(top), qRed(below))),
                static_cast<int>(mix(qGreen(top), qGreen(below))),
                static_cast<int>(mix(qBlue(top), qBlue(below))));
}
}  // namespace colors

// A colour of text and the surface it is drawn on, as the look uses them. Text smaller than
// 24 px (18.66 px when bold) needs a contrast of 4.5:1 with its surface, larger text 3:1.
struct TextPair {
    std::string_view name;
    QRgb foreground;  // may be translucent: then seen over the background
    QRgb background;  // opaque; for the gradient and what lies on it, its lightest point
    bool large;
};

// Every text colour of the theme, the kit and the screens on its surface.
std::span<const TextPair> textPairs();
// The pair called `name`; an empty pair named "" when there is none.
const TextPair& textPair(std::string_view name);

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

// What the application sets up before its first screen: the fonts, the style sheet and the
// keyboard rules. False when a font could not be loaded.
bool applyParkLook(QApplication& app);

}  // namespace tambelio
