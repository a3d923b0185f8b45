/*
 * Animates a label's number from the one on screen to a new target. setValue() records both ends
 * and either shows the target at once, starts the animation, or marks it pending until
 * showEvent(). Each frame maps progress 0 to 1 onto the range and passes through display(), which
 * sets m_shown and the text together. With scale-to-fit on, the label gives up its width demands
 * and paintEvent() shrinks the text instead.
 */
#include "ui/animated_count.h"

#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "core/text_format.h"
#include "ui/animation.h"

namespace tambelio {

AnimatedCount::AnimatedCount(QWidget* parent) : QLabel(parent) {
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // long double holds every int64 exactly; the clamp keeps rounding inside the range.
        const long double from = m_from;
        // From 100 to 200, an eased progress of 0.5 shows 150. Counting down works the same, as
        // min and max order the bounds.
        const long double to = m_target;
        const long double running =
            std::clamp(from + (to - from) * v.toReal(), std::min(from, to), std::max(from, to));
        display(static_cast<qint64>(std::llroundl(running)));
    });
    // Ends on the exact target, whatever rounding the last frame had.
    connect(&m_animation, &QVariantAnimation::finished, this, [this] { display(m_target); });
    display(0);
}

void AnimatedCount::setValue(qint64 value) {
    m_animation.stop();
    // A count interrupted halfway goes on from the number on screen, so the display does not jump.
    m_from = m_shown;
    m_target = value;
    m_pending = false;
    // The duration is 0 when animations are switched off; the target then appears even in a hidden
    // label.
    if (anim::duration(900) == 0) {
        display(value);
    } else if (isVisible()) {
        start();
    } else {
        // Counting while nobody sees it would waste the effect.
        m_pending = true;
    }
}

void AnimatedCount::start() {
    m_pending = false;
    m_animation.setDuration(anim::duration(900));
    m_animation.start();
}

void AnimatedCount::showEvent(QShowEvent* event) {
    QLabel::showEvent(event);
    if (m_pending) {
        start();
    }
}

void AnimatedCount::display(qint64 value) {
    // Must come before suffix(), which chooses singular or plural by m_shown.
    m_shown = value;
    setText((m_grouped ? groupThousands(value) : QString::number(value)) + suffix());
}

void AnimatedCount::setSuffix(const QString& singular, const QString& plural) {
    m_suffix = singular;
    m_plural = plural;
    display(m_shown);
}

void AnimatedCount::setGrouped(bool grouped) {
    m_grouped = grouped;
    display(m_shown);
}

void AnimatedCount::setScaleToFit(bool fit) {
    m_fit = fit;
    // Ignored makes the layout disregard the width hint. The zero minimum width in
    // minimumSizeHint() is needed too, or the label could not get narrower than its text.
    setSizePolicy(fit ? QSizePolicy::Ignored : QSizePolicy::Preferred,
                  sizePolicy().verticalPolicy());
    updateGeometry();
    update();
}

QSize AnimatedCount::minimumSizeHint() const {
    const QSize hint = QLabel::minimumSizeHint();
    return m_fit ? QSize(0, hint.height()) : hint;
}

void AnimatedCount::paintEvent(QPaintEvent* event) {
    if (!m_fit) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRect area = contentsRect();
    const QFontMetricsF metrics(font());
    const QSizeF natural(metrics.horizontalAdvance(text()), metrics.height());
    // Text 200 wide in an area of 150 gives 0.75; text that fits keeps 1.0 and is never enlarged.
    const qreal factor =
        natural.width() > area.width() ? area.width() / std::max(natural.width(), 1.0) : 1.0;
    const QSize scaled = (natural * factor).toSize();
    // Alignment uses the scaled size. The painter then moves to that corner and scales, so the
    // text is drawn in its natural rectangle.
    const QRect box = QStyle::alignedRect(layoutDirection(), alignment(), scaled, area);
    painter.translate(box.topLeft());
    painter.scale(factor, factor);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(QRectF(QPointF(0, 0), natural), Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace tambelio
