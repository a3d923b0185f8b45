/*
 * Softens the swap of one widget for another with a fading picture of the old one. crossFade grabs
 * the outgoing widget into a child of the container and animates that child's opacity from 1 to 0;
 * replaceView calls it first, then hides the old widget and adds the new one.
 */
#include "ui/cross_fade.h"

#include <QLayout>
#include <QPainter>
#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

#include "ui/animation.h"

namespace tambelio {

namespace {

// The picture of the view that is leaving, fading out.
class FadingSnapshot : public QWidget {
public:
    FadingSnapshot(QWidget* parent, QPixmap pixmap) : QWidget(parent), m_pixmap(std::move(pixmap)) {
        // Clicks pass through the picture while it fades.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setOpacity(qreal opacity) {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(0, 0, m_pixmap);
    }

private:
    QPixmap m_pixmap;
    qreal m_opacity = 1.0;
};

}  // namespace

void crossFade(QWidget* container, QWidget* outgoing, int ms) {
    if (anim::instant() || container == nullptr || outgoing == nullptr || !outgoing->isVisible() ||
        outgoing->size().isEmpty()) {
        return;
    }
    auto* snapshot = new FadingSnapshot(container, outgoing->grab());
    // mapTo needs `container` to be an ancestor of `outgoing`, at any depth.
    snapshot->setGeometry(QRect(outgoing->mapTo(container, QPoint(0, 0)), outgoing->size()));
    snapshot->show();
    snapshot->raise();
    // As a child of the snapshot, the animation is deleted with it, whether the fade ends or the
    // container goes first.
    auto* fade = new QVariantAnimation(snapshot);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setDuration(ms);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(fade, &QVariantAnimation::valueChanged, snapshot,
                     [snapshot](const QVariant& v) { snapshot->setOpacity(v.toReal()); });
    QObject::connect(fade, &QVariantAnimation::finished, snapshot, &QObject::deleteLater);
    fade->start();
}

void replaceView(QWidget* host, QWidget* outgoing, QWidget* incoming, int ms) {
    if (outgoing != nullptr) {
        // Must come before hide(), because crossFade does nothing for a widget that is not
        // visible.
        crossFade(host, outgoing, ms);
        outgoing->hide();
        outgoing->deleteLater();
    }
    // The host must already have a layout.
    host->layout()->addWidget(incoming);
    incoming->show();
}

}  // namespace tambelio
