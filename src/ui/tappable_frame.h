#pragma once

#include <QFrame>
#include <functional>

namespace tambelio {

// A card or row tapped as a whole: washed in navy under the mouse and while pressed; a press
// released inside it, or Enter or Space, calls `onTap`. It takes the keyboard by Tab only, with
// the kit's focus ring, so that a tap leaves no ring behind.
class TappableFrame : public QFrame {
public:
    struct Look {
        float hoverWash;
        float pressedWash;
        qreal radius;
        int focusRadius;
    };

    TappableFrame(std::function<void()> onTap, Look look, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::function<void()> m_onTap;
    Look m_look;
    bool m_down = false;
};

}  // namespace tambelio
