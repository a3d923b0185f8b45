/*
 * Draws an on/off switch and slides its knob. A change of the checked state, by code or by the
 * user, ends in slideTo(), which moves m_position towards 0 or 1, at once or through m_slide. Each
 * step of the animation stores the new position and asks for a repaint. paintEvent() takes the
 * track colour and the knob's place from m_position, so the two stay in step.
 */
#include "ui/toggle_switch.h"

#include <QPainter>

#include "ui/animation.h"
#include "ui/tambelio_theme.h"

namespace tambelio {

namespace {
constexpr int kTrackWidth = 44;
constexpr int kTrackHeight = 24;
// Room around the track for the focus ring.
constexpr int kMargin = 4;
constexpr int kKnobInset = 3;
constexpr int kSlideMs = 150;
constexpr QRgb kTrackOff = 0xFFC3CAD4;
}  // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Half the widget's full height, (24 + 2 * 4) / 2 = 16, so a ring of this radius has fully
    // round ends.
    setProperty("focusRadius", (kTrackHeight + 2 * kMargin) / 2.0);
    m_slide.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_position = value.toReal();
        update();
    });
}

QSize ToggleSwitch::sizeHint() const {
    return {kTrackWidth + 2 * kMargin, kTrackHeight + 2 * kMargin};
}

// Qt calls this for setChecked() but not for the change made inside nextCheckState(), which is why
// both overrides start the slide.
void ToggleSwitch::checkStateSet() {
    QAbstractButton::checkStateSet();
    slideTo(isChecked());
}

void ToggleSwitch::nextCheckState() {
    QAbstractButton::nextCheckState();
    slideTo(isChecked());
}

bool ToggleSwitch::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

void ToggleSwitch::slideTo(bool on) {
    const qreal target = on ? 1.0 : 0.0;
    m_slide.stop();
    const int ms = anim::duration(kSlideMs);
    // A hidden switch jumps to its place, so a page that sets it before being shown opens with the
    // knob already at rest.
    if (ms == 0 || !isVisible()) {
        m_position = target;
        update();
        return;
    }
    m_slide.setDuration(ms);
    // Starting from the drawn position lets a second click in mid-slide turn the knob back without
    // a jump.
    m_slide.setStartValue(m_position);
    m_slide.setEndValue(target);
    m_slide.start();
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track((width() - kTrackWidth) / 2.0, (height() - kTrackHeight) / 2.0, kTrackWidth,
                       kTrackHeight);
    const QColor off = QColor::fromRgb(kTrackOff);
    const QColor on = QColor::fromRgb(colors::kBrandNavy);
    QColor fill = QColor::fromRgbF(off.redF() + (on.redF() - off.redF()) * m_position,
                                   off.greenF() + (on.greenF() - off.greenF()) * m_position,
                                   off.blueF() + (on.blueF() - off.blueF()) * m_position);
    if (!isEnabled()) {
        fill.setAlphaF(0.45f);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, kTrackHeight / 2.0, kTrackHeight / 2.0);

    const qreal knob = kTrackHeight - 2 * kKnobInset;
    // With these sizes the knob is 24 - 6 = 18 wide and travels 44 - 6 - 18 = 20, which leaves the
    // same inset of 3 at either end.
    const qreal travel = kTrackWidth - 2 * kKnobInset - knob;
    const QRectF knobRect(track.left() + kKnobInset + travel * m_position, track.top() + kKnobInset,
                          knob, knob);
    // The shadow goes first, one pixel lower, so that the knob covers all but its lower rim.
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(knobRect.translated(0, 1));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knobRect);
}

}  // namespace tambelio
