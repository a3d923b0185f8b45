/*
 * Supplies the application's look: the brand gradient, the bundled fonts and the style sheet. The
 * fonts come from Qt resources and need a running QApplication; the style sheet is returned as
 * text for the caller to apply.
 */
#include "app/tambelio_theme.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

namespace tambelio {

// The gradient is placed in the coordinates of rect, so pass the same rectangle that will be
// filled.
QLinearGradient brandGradient(const QRectF& rect) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0.0, QColor::fromRgb(colors::kBrandDark));
    gradient.setColorAt(0.5, QColor::fromRgb(colors::kBrandNavy));
    gradient.setColorAt(1.0, QColor::fromRgb(colors::kBrandLight));
    return gradient;
}

// A font that cannot be loaded makes the result false but stops nothing: the others are still
// added and the default font is still set.
bool registerParkFonts() {
    bool ok = true;
    for (const char* weight : {"Regular", "Medium", "SemiBold", "Bold", "ExtraBold", "Black"}) {
        ok &= QFontDatabase::addApplicationFont(
                  QStringLiteral(":/fonts/Inter-%1.otf").arg(QLatin1String(weight))) >= 0;
    }
    ok &=
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf")) >= 0;
    QFont font(QStringLiteral("Inter"));
    font.setPointSizeF(10.5);
    QApplication::setFont(font);
    return ok;
}

// Must match the family name stored inside the icon font file, not its file name.
QString iconFontFamily() {
    return QStringLiteral("Material Icons");
}

// The rules find their widgets by object name and by the "variant" property, so renaming either in
// a screen silently drops its style.
QString buildParkTheme() {
    return QStringLiteral(R"(
QWidget#startup-screen QLabel { background: transparent; }
QLabel#startup-title { color: white; font-size: 26px; font-weight: 800; letter-spacing: 4px; }
QLabel#startup-error-title { color: white; font-size: 18px; font-weight: 700; }
QLabel#startup-error-text { color: #E5EDF5; font-size: 13px; }
QPushButton { min-height: 48px; border-radius: 12px; font-weight: 700; padding: 0 20px; }
QPushButton[variant="amber"] { background: #F2A900; color: #082338; border: none; }
QPushButton[variant="amber"]:hover { background: #F5B921; }
QPushButton[variant="amber"]:pressed { background: #D99700; }
QPushButton[variant="amber"]:focus { border: 2px solid white; }
)");
}

}  // namespace tambelio
