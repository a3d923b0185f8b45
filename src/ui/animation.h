#pragma once

#include <QEasingCurve>
#include <QPointF>

class QWidget;

namespace tambelio::anim {

// The kit's one switch: when set, every animation jumps to its end (tests set it).
bool instant();
void setInstant(bool instant);

// `ms`, or 0 while animations are instant.
int duration(int ms);

// Fades `view` in while it slides to its place from `from` (a fraction of its own width and
// height), after `delayMs`. The layout is untouched; the effect is removed at the end.
void fadeSlideIn(QWidget* view, QPointF from, int durationMs, int delayMs = 0,
                 QEasingCurve curve = QEasingCurve::OutCubic);

}  // namespace tambelio::anim

namespace tambelio {

// Delay before the element at `index` of a list enters: baseMs × index, index clamped to
// 0…12, so the thirteenth and later elements arrive together.
int entranceDelay(int index, int baseMs = 40);
// The staggered entrance: a 320 ms fade while sliding up from 12 % of the view's height.
// The delay chosen is kept in the view's "entranceDelay" property.
void entrance(QWidget* view, int index, int baseMs = 40);

}  // namespace tambelio
