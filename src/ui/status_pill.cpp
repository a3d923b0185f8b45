#include "ui/status_pill.h"

#include <QPainter>

#include "ui/tambelio_theme.h"

namespace tambelio {

namespace {
constexpr int kPadX = 9;
constexpr int kPadY = 3;
}  // namespace

StatusPill::StatusPill(bool inside, QWidget* parent)
    : QWidget(parent), m_inside(inside), m_font(font()) {
    m_font.setPixelSize(11);
    m_font.setWeight(QFont::ExtraBold);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text());
}

void StatusPill::setInside(bool inside) {
    if (inside == m_inside) {
        return;
    }
    m_inside = inside;
    setAccessibleName(text());
    updateGeometry();
    update();
}

QString StatusPill::text() const {
    return m_inside ? QStringLiteral("Présent") : QStringLiteral("Sorti");
}

QColor StatusPill::color() const {
    return QColor::fromRgb(m_inside ? colors::kSuccess : colors::kNeutral);
}

QSize StatusPill::sizeHint() const {
    const QFontMetrics metrics(m_font);
    return {metrics.horizontalAdvance(text()) + 2 * kPadX, metrics.height() + 2 * kPadY};
}

void StatusPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = color();
    fill.setAlphaF(0.12f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const qreal radius = height() / 2.0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    painter.setFont(m_font);
    painter.setPen(color());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace tambelio
