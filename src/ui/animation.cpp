/*
 * Plays the entrance of a widget through a temporary graphics effect, with one global switch that
 * turns animations off. entrance() turns an index into a delay and hands over to fadeSlideIn(),
 * which pauses, drives the effect's progress from 0 to 1 and then removes it. With the switch on,
 * duration() gives 0 and fadeSlideIn() leaves the widget untouched.
 */
#include "ui/animation.h"

#include <QPointer>
#include <QSequentialAnimationGroup>
#include <QVariantAnimation>
#include <QWidget>
#include <algorithm>

#include "ui/fade_slide_effect.h"

namespace tambelio::anim {

namespace {
bool g_instant = false;
}

bool instant() {
    return g_instant;
}
void setInstant(bool value) {
    g_instant = value;
}
int duration(int ms) {
    return g_instant ? 0 : ms;
}

void fadeSlideIn(QWidget* view, QPointF from, int durationMs, int delayMs, QEasingCurve curve) {
    if (view == nullptr || g_instant) {
        return;
    }
    auto* effect = new FadeSlideEffect(from);
    // The view takes ownership and deletes any effect it had before.
    view->setGraphicsEffect(effect);
    // A child of the view, so it goes with it; otherwise DeleteWhenStopped frees it at the end.
    auto* group = new QSequentialAnimationGroup(view);
    group->addPause(delayMs);
    auto* move = new QVariantAnimation(group);
    move->setStartValue(0.0);
    move->setEndValue(1.0);
    move->setDuration(durationMs);
    move->setEasingCurve(curve);
    group->addAnimation(move);
    // Becomes null if the effect is deleted before the group finishes.
    QPointer<FadeSlideEffect> guard(effect);
    // With the effect as context, the connection ends when the effect is destroyed, so the raw
    // pointer is not used afterwards.
    QObject::connect(move, &QVariantAnimation::valueChanged, effect,
                     [effect](const QVariant& value) { effect->setProgress(value.toReal()); });
    QObject::connect(group, &QAbstractAnimation::finished, view, [view, guard] {
        // Only our own effect: another animation may have replaced it meanwhile.
        if (guard && view->graphicsEffect() == guard) {
            view->setGraphicsEffect(nullptr);
        }
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace tambelio::anim

namespace tambelio {

int entranceDelay(int index, int baseMs) {
    // The cap keeps long lists from waiting ever longer: at base 40, index 3 gives 120 ms, and
    // index 12 or 20 gives 480 ms. A negative index gives 0.
    return baseMs * std::clamp(index, 0, 12);
}

void entrance(QWidget* view, int index, int baseMs) {
    const int delay = entranceDelay(index, baseMs);
    // Recorded even when animations are off and nothing is played.
    view->setProperty("entranceDelay", delay);
    anim::fadeSlideIn(view, QPointF(0.0, 0.12), 320, delay);
}

}  // namespace tambelio
