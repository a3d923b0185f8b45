/*
 * Two graphics effects that repaint a widget from a picture of it: one fades and slides it, the
 * other scales it about its centre. The setters store a value and ask for a repaint only when it
 * changed, and the draw methods read it. At rest both fall back to plain source drawing.
 */
#include "ui/fade_slide_effect.h"

#include <QPainter>

namespace tambelio {

FadeSlideEffect::FadeSlideEffect(QPointF from, QObject* parent)
    : QGraphicsEffect(parent), m_from(from) {
}

void FadeSlideEffect::setProgress(qreal progress) {
    if (progress != m_progress) {
        m_progress = progress;
        update();
    }
}

void FadeSlideEffect::draw(QPainter* painter) {
    if (m_progress <= 0.0) {
        return;
    }
    if (m_progress >= 1.0) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
    const QRectF bounds = boundingRect();
    const qreal remaining = 1.0 - m_progress;
    // With `from` (0, 0.5), a height of 100 and progress 0.25, the picture sits 0.5 * 100 * 0.75 =
    // 37.5 below its place.
    const QPointF shift(m_from.x() * bounds.width() * remaining,
                        m_from.y() * bounds.height() * remaining);
    painter->save();
    painter->setOpacity(painter->opacity() * m_progress);
    painter->drawPixmap(QPointF(offset) + shift, pixmap);
    painter->restore();
}

void ScaleEffect::setScale(qreal scale) {
    if (scale != m_scale) {
        m_scale = scale;
        update();
    }
}

void ScaleEffect::draw(QPainter* painter) {
    if (m_scale == 1.0) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
    const QRectF target(offset, pixmap.deviceIndependentSize());
    const QPointF centre = target.center();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Scaling works about the origin, so the centre is moved there first and back afterwards.
    painter->translate(centre);
    painter->scale(m_scale, m_scale);
    painter->translate(-centre);
    painter->drawPixmap(target.topLeft(), pixmap);
    painter->restore();
}

}  // namespace tambelio
