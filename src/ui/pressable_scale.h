#pragma once

#include <QVariantAnimation>
#include <QWidget>
#include <functional>

namespace tambelio {

class ScaleEffect;

// Press feedback: while the mouse button or a finger is down, the child shrinks to 96 %,
// back to 100 % on release or cancel, over 120 ms. A completed tap calls `onTap`. The child
// only displays: the wrapper takes every mouse event. The wrapper also takes the keyboard's
// focus, and Space or Enter press it as a tap does.
class PressableScale : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kPressedScale = 0.96;

    PressableScale(QWidget* child, std::function<void()> onTap = {}, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    // The scale the child is drawn at (or heading to, while animating).
    qreal targetScale() const { return m_target; }

signals:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void animateTo(qreal scale);
    void activate();

    QWidget* m_child;
    std::function<void()> m_onTap;
    ScaleEffect* m_effect = nullptr;
    QVariantAnimation m_animation;
    qreal m_target = 1.0;
    bool m_down = false;
    bool m_keyDown = false;
};

}  // namespace tambelio
