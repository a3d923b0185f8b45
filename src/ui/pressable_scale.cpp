/*
 * Makes any child widget tappable by mouse or keyboard, shrinking it while pressed. Press handlers
 * set m_down or m_keyDown and animate to the pressed scale; a release with its flag still set
 * restores the size and calls activate. Leaving, losing focus or being disabled clears flags,
 * which cancels the tap. The graphics effect exists only while the child is scaled or on its way
 * back.
 */
#include "ui/pressable_scale.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "ui/animation.h"
#include "ui/fade_slide_effect.h"

namespace tambelio {

PressableScale::PressableScale(QWidget* child, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), m_child(child), m_onTap(std::move(onTap)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    // Presses over the child must land on this widget, which does the tracking.
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (m_effect != nullptr) {
            m_effect->setScale(value.toReal());
        }
    });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        // Reaching the pressed scale also ends an animation; the effect must then stay while the
        // press is held.
        if (m_target == 1.0 && m_effect != nullptr) {
            setGraphicsEffect(nullptr);  // deletes it; at rest the child paints directly
            m_effect = nullptr;
        }
    });
}

void PressableScale::animateTo(qreal scale) {
    m_target = scale;
    if (anim::instant()) {
        m_animation.stop();
        if (m_effect != nullptr) {
            setGraphicsEffect(nullptr);
            m_effect = nullptr;
        }
        return;
    }
    if (m_effect == nullptr) {
        // No effect means the child is already at full size.
        if (scale == 1.0) {
            return;
        }
        m_effect = new ScaleEffect;
        setGraphicsEffect(m_effect);
    }
    m_animation.stop();
    // Starting from the current scale lets a quick release turn back without a jump.
    m_animation.setStartValue(m_effect->scale());
    m_animation.setEndValue(scale);
    m_animation.setDuration(120);
    m_animation.start();
}

void PressableScale::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // QWidget ignores the press, so the mouse's back button can still reach an enclosing Page.
        QWidget::mousePressEvent(event);
        return;
    }
    m_down = true;
    animateTo(kPressedScale);
}

void PressableScale::mouseMoveEvent(QMouseEvent* event) {
    // Leaving the widget while pressed cancels the tap, as on a phone.
    if (m_down && !rect().contains(event->position().toPoint())) {
        // Moving back inside does not arm the tap again, as the release looks at this flag.
        m_down = false;
        animateTo(1.0);
    }
}

void PressableScale::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_down) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_down = false;
    animateTo(1.0);
    if (rect().contains(event->position().toPoint())) {
        // Kept last, because a reaction may delete this widget.
        activate();
    }
}

void PressableScale::activate() {
    if (!isEnabled()) {
        return;
    }
    // Either reaction may close the page that holds this widget.
    const QPointer<PressableScale> self(this);
    emit tapped();
    if (self && m_onTap) {
        m_onTap();
    }
}

namespace {
bool isActivationKey(const QKeyEvent* event) {
    const int key = event->key();
    // Keypad Enter carries KeypadModifier, so that one is masked out; Ctrl+Enter or Shift+Space is
    // not a tap.
    return (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) &&
           (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}
}  // namespace

void PressableScale::keyPressEvent(QKeyEvent* event) {
    if (!isActivationKey(event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Repeats of a held key are accepted but start nothing, so holding it gives one tap, on
    // release.
    if (!event->isAutoRepeat()) {
        m_keyDown = true;
        animateTo(kPressedScale);
    }
    event->accept();
}

void PressableScale::keyReleaseEvent(QKeyEvent* event) {
    if (!isActivationKey(event)) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    event->accept();
    // A release whose press went to another widget, or was cancelled by a focus change, does not
    // tap.
    if (event->isAutoRepeat() || !m_keyDown) {
        return;
    }
    m_keyDown = false;
    animateTo(1.0);
    activate();
}

void PressableScale::focusOutEvent(QFocusEvent* event) {
    if (m_keyDown) {
        m_keyDown = false;
        animateTo(1.0);
    }
    QWidget::focusOutEvent(event);
}

void PressableScale::changeEvent(QEvent* event) {
    // Clearing both flags keeps a later release from tapping, even if the widget is enabled again
    // by then.
    if (event->type() == QEvent::EnabledChange && !isEnabled() && (m_down || m_keyDown)) {
        m_down = false;
        m_keyDown = false;
        animateTo(1.0);
    }
    QWidget::changeEvent(event);
}

}  // namespace tambelio
