#pragma once

#include <QGraphicsEffect>
#include <QPointF>

namespace tambelio {

// Draws its widget faded and shifted, as one effect: at progress 0 fully transparent and
// moved by `from` (a fraction of the widget's own width and height), at 1 in place. The
// widget's layout position never changes, so neighbours do not move. Owners remove the
// effect once the animation ends: a widget without effect paints directly.
class FadeSlideEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    FadeSlideEffect(QPointF from, QObject* parent = nullptr);

    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);

protected:
    void draw(QPainter* painter) override;

private:
    QPointF m_from;
    qreal m_progress = 0.0;
};

// Draws its widget scaled about its centre.
class ScaleEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit ScaleEffect(QObject* parent = nullptr) : QGraphicsEffect(parent) {}

    qreal scale() const { return m_scale; }
    void setScale(qreal scale);

protected:
    void draw(QPainter* painter) override;

private:
    qreal m_scale = 1.0;
};

}  // namespace tambelio
