/*
 * Draws a faint full ring with a 100-degree arc over it, whose start comes from an endless
 * one-second animation that runs between showEvent() and hideEvent() and repaints on each new
 * value.
 */
#include "ui/spinner.h"

#include <QPainter>

#include "ui/animation.h"

namespace tambelio {

Spinner::Spinner(QColor color, QWidget* parent) : QWidget(parent), m_color(std::move(color)) {
    setFixedSize(sizeHint());
    m_turn.setStartValue(0.0);
    m_turn.setEndValue(360.0);
    m_turn.setDuration(1000);
    m_turn.setLoopCount(-1);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Without the animation the arc stays still, starting at the top.
    if (!anim::instant()) {
        m_turn.start();
    }
}

void Spinner::hideEvent(QHideEvent* event) {
    m_turn.stop();
    QWidget::hideEvent(event);
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = 3.0;
    const QRectF r = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    QColor track = m_color;
    track.setAlphaF(0.2);
    painter.setPen(QPen(track, pen));
    painter.drawEllipse(r);
    painter.setPen(QPen(m_color, pen, Qt::SolidLine, Qt::RoundCap));
    const qreal angle = m_turn.currentValue().toReal();
    // Qt counts sixteenths of a degree anticlockwise from three o'clock, so an angle of 90 starts
    // the arc at 0; the negative span runs clockwise.
    painter.drawArc(r, static_cast<int>((90 - angle) * 16), -100 * 16);
}

}  // namespace tambelio
