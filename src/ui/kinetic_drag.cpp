#include "ui/kinetic_drag.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QScroller>
#include <QWidget>
#include <cmath>

namespace tambelio {

namespace {

// Where a cancelled press is let go: outside every widget, so nothing takes it as a click.
constexpr QPointF kFarAway{-QWIDGETSIZE_MAX, -QWIDGETSIZE_MAX};

}  // namespace

KineticDrag::KineticDrag(QAbstractScrollArea* area)
    // A child of the viewport: gone before the viewport's own destruction begins.
    : QObject(area->viewport()), m_viewport(area->viewport()) {
    QScroller::scroller(m_viewport);
    m_clock.start();
    // Application-wide: the presses that matter go to the widgets inside the viewport.
    qApp->installEventFilter(this);
}

QScroller* KineticDrag::scroller() const {
    return QScroller::scroller(m_viewport);
}

bool KineticDrag::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
         type != QEvent::MouseButtonRelease) ||
        m_sending || !watched->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    if (widget != m_viewport && !m_viewport->isAncestorOf(widget)) {
        return false;
    }
    return mouse(widget, static_cast<QMouseEvent*>(event));
}

bool KineticDrag::mouse(QWidget* target, QMouseEvent* event) {
    const QPointF global = event->globalPosition();
    // The parents' copies of an ignored event carry a rounded global position.
    if (event->type() == m_lastType && event->timestamp() == m_lastTimestamp &&
        std::abs(global.x() - m_lastGlobal.x()) < 1.0 &&
        std::abs(global.y() - m_lastGlobal.y()) < 1.0) {
        return false;
    }
    m_lastType = event->type();
    m_lastTimestamp = event->timestamp();
    m_lastGlobal = global;

    QScroller* scroller = this->scroller();
    const QPointF position = m_viewport->mapFromGlobal(global);
    const qint64 now = m_clock.elapsed();

    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            if (event->button() != Qt::LeftButton || event->buttons() != Qt::LeftButton) {
                return false;
            }
            if (scroller->state() == QScroller::Pressed) {
                // A press whose release never came here.
                scroller->stop();
            }
            const bool moving = scroller->state() == QScroller::Scrolling;
            scroller->handleInput(QScroller::InputPress, position, now);
            m_tracking = true;
            m_dragging = false;
            // A tap on a moving list only stops it, as on a phone.
            m_swallowing = moving;
            m_pressed = moving ? nullptr : target;
            return m_swallowing;
        }
        case QEvent::MouseMove: {
            if (!m_tracking) {
                return false;
            }
            if (!(event->buttons() & Qt::LeftButton)) {
                m_tracking = false;
                scroller->handleInput(QScroller::InputRelease, position, now);
                return false;
            }
            scroller->handleInput(QScroller::InputMove, position, now);
            if (scroller->state() == QScroller::Dragging && !m_dragging) {
                m_dragging = true;
                cancelPress();
            }
            return m_dragging || m_swallowing;
        }
        case QEvent::MouseButtonRelease: {
            if (!m_tracking || event->button() != Qt::LeftButton) {
                return false;
            }
            m_tracking = false;
            m_pressed = nullptr;
            scroller->handleInput(QScroller::InputRelease, position, now);
            return m_dragging || m_swallowing;
        }
        default:
            return false;
    }
}

void KineticDrag::cancelPress() {
    QWidget* pressed = m_pressed;
    m_pressed = nullptr;
    if (pressed == nullptr) {
        return;
    }
    QMouseEvent release(QEvent::MouseButtonRelease, kFarAway, kFarAway, kFarAway, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    m_sending = true;
    QCoreApplication::sendEvent(pressed, &release);
    m_sending = false;
}

}  // namespace tambelio
