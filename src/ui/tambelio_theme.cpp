/*
 * Gives the application its look: a style sheet, the fonts, the brand gradient and a table of text
 * colours with the surfaces under them. The sheet is written with @tokens that withColors replaces
 * from kSwatches, while kTextPairs is built at compile time from the same constants, so a changed
 * constant reaches both. applyParkLook is the entry point and needs a live QApplication: it
 * registers the fonts, sets the sheet and then installs the keyboard focus handling. The tables
 * are constant, so lookups depend on no earlier call.
 */
#include "ui/tambelio_theme.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QRegularExpression>
#include <algorithm>
#include <array>

#include "ui/keyboard_focus.h"

namespace tambelio {

namespace {

using namespace colors;

// Surfaces and shades of the style sheet that text sits on.
constexpr QRgb kWhite = 0xFFFFFFFF;
// Lighter than kBrandNavy, while kNavyPressed is darker, so hovering and pressing move in opposite
// directions. Both are opaque, so the button pairs in kTextPairs use them as surfaces without
// flattening them first.
constexpr QRgb kNavyHover = 0xFF164C74;
constexpr QRgb kNavyPressed = 0xFF0A2C46;
// The amber shades carry kBrandDark text, because white on kAmber would reach a contrast of only
// about 2:1.
constexpr QRgb kAmberHover = 0xFFF5B921;
constexpr QRgb kAmberPressed = 0xFFD99700;
// Unlike the navy and amber hover shades, this one is darker than its resting colour kSuccessText,
// and the pressed shade is darker still, so the white text on it gains contrast in both states.
constexpr QRgb kSuccessHover = 0xFF166534;
constexpr QRgb kSuccessPressed = 0xFF14532D;
// Hover surface shared by outlined buttons and segments, so a change here has to suit kBrandNavy
// text as well as the softer kInkSoft.
constexpr QRgb kLightHover = 0xFFF7F9FC;
constexpr QRgb kLightPressed = 0xFFEDF1F6;
// Alpha 0x14 is 20 of 255. In the sheet Qt blends it over whatever lies below, but a text pair
// needs one fixed surface, so kTextPairs flattens it twice: over the page for text buttons and
// over white for menu items.
constexpr QRgb kNavyWash = 0x140E3A5B;  // navy at 8 %
constexpr QRgb kErrorWash = 0xFFFEF2F2;
constexpr QRgb kStartupText = 0xFFE5EDF5;
constexpr QRgb kScanBackground = 0xFF06131F;
// Belongs with kReadOnlyText: the read-only rule of the scan field sets both together, for a
// contrast of about 5.5:1. Lighten the text or darken the field and that margin shrinks.
constexpr QRgb kReadOnlyField = 0xFFD5DCE6;
constexpr QRgb kReadOnlyText = 0xFF4B5563;
// Translucent white on the gradient: the user tiles and the PIN keys.
constexpr QRgb kUserTile = 0x14FFFFFF;
constexpr QRgb kPinKey = 0x1AFFFFFF;
// Alpha 0x2B is 43 of 255. Over kGradientLight this gives #41799F, on which white text has a
// contrast of about 4.7:1. A higher alpha lightens the key further and soon falls below the 4.5:1
// that text of normal size needs.
constexpr QRgb kPinKeyHover = 0x2BFFFFFF;
// The gradient's lightest point, under anything drawn on it.
constexpr QRgb kGradientLight = kBrandLight;

// Holds plain literal types, so the whole table can be constexpr. Lookup is by exact name, so the
// order of the entries does not matter, but with a duplicate token the first one wins.
struct Swatch {
    // Written without the "@" and with ASCII letters only, since the pattern in withColors stops
    // at the first other character: "@navy2" would be read as the token "navy" followed by a
    // literal 2.
    const char* token;
    // The alpha byte counts: 0xFF is written as a hex colour, and a lower value as rgba().
    QRgb color;
};

// The style sheet names its colours "@token"; they come from here, as the pairs below do.
constexpr std::array kSwatches{
    Swatch{"navy", kBrandNavy},
    Swatch{"navyHover", kNavyHover},
    Swatch{"navyPressed", kNavyPressed},
    Swatch{"navyWash", kNavyWash},
    Swatch{"dark", kBrandDark},
    Swatch{"amber", kAmber},
    Swatch{"amberHover", kAmberHover},
    Swatch{"amberPressed", kAmberPressed},
    Swatch{"success", kSuccessText},
    Swatch{"successHover", kSuccessHover},
    Swatch{"successPressed", kSuccessPressed},
    Swatch{"danger", kDanger},
    Swatch{"dangerText", kDangerText},
    Swatch{"errorWash", kErrorWash},
    Swatch{"page", kPageBackground},
    Swatch{"hairline", kHairline},
    Swatch{"white", kWhite},
    Swatch{"lightHover", kLightHover},
    Swatch{"lightPressed", kLightPressed},
    Swatch{"ink", kInk},
    Swatch{"inkSoft", kInkSoft},
    Swatch{"neutralText", kNeutralText},
    Swatch{"onDarkSoft", kOnDarkSoft},
    Swatch{"errorOnDark", kErrorOnDark},
    Swatch{"startupText", kStartupText},
    Swatch{"scanBackground", kScanBackground},
    Swatch{"readOnlyField", kReadOnlyField},
    Swatch{"readOnlyText", kReadOnlyText},
    Swatch{"userTile", kUserTile},
    Swatch{"pinKey", kPinKey},
    Swatch{"pinKeyHover", kPinKeyHover},
    Swatch{"moto", kMotoText},
    Swatch{"voiture", kVoitureText},
    Swatch{"tricycle", kTricycleText},
    Swatch{"velo", kVeloText},
};

// Writes a colour in the form a Qt style sheet reads. 0xFF0E3A5B becomes "#0E3A5B" and 0x140E3A5B
// becomes "rgba(14, 58, 91, 20)".
QString cssColor(QRgb color) {
    if (qAlpha(color) == 255) {
        // Both fromRgb and the HexRgb format drop the alpha, so this form is right for opaque
        // colours alone.
        return QColor::fromRgb(color).name(QColor::HexRgb).toUpper();
    }
    // The alpha goes in as an integer from 0 to 255, while rules written by hand in the sheet use
    // fractions such as 0.08; Qt accepts both. Each arg() fills the lowest marker left, so the
    // calls must stay in the order red, green, blue, alpha.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(qRed(color))
        .arg(qGreen(color))
        .arg(qBlue(color))
        .arg(qAlpha(color));
}

// Copies the sheet into a new string, swapping each known token for its colour. For "a: @navy; b:
// @foo" it copies "a: ", writes "#0E3A5B", copies "; b: " and leaves "@foo" as it stands, because
// no swatch has that name. The input is never edited, so the match offsets stay valid throughout.
QString withColors(QString sheet) {
    // The letters are matched greedily, so "@navyHover" is looked up whole and not as "@navy" with
    // "Hover" left over. Being static, the pattern is built on the first call and reused.
    static const QRegularExpression token(QStringLiteral("@([A-Za-z]+)"));
    QString out;
    qsizetype from = 0;
    // The loop has no increment because next() itself moves the iterator on.
    for (auto it = token.globalMatch(sheet); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Copies the plain text between the end of the previous token and the start of this one.
        // It is empty when two tokens touch or the sheet begins with one.
        out += QStringView(sheet).mid(from, match.capturedStart() - from);
        const auto found = std::find_if(kSwatches.begin(), kSwatches.end(), [&](const Swatch& s) {
            // Group 1 is the name without the "@", compared case-sensitively.
            return match.capturedView(1) == QLatin1String(s.token);
        });
        // An unknown token goes back in whole, with its "@", so a misspelt name is not reported
        // here: it stays in the sheet, where Qt cannot read it as a colour.
        out += found != kSwatches.end() ? cssColor(found->color) : match.captured();
        from = match.capturedEnd();
    }
    // Adds what follows the last token. Without any match `from` is still 0, so the sheet comes
    // back unchanged.
    out += QStringView(sheet).mid(from);
    return out;
}

// Short form of over() for the table below. `below` must be opaque, since its alpha is ignored,
// and the result is opaque, so calls can be nested from the lowest layer upwards. For kNavyWash on
// kPageBackground the red channel is (14 * 20 + 243 * 235 + 127) / 255 = 225, and the whole colour
// is #E1E6ED.
constexpr QRgb on(QRgb top, QRgb below) {
    return over(top, below);
}

// Surface of a status pill, derived from its own text colour so that the two cannot drift apart.
// kSuccessText #147536 gives #E2EEE7.
constexpr QRgb pillOf(QRgb text) {
    // The mask has to clear the old alpha before 31 is set: or-ing into 0xFF would leave it at
    // 255, and the pill would take the full text colour.
    return over((text & 0x00FFFFFF) | (31u << 24), kWhite);  // the text's colour at 12 %
}

// Translucent text such as kOnDarkSoft is stored as it is, but translucent surfaces are flattened
// with on() or pillOf, because contrast is measured against an opaque background. Names must be
// unique, as textPair returns the first match. The last value follows the drawn size: "startup
// title" at 26 px is large, "button" at 15 px is not. The pairs repeat the sheet by hand, so a
// rule that moves to another token or font size needs its pair changed too, or the table describes
// something no longer drawn.
constexpr std::array kTextPairs{
    // The style sheet.
    TextPair{"title bar", kBrandNavy, kPageBackground, false},
    TextPair{"button", kWhite, kBrandNavy, false},
    TextPair{"button, hovered", kWhite, kNavyHover, false},
    TextPair{"button, pressed", kWhite, kNavyPressed, false},
    TextPair{"amber button", kBrandDark, kAmber, false},
    TextPair{"amber button, hovered", kBrandDark, kAmberHover, false},
    TextPair{"amber button, pressed", kBrandDark, kAmberPressed, false},
    TextPair{"outlined button", kBrandNavy, kWhite, false},
    TextPair{"outlined button, hovered", kBrandNavy, kLightHover, false},
    TextPair{"outlined button, pressed", kBrandNavy, kLightPressed, false},
    TextPair{"danger button", kWhite, kDanger, false},
    TextPair{"success button", kWhite, kSuccessText, false},
    TextPair{"success button, hovered", kWhite, kSuccessHover, false},
    TextPair{"success button, pressed", kWhite, kSuccessPressed, false},
    TextPair{"text button", kBrandNavy, kPageBackground, false},
    TextPair{"text button on a card", kBrandNavy, kWhite, false},
    TextPair{"text button, hovered", kBrandNavy, on(kNavyWash, kPageBackground), false},
    TextPair{"chip", kInkSoft, kWhite, false},
    TextPair{"chip, chosen", kWhite, kBrandNavy, false},
    TextPair{"segment", kInkSoft, kWhite, false},
    TextPair{"segment, hovered", kInkSoft, kLightHover, false},
    TextPair{"vehicle chip", kInk, kWhite, false},
    TextPair{"vehicle chip, moto", kWhite, kMotoText, false},
    TextPair{"vehicle chip, voiture", kWhite, kVoitureText, false},
    TextPair{"vehicle chip, tricycle", kWhite, kTricycleText, false},
    TextPair{"vehicle chip, velo", kWhite, kVeloText, false},
    TextPair{"field", kInk, kWhite, false},
    TextPair{"menu item", kInk, kWhite, false},
    TextPair{"menu item, hovered", kInk, on(kNavyWash, kWhite), false},
    TextPair{"menu item, checked", kBrandNavy, kWhite, false},
    TextPair{"tooltip", kWhite, kInk, false},
    TextPair{"sheet title", kBrandNavy, kWhite, false},
    TextPair{"dialog title", kBrandNavy, kWhite, false},
    TextPair{"dialog message", kInkSoft, kWhite, false},
    TextPair{"message bar", kWhite, kSuccessText, false},
    TextPair{"message bar, failure", kWhite, kDanger, false},
    TextPair{"error box", kDangerText, kErrorWash, false},
    TextPair{"danger notice", kDangerText, kErrorWash, false},
    TextPair{"startup title", kWhite, kGradientLight, true},
    TextPair{"startup error", kStartupText, kGradientLight, false},
    TextPair{"gradient text", kWhite, kGradientLight, false},
    TextPair{"gradient secondary text", kOnDarkSoft, kGradientLight, false},
    TextPair{"gradient error", kErrorOnDark, kGradientLight, false},
    TextPair{"user tile", kWhite, on(kUserTile, kGradientLight), false},
    TextPair{"user tile role", kOnDarkSoft, on(kUserTile, kGradientLight), false},
    TextPair{"administrator initial", kBrandDark, kAmber, false},
    TextPair{"guard initial", kWhite, on(kOnDarkTile, on(kUserTile, kGradientLight)), false},
    TextPair{"guard initial on a card", kBrandNavy, on(kNavyTint, kWhite), false},
    TextPair{"pin key", kWhite, on(kPinKey, kGradientLight), false},
    TextPair{"pin key, hovered", kWhite, on(kPinKeyHover, kGradientLight), false},
    TextPair{"pin confirm key", kBrandDark, kAmber, false},
    TextPair{"scan field", kBrandNavy, kWhite, false},
    TextPair{"scan field, read-only", kReadOnlyText, kReadOnlyField, false},
    TextPair{"scan hint", kHintOnDark, kScanBackground, false},
    TextPair{"scan input text", kOnDarkSoft, kBrandNavy, false},
    // The kit.
    TextPair{"figure", kInk, kWhite, true},
    TextPair{"figure label", kNeutralText, kWhite, false},
    TextPair{"figure on the gradient", kWhite, on(kOnDarkTile, kGradientLight), true},
    TextPair{"figure label on the gradient", kOnDarkSoft, on(kOnDarkTile, kGradientLight), false},
    TextPair{"empty state title", kInk, kPageBackground, false},
    TextPair{"empty state message", kNeutralText, kPageBackground, false},
    TextPair{"section title", kNeutralText, kPageBackground, false},
    TextPair{"stay row", kInk, kWhite, false},
    TextPair{"stay row details", kNeutralText, kWhite, false},
    TextPair{"pill, present", kSuccessText, pillOf(kSuccessText), false},
    TextPair{"pill, gone", kNeutralText, pillOf(kNeutralText), false},
    TextPair{"tab", kNeutralText, kWhite, false},
    TextPair{"tab, selected", kBrandNavy, kWhite, false},
    TextPair{"tab badge", kWhite, kDanger, false},
    TextPair{"plate", kInk, kWhite, false},
    TextPair{"drop-down", kInk, kWhite, false},
    TextPair{"menu tile", kInk, kWhite, false},
    TextPair{"menu tile subtitle", kNeutralText, kWhite, false},
    TextPair{"floating button", kBrandDark, kAmber, false},
    TextPair{"settings footer", kNeutralText, kPageBackground, false},
    TextPair{"day header", kBrandNavy, kPageBackground, false},
    TextPair{"day header figures", kNeutralText, kPageBackground, false},
    TextPair{"list note", kNeutralText, kPageBackground, false},
    TextPair{"calendar range", kBrandNavy, on(0x240E3A5B, kWhite), false},
    TextPair{"calendar month", kWhite, kBrandNavy, false},
    // The screens.
    TextPair{"vehicle tile", kInk, kWhite, false},
    TextPair{"vehicle tile price, moto", kMotoText, kWhite, false},
    TextPair{"vehicle tile price, voiture", kVoitureText, kWhite, false},
    TextPair{"vehicle tile price, tricycle", kTricycleText, kWhite, false},
    TextPair{"vehicle tile price, velo", kVeloText, kWhite, false},
    TextPair{"printer warning", kWarning, kWhite, false},
    TextPair{"backup folder problem", kWarning, kWhite, false},
    TextPair{"backup succeeded", kSuccessText, kWhite, false},
    TextPair{"backup failed", kDangerText, kWhite, false},
    TextPair{"backup message", kSuccessText, kPageBackground, false},
    TextPair{"backup message, failure", kDangerText, kPageBackground, false},
    TextPair{"history period", kOnDarkSoft, kGradientLight, false},
    TextPair{"history total", kAmber, kGradientLight, true},
    TextPair{"stay details", kInk, kPageBackground, false},
    TextPair{"stay details label", kNeutralText, kPageBackground, false},
    TextPair{"exit validated", kSuccessText, kWhite, false},
    TextPair{"form hint", kNeutralText, kPageBackground, false},
    TextPair{"form error", kDangerText, kPageBackground, false},
    TextPair{"amounts", kInkSoft, kWhite, false},
    TextPair{"total", kBrandNavy, kWhite, false},
    TextPair{"scan result", kInk, kWhite, false},
    TextPair{"scan result label", kNeutralText, kWhite, false},
    TextPair{"scan result warning", kDangerText, kWhite, false},
    TextPair{"scan title, inside", kSuccessText, kWhite, true},
    TextPair{"scan title, refused", kDangerText, kWhite, true},
    TextPair{"scan title, unknown", kAmberText, kWhite, true},
    TextPair{"account name", kInk, kWhite, false},
    TextPair{"account role", kNeutralText, kWhite, false},
    TextPair{"dialog error", kDangerText, kWhite, false},
    TextPair{"pin change heading", kWhite, kBrandNavy, false},
    TextPair{"pin change title", kWhite, kBrandNavy, false},
};

}  // namespace

// The end points are the rectangle's own corners, so `rect` must be in the coordinates of the
// painter that uses the gradient, and a resized surface needs a new one. Colours change along the
// diagonal: in a rectangle of 400 by 800 the centre is pure navy, while the top-right corner lies
// at 400 * 400 / (400 * 400 + 800 * 800) = 0.2, still between dark and navy.
QLinearGradient brandGradient(const QRectF& rect) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0.0, QColor::fromRgb(colors::kBrandDark));
    gradient.setColorAt(0.5, QColor::fromRgb(colors::kBrandNavy));
    gradient.setColorAt(1.0, QColor::fromRgb(colors::kBrandLight));
    return gradient;
}

// Needs the application object to exist, as Qt's font database does. A failure is remembered but
// stops nothing: the remaining fonts are still tried and Inter is still set, with Qt substituting
// a family it can find.
bool registerParkFonts() {
    bool ok = true;
    // Every entry is part of a resource file name, so "SemiBold" loads :/fonts/Inter-SemiBold.otf.
    // The sheet asks for weights from 400 to 800, and a weight without its own file would have to
    // be approximated.
    for (const char* weight : {"Regular", "Medium", "SemiBold", "Bold", "ExtraBold", "Black"}) {
        // addApplicationFont returns an id from 0 upwards, or -1 on failure. The call stands to
        // the right of &=, which does not short-circuit, so it also runs after an earlier font has
        // failed.
        ok &= QFontDatabase::addApplicationFont(
                  QStringLiteral(":/fonts/Inter-%1.otf").arg(QLatin1String(weight))) >= 0;
    }
    ok &=
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf")) >= 0;
    QFont font(QStringLiteral("Inter"));
    // Set in pixels, like the sizes in the sheet, so text without a size of its own keeps in
    // proportion to the rest.
    font.setPixelSize(14);
    QApplication::setFont(font);
    return ok;
}

// Must equal the family name stored inside MaterialIcons-Regular.ttf. It is not read back from the
// font, so replacing that file means checking this string, or icon text falls back to another
// font.
QString iconFontFamily() {
    return QStringLiteral("Material Icons");
}

// Order matters: Qt weighs a pseudo-state like a property test, and on a tie the later rule wins.
// So :pressed must follow :hover, since a button pressed by mouse is hovered too, and amber needs
// its own :hover rule, because [variant="amber"] beats the earlier plain QPushButton:hover.
// Colours written as literals, such as rgba(14, 58, 91, 0.08), bypass kSwatches and have to be
// edited by hand when the palette changes. A closing parenthesis directly followed by a double
// quote would end the raw string.
QString buildParkTheme() {
    // Variants are chosen by dynamic properties: [variant="amber"], [card="true"], [chip="true"].
    return withColors(QStringLiteral(R"(
QWidget[page="true"], QWidget#title-bar { background: @page; }
QWidget#title-bar QLabel#title { color: @navy; font-size: 18px; font-weight: 800; }
QWidget#title-bar[onDark="true"] { background: transparent; }
QWidget#title-bar[onDark="true"] QLabel#title { color: @white; }
QToolButton[iconButton="true"] { border: none; border-radius: 20px; color: @navy; background: transparent; }
QToolButton[iconButton="true"]:hover { background: rgba(14, 58, 91, 0.08); }
QToolButton[iconButton="true"]:pressed { background: rgba(14, 58, 91, 0.16); }
QToolButton[iconButton="true"]:disabled { color: #B8BFCB; }
QToolButton[iconButton="true"][onDark="true"] { color: white; }
QToolButton[iconButton="true"][onDark="true"]:hover { background: rgba(255, 255, 255, 0.14); }

QFrame[card="true"] { background: @white; border: 1px solid @hairline; border-radius: 16px; }
QFrame[divider="true"] { background: @hairline; border: none; max-height: 1px; min-height: 1px; }

QPushButton { min-height: 48px; border-radius: 12px; font-weight: 700; font-size: 15px;
              padding: 0 20px; background: @navy; color: @white; border: none; }
QPushButton:hover { background: @navyHover; }
QPushButton:pressed { background: @navyPressed; }
QPushButton:disabled { background: #C9D1DC; color: #F3F5F9; }
QPushButton[variant="amber"] { background: @amber; color: @dark; }
QPushButton[floating="true"] { min-height: 56px; border-radius: 18px; padding: 0 22px 0 18px; font-size: 15px;
                               font-weight: 700; }
QPushButton[variant="amber"]:hover { background: @amberHover; }
QPushButton[variant="amber"]:pressed { background: @amberPressed; }
QPushButton[variant="amber"]:disabled { background: rgba(242, 169, 0, 0.45); color: rgba(8, 35, 56, 0.6); }
QPushButton[variant="outlined"] { min-height: 46px; background: @white; color: @navy; border: 1px solid @hairline; }
QPushButton[variant="outlined"]:hover { background: @lightHover; }
QPushButton[variant="outlined"]:pressed { background: @lightPressed; }
QPushButton[variant="outlined"]:disabled { background: white; color: #9CA3AF; }
/* Labels laid out inside an outlined button (icon that gives way to a spinner). */
QPushButton[variant="outlined"] QLabel { color: @navy; background: transparent; }
QPushButton[variant="outlined"] QLabel:disabled { color: #9CA3AF; }
QPushButton[labels="white"] QLabel { color: @white; background: transparent; }
QPushButton[labels="white"] QLabel:disabled { color: #F3F5F9; }
QPushButton[variant="danger"] { background: @danger; color: @white; }
QPushButton[variant="text"] { min-height: 36px; background: transparent; color: @navy; padding: 0 12px; }
QPushButton[variant="text"]:hover { background: @navyWash; }
QPushButton[variant="text"]:disabled { color: #9CA3AF; }
QPushButton[chip="true"] { min-height: 34px; border-radius: 17px; padding: 0 14px; font-size: 13px;
                           font-weight: 600; background: @white; color: @inkSoft; border: 1px solid @hairline; }
QPushButton[chip="true"]:checked { background: @navy; color: @white; font-weight: 700; border-color: @navy; }
QPushButton[segment] { min-height: 44px; border-radius: 0; padding: 0 8px; font-size: 15px; font-weight: 600;
                       background: @white; color: @inkSoft; border: 1px solid #D1D6DE; }
QPushButton[segment="first"] { border-top-left-radius: 12px; border-bottom-left-radius: 12px; }
QPushButton[segment="last"] { border-top-right-radius: 12px; border-bottom-right-radius: 12px; }
QPushButton[segment="middle"], QPushButton[segment="last"] { border-left: none; }
QPushButton[segment]:hover { background: @lightHover; }
QPushButton[segment]:checked { background: @navy; color: @white; font-weight: 700; border-color: @navy; }
QPushButton[vehicle] { color: @ink; font-weight: 700; }
QPushButton[vehicle]:checked { color: @white; }
QPushButton[vehicle="moto"]:checked { background: @moto; border-color: @moto; }
QPushButton[vehicle="voiture"]:checked { background: @voiture; border-color: @voiture; }
QPushButton[vehicle="tricycle"]:checked { background: @tricycle; border-color: @tricycle; }
QPushButton[vehicle="velo"]:checked { background: @velo; border-color: @velo; }
QPushButton[variant="success"] { background: @success; color: @white; }
QPushButton[variant="success"]:hover { background: @successHover; }
QPushButton[variant="success"]:pressed { background: @successPressed; }
QPushButton[variant="success"]:disabled { background: rgba(22, 163, 74, 0.45); color: rgba(255, 255, 255, 0.8); }
QCheckBox { spacing: 10px; }
QCheckBox::indicator { width: 18px; height: 18px; border-radius: 6px; border: 2px solid #9CA3AF; background: white; }
QCheckBox::indicator:checked { background: #0E3A5B; border-color: #0E3A5B; image: url(:/assets/icons/check.png); }

QLineEdit { min-height: 44px; padding: 0 12px; border-radius: 12px; background: @white; color: @ink;
            border: 1px solid @hairline; font-size: 15px; selection-background-color: #1B5E8C; }
QLineEdit:focus { border: 1.6px solid @navy; }
QLineEdit:disabled { background: @page; color: #9CA3AF; }
QLineEdit[secret="true"] { lineedit-password-character: 8226; }
QLineEdit[onDark="true"] { background: @white; border: 1px solid rgba(255, 255, 255, 0.3); }
QLineEdit[onDark="true"]:focus { border: 2px solid #F2A900; }

QComboBox[dropdown="true"] { min-height: 40px; padding: 0 30px 0 12px; border-radius: 12px; background: @white;
                             color: @ink; border: 1px solid @hairline; font-size: 14px; font-weight: 600;
                             combobox-popup: 0; }
QComboBox[dropdown="true"]:disabled { color: #9CA3AF; }
QComboBox[dropdown="true"]::drop-down { width: 0; border: none; }
QComboBox[dropdown="true"]::down-arrow { image: none; width: 0; height: 0; }
QComboBox[dropdown="true"] QAbstractItemView { background: @white; color: @ink; border: 1px solid @hairline;
                                              selection-background-color: @navyWash; selection-color: @ink;
                                              outline: none; padding: 6px; font-size: 14px; font-weight: 600; }
QComboBox[dropdown="true"] QAbstractItemView::item { min-height: 38px; padding: 0 10px; border-radius: 8px;
                                                    color: @ink; }
QComboBox[dropdown="true"] QAbstractItemView::item:hover { background: @navyWash; }
QComboBox[dropdown="true"] QAbstractItemView::item:selected { background: @navyWash; color: @navy; }

QCalendarWidget QWidget#qt_calendar_navigationbar { background: @navy; border-radius: 10px; }
QCalendarWidget QToolButton { color: @white; background: transparent; font-size: 15px; font-weight: 700;
                              padding: 4px 8px; border: none; }
QCalendarWidget QToolButton::menu-indicator { image: none; width: 0; }
QCalendarWidget QAbstractItemView { background: @white; selection-background-color: @navy;
                                    selection-color: @white; outline: none; }

QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }
QScrollBar:vertical { width: 6px; background: transparent; margin: 2px; }
QScrollBar::handle:vertical { background: rgba(0, 0, 0, 0.22); border-radius: 3px; min-height: 30px; }
QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QMenu { background: @white; border: 1px solid @hairline; padding: 6px 0; }
QMenu::item { padding: 10px 24px 10px 34px; color: @ink; font-size: 14px; }
QMenu::item:selected { background: @navyWash; }
QMenu::item:checked { color: @navy; font-weight: 700; }
QMenu::indicator { left: 10px; width: 16px; height: 16px; }
QToolTip { background: @ink; color: @white; border: none; padding: 6px 8px; border-radius: 6px; }

QWidget#sheet-panel { background: @white; border-top-left-radius: 22px; border-top-right-radius: 22px; }
QWidget#sheet-handle { background: #D1D6DE; border-radius: 2px; }
QLabel#sheet-title { color: @navy; font-size: 17px; font-weight: 800; }
QWidget#dialog-card { background: @white; border-radius: 20px; }
QLabel#dialog-title { color: @navy; font-size: 18px; font-weight: 800; }
QLabel#dialog-message { color: @inkSoft; font-size: 14px; }
QLabel#key-cap { color: rgba(255, 255, 255, 0.9); font-size: 11px; font-weight: 700;
    border: 1px solid rgba(255, 255, 255, 0.6); border-radius: 5px; padding: 1px 5px; }
QLabel#settings-footer { color: @neutralText; font-size: 12px; }
QLabel#settings-user-name { color: @ink; font-size: 16px; font-weight: 800; }
QLabel#settings-user-role { color: @neutralText; font-size: 13px; }
QWidget#message-bar { border-radius: 12px; background: @success; }
QWidget#message-bar[kind="failure"] { background: @danger; }
QLabel#message-text { color: @white; font-size: 14px; font-weight: 600; background: transparent; }

QWidget#startup-screen QLabel { background: transparent; }
QLabel#startup-title { color: @white; font-size: 26px; font-weight: 800; letter-spacing: 4px; }
QLabel#startup-error-title, QLabel#startup-restore-title { color: @white; font-size: 18px;
                                                           font-weight: 700; }
QLabel#startup-error-text { color: @startupText; font-size: 13px; }
QLabel#startup-restore-message { color: @errorOnDark; font-size: 13px; font-weight: 600; }
QPushButton#startup-restore, QPushButton#startup-restore-cancel { color: @white; }

QWidget[onGradient="true"] QLabel { background: transparent; color: @white; }
QLabel[role="title"] { font-size: 26px; font-weight: 800; }
QLabel[role="subtitle"] { font-size: 14px; }
QLabel[role="error"] { font-size: 14px; font-weight: 600; }
QLabel[role="hint"] { font-size: 14px; }
QLabel#printer-active-subtitle[fault="true"] { color: @dangerText; }
QFrame[notice="danger"] { background: @errorWash; border: 1px solid #FECACA; border-radius: 14px; }
QProgressBar { min-height: 8px; max-height: 8px; border: none; border-radius: 4px; background: @hairline; }
QProgressBar::chunk { border-radius: 4px; background: @navy; }
QLabel[errorBox="true"] { color: @dangerText; background: @errorWash; border: 1px solid #FECACA;
                         border-radius: 12px; padding: 10px 12px; font-size: 13px; font-weight: 600; }
/* By name: these must win over the white text of gradient pages. */
QLabel#setup-subtitle { color: @onDarkSoft; }
QLabel#setup-error { color: @errorOnDark; }
QLabel#setup-busy { color: @onDarkSoft; }
QLabel#feature-icon { color: @amber; }
QLabel#feature-text { font-size: 15px; }

QLabel#login-title { font-size: 22px; font-weight: 800; }
QLabel#users-question { color: @onDarkSoft; font-size: 15px; font-weight: 600; }
QWidget#user-tile { background: @userTile; border: 1px solid rgba(255, 255, 255, 0.14);
                    border-radius: 16px; }
QLabel#user-name { font-size: 16px; font-weight: 700; }
QLabel#user-role { color: @onDarkSoft; font-size: 12px; }
QLabel#user-arrow { color: rgba(255, 255, 255, 0.6); }
QLabel#pin-user { font-size: 17px; font-weight: 700; }
QLabel#pin-message { color: @errorOnDark; font-size: 13px; font-weight: 600; }
/* By the pad's name: the keys' tiles must win over the bare labels of gradient pages. */
QWidget#pin-pad QLabel[pinKey="true"] { background: @pinKey; color: @white;
                        border: 1px solid rgba(255, 255, 255, 0.18); border-radius: 16px;
                        font-size: 24px; font-weight: 600; }
QWidget#pin-pad QLabel[pinKey="true"]:hover { background: @pinKeyHover; }
QWidget#pin-pad QLabel[pinKey="true"][iconKey="true"] { font-weight: 400; }
QWidget#pin-pad QLabel[pinKey="true"][confirmKey="true"] { background: @amber; border-color: @amber;
                        color: @dark; }
QWidget#pin-pad QLabel[pinKey="true"]:disabled { background: rgba(255, 255, 255, 0.04); color: rgba(255, 255, 255, 0.3);
                        border-color: rgba(255, 255, 255, 0.06); }

QWidget#scan-screen { background: @scanBackground; }
QFrame#scan-result { background: @white; border: none; border-top-left-radius: 22px;
                     border-top-right-radius: 22px; }
QLineEdit#scan-field { min-height: 62px; padding: 0 16px 0 52px; border-radius: 14px; color: @navy;
                       border: 2px solid transparent; font-size: 22px; font-weight: 800; }
QLineEdit#scan-field:focus { border: 2px solid @amber; }
QLineEdit#scan-field:read-only { background: @readOnlyField; color: @readOnlyText; }
)"));
}

// The span points into a constant with static storage, so it stays valid for the whole run and
// callers may keep it.
std::span<const TextPair> textPairs() {
    return kTextPairs;
}

// Searches from the start for an exact, case-sensitive name. Callers get a reference in every case
// and recognise a miss by its empty name, not by its colours.
const TextPair& textPair(std::string_view name) {
    // Static because a reference to it is returned; an ordinary local would be gone by the time
    // the caller read it.
    static constexpr TextPair kNone{"", 0, 0, false};
    const auto found = std::find_if(kTextPairs.begin(), kTextPairs.end(),
                                    [name](const TextPair& pair) { return pair.name == name; });
    return found != kTextPairs.end() ? *found : kNone;
}

// Keeps going when a font is missing, so the application still gets its colours and keyboard
// handling, and the caller decides what a false result means.
bool applyParkLook(QApplication& app) {
    // Comes first because the sheet sets sizes and weights but names no font family: the family is
    // inherited from the application font chosen here.
    const bool fonts = registerParkFonts();
    // Replaces any sheet set on the application before and restyles widgets that already exist, so
    // it costs least before the first screen is built. A widget whose dynamic property changes
    // later has to be polished again before the matching rules apply.
    app.setStyleSheet(buildParkTheme());
    installKeyboardFocus(app);
    return fonts;
}

}  // namespace tambelio
