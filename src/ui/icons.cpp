/*
 * Turns code points of the icon font into icons and labels, and maps each vehicle type to its
 * glyph and colours. Icons go through an engine that draws the glyph as text on each request, so
 * no bitmap of a fixed size is stored. Engine and labels share the same font builder, which keeps
 * their glyphs alike.
 */
#include "ui/icons.h"

#include <QIconEngine>
#include <QLabel>
#include <QPainter>

#include "ui/tambelio_theme.h"
#include "ui/text_style.h"

namespace tambelio {

namespace {

// Paints the glyph at whatever size and pixel ratio the icon is asked for.
class GlyphIconEngine : public QIconEngine {
public:
    GlyphIconEngine(char16_t codePoint, QColor color, QColor checkedColor)
        : m_codePoint(codePoint), m_color(color), m_checkedColor(checkedColor) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        // The checked colour counts only when valid: a default-constructed one leaves a checked
        // button in the normal colour.
        QColor color = state == QIcon::On && m_checkedColor.isValid() ? m_checkedColor : m_color;
        if (mode == QIcon::Disabled) {
            // Scales the colour's own alpha, so an opaque colour drops to 0.45 and a
            // half-transparent one to about 0.22.
            color.setAlphaF(color.alphaF() * 0.45f);
        }
        painter->save();
        painter->setRenderHint(QPainter::TextAntialiasing);
        // The height alone sets the glyph's size: a rect 24 high gives a 24-pixel font, whatever
        // its width.
        painter->setFont(iconFont(rect.height()));
        painter->setPen(color);
        painter->drawText(rect, Qt::AlignCenter, glyph(m_codePoint));
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // A new pixmap's content is undefined, so it is cleared before the glyph is drawn on it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override {
        return new GlyphIconEngine(m_codePoint, m_color, m_checkedColor);
    }

private:
    char16_t m_codePoint;
    QColor m_color;
    QColor m_checkedColor;
};

}  // namespace

QIcon glyphIcon(char16_t codePoint, const QColor& color, const QColor& checkedColor) {
    // The icon takes ownership of the engine and deletes it with its last copy.
    return QIcon(new GlyphIconEngine(codePoint, color, checkedColor));
}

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
    // Reached only by a value outside the four enumerators, such as one cast from an integer; the
    // colour functions below fall back to moto in the same way.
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

QColor vehicleTextColor(VehicleType type) {
    switch (type) {
        case VehicleType::moto:
            return QColor::fromRgb(colors::kMotoText);
        case VehicleType::voiture:
            return QColor::fromRgb(colors::kVoitureText);
        case VehicleType::tricycle:
            return QColor::fromRgb(colors::kTricycleText);
        case VehicleType::velo:
            return QColor::fromRgb(colors::kVeloText);
    }
    return QColor::fromRgb(colors::kMotoText);
}

// With a null parent the label belongs to the caller until a layout or widget adopts it.
QLabel* iconLabel(char16_t codePoint, int pixelSize, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(glyph(codePoint), parent);
    label->setFont(iconFont(pixelSize));
    label->setAlignment(Qt::AlignCenter);
    setTextColor(label, color);
    return label;
}

}  // namespace tambelio
