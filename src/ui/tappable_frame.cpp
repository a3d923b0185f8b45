/*
 * Draws a frame that acts as one button: a left press sets m_down, and the release clears it and
 * runs the callback if the pointer is still inside. Painting reads m_down and the hover state, so
 * each change of m_down is followed by update(). Keys run the callback directly, without the
 * pressed look.
 */
#include "ui/tappable_frame.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/tambelio_theme.h"

namespace tambelio {

TappableFrame::TappableFrame(std::function<void()> onTap, Look look, QWidget* parent)
    : QFrame(parent), m_onTap(std::move(onTap)), m_look(look) {
    // Makes Qt repaint on enter and leave; paintEvent relies on it to show and clear the hover
    // wash.
    setAttribute(Qt::WA_Hover, true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setProperty("focusRing", true);
    setProperty("focusRadius", m_look.focusRadius);
}

void TappableFrame::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    const bool hovered = isEnabled() && underMouse();
    if (!hovered && !m_down) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor wash = QColor::fromRgb(colors::kBrandNavy);
    wash.setAlphaF(m_down ? m_look.pressedWash : m_look.hoverWash);
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), m_look.radius, m_look.radius);
}

void TappableFrame::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_down = true;
        update();
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void TappableFrame::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_down) {
        m_down = false;
        update();
        // A press dragged out and released there is cancelled: in a frame 100 px wide, x = 100 is
        // already outside.
        if (rect().contains(event->position().toPoint())) {
            m_onTap();
        }
        event->accept();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void TappableFrame::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        m_onTap();
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

void TappableFrame::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        // A disabled widget gets no mouse release, so a press cut short here would otherwise keep
        // its wash.
        m_down = false;
        update();
    }
    QFrame::changeEvent(event);
}

}  // namespace tambelio
