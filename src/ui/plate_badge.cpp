/*
 * Measures, elides and paints a licence plate, both as a widget and through static functions that
 * need no widget. The functions share chrome() for the space around the text, so the size asked
 * for and the text's cut agree with what paint draws. Callers must pass the same font, capitals
 * and size to each of them.
 */
#include "ui/plate_badge.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace tambelio {

namespace {
constexpr qreal kShadow = 2.0;  // room below the plate for its shadow
constexpr qreal kLetterSpacing = 1.2;

qreal border(qreal size) {
    return size > 16 ? 2.0 : 1.5;
}

// Padding and border around the text, shadow included.
QSizeF chrome(qreal size) {
    // At size 14 the border is 1.5, which gives 2 * (7.7 + 1.5) = 18.4 across and 2 * (2.8 + 1.5)
    // + 2 = 10.6 down.
    return {2 * (0.55 * size + border(size)), 2 * (0.2 * size + border(size)) + kShadow};
}

QSize ceiled(QSizeF size) {
    // Rounded up, as a fraction lost here could be enough to elide the text.
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}
}  // namespace

PlateBadge::PlateBadge(const QString& text, qreal size, QWidget* parent)
    : QWidget(parent),
      m_text(text),
      m_caps(text.toUpper()),
      m_size(size),
      m_font(plateFont(font(), size)) {
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAccessibleName(text);
}

QFont PlateBadge::plateFont(const QFont& base, qreal size) {
    QFont font = base;
    // QFont refuses a pixel size of zero or less.
    font.setPixelSize(std::max(1, qRound(size)));
    font.setWeight(QFont::Black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, kLetterSpacing);
    return font;
}

QSize PlateBadge::sizeFor(const QFont& font, const QString& caps, qreal size) {
    const QFontMetricsF metrics(font);
    // The spacing after the last letter would only push the text off centre.
    const qreal text = std::max(0.0, metrics.horizontalAdvance(caps) - kLetterSpacing);
    return ceiled(chrome(size) + QSizeF(text, metrics.height()));
}

QSize PlateBadge::minimumSizeFor(const QFont& font, qreal size) {
    const QFontMetricsF metrics(font);
    return ceiled(chrome(size) +
                  QSizeF(metrics.horizontalAdvance(QChar(0x2026)), metrics.height()));
}

QString PlateBadge::elidedFor(const QFont& font, const QString& caps, qreal size, int width) {
    // The spacing after the last letter needs no room, so it is given back; without it, text at
    // its own ideal width could be cut.
    const qreal room = width - chrome(size).width() + kLetterSpacing;
    return QFontMetricsF(font).elidedText(caps, Qt::ElideRight, room);
}

void PlateBadge::paint(QPainter& painter, const QRect& box, const QFont& font, const QString& caps,
                       qreal size) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = border(size);
    // Inset by half the pen so the border stays inside the box, above the strip kept for the
    // shadow.
    const QRectF plate = QRectF(box.x(), box.y(), box.width(), box.height() - kShadow)
                             .adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    const qreal radius = 0.3 * size;

    painter.setPen(Qt::NoPen);
    // The two faint copies overlap in the first pixel below the plate and only the second reaches
    // the next, so the shadow fades downwards.
    for (int i = 1; i <= 2; ++i) {
        painter.setBrush(QColor(0, 0, 0, 14));
        painter.drawRoundedRect(plate.translated(0, i), radius, radius);
    }
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor(0x11, 0x18, 0x27), pen));
    painter.drawRoundedRect(plate, radius, radius);

    painter.setFont(font);
    painter.setPen(Qt::black);
    // Widened on the right by one letter spacing, which balances the one trailing the last letter
    // and centres the visible glyphs.
    const QRectF inner = plate.adjusted(0.55 * size, 0, -0.55 * size + kLetterSpacing, 0);
    painter.drawText(inner, Qt::AlignCenter, elidedFor(font, caps, size, box.width()));
    painter.restore();
}

QSize PlateBadge::sizeHint() const {
    return sizeFor(m_font, m_caps, m_size);
}

QSize PlateBadge::minimumSizeHint() const {
    // Only the width may shrink, down to an ellipsis; the height stays that of the full plate.
    return {minimumSizeFor(m_font, m_size).width(), sizeHint().height()};
}

QString PlateBadge::displayedText() const {
    return elidedFor(m_font, m_caps, m_size, width());
}

void PlateBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect(), m_font, m_caps, m_size);
}

}  // namespace tambelio
