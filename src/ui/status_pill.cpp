/*
 * Draws a short status word on a pill tinted with the word's own colour. The static functions take
 * font and state as arguments and keep nothing, so a list can measure with sizeFor() and draw with
 * paint() without a widget. The widget uses the same two for its size hint and its painting.
 */
#include "ui/status_pill.h"

#include <QPainter>

#include "ui/tambelio_theme.h"

namespace tambelio {

namespace {
constexpr int kPadX = 9;
constexpr int kPadY = 3;
}  // namespace

StatusPill::StatusPill(bool inside, QWidget* parent)
    : QWidget(parent), m_inside(inside), m_font(pillFont(font())) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text());
}

void StatusPill::setInside(bool inside) {
    if (inside == m_inside) {
        return;
    }
    m_inside = inside;
    setAccessibleName(text());
    // The two words differ in width and the Fixed policy follows the hint, so the layout has to
    // ask for it again.
    updateGeometry();
    update();
}

QString StatusPill::textFor(bool inside) {
    return inside ? QStringLiteral("Présent") : QStringLiteral("Sorti");
}

QColor StatusPill::colorFor(bool inside) {
    return QColor::fromRgb(inside ? colors::kSuccessText : colors::kNeutralText);
}

QFont StatusPill::pillFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(11);
    font.setWeight(QFont::ExtraBold);
    return font;
}

QSize StatusPill::sizeFor(const QFont& font, bool inside) {
    const QFontMetrics metrics(font);
    return {metrics.horizontalAdvance(textFor(inside)) + 2 * kPadX, metrics.height() + 2 * kPadY};
}

QSize StatusPill::sizeHint() const {
    return sizeFor(m_font, m_inside);
}

void StatusPill::paint(QPainter& painter, const QRect& box, const QFont& font, bool inside) {
    // The painter may belong to a list that goes on drawing the row, so its state is put back at
    // the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = colorFor(inside);
    QColor fill = color;
    fill.setAlphaF(0.12f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // Half the height makes the ends semicircles: a box 20 px high gets a radius of 10.
    const qreal radius = box.height() / 2.0;
    painter.drawRoundedRect(QRectF(box), radius, radius);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, textFor(inside));
    painter.restore();
}

void StatusPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect(), m_font, m_inside);
}

}  // namespace tambelio
