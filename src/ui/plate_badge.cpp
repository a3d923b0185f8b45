#include "ui/plate_badge.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace tambelio {

namespace {
constexpr qreal kShadow = 2.0;  // room below the plate for its shadow
constexpr qreal kLetterSpacing = 1.2;
}  // namespace

PlateBadge::PlateBadge(const QString& text, qreal size, QWidget* parent)
    : QWidget(parent), m_text(text), m_caps(text.toUpper()), m_size(size), m_font(font()) {
    m_font.setPixelSize(std::max(1, qRound(size)));
    m_font.setWeight(QFont::Black);
    m_font.setLetterSpacing(QFont::AbsoluteSpacing, kLetterSpacing);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAccessibleName(text);
}

// Padding and border around the text, shadow included.
QSizeF PlateBadge::chrome() const {
    return {2 * (0.55 * m_size + border()), 2 * (0.2 * m_size + border()) + kShadow};
}

QSize PlateBadge::sizeHint() const {
    const QFontMetricsF metrics(m_font);
    // The spacing after the last letter would only push the text off centre.
    const qreal text = std::max(0.0, metrics.horizontalAdvance(m_caps) - kLetterSpacing);
    const QSizeF size = chrome() + QSizeF(text, metrics.height());
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

QSize PlateBadge::minimumSizeHint() const {
    const QFontMetricsF metrics(m_font);
    const QSizeF size =
        chrome() + QSizeF(metrics.horizontalAdvance(QChar(0x2026)), metrics.height());
    return {static_cast<int>(std::ceil(size.width())), sizeHint().height()};
}

QString PlateBadge::displayedText() const {
    const qreal room = width() - chrome().width() + kLetterSpacing;
    return QFontMetricsF(m_font).elidedText(m_caps, Qt::ElideRight, room);
}

void PlateBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = border();
    const QRectF plate =
        QRectF(0, 0, width(), height() - kShadow).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    const qreal radius = 0.3 * m_size;

    painter.setPen(Qt::NoPen);
    for (int i = 1; i <= 2; ++i) {
        painter.setBrush(QColor(0, 0, 0, 14));
        painter.drawRoundedRect(plate.translated(0, i), radius, radius);
    }
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor(0x11, 0x18, 0x27), pen));
    painter.drawRoundedRect(plate, radius, radius);

    painter.setFont(m_font);
    painter.setPen(Qt::black);
    const QRectF inner = plate.adjusted(0.55 * m_size, 0, -0.55 * m_size + kLetterSpacing, 0);
    painter.drawText(inner, Qt::AlignCenter, displayedText());
}

}  // namespace tambelio
