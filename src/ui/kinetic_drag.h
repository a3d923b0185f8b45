#pragma once

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QPointF>
#include <QPointer>

class QAbstractScrollArea;
class QMouseEvent;
class QScroller;
class QWidget;

namespace tambelio {

// Drags a scroll area's content with the left mouse button (touches arrive as mouse events),
// kinetically, through the viewport's QScroller. A press reaches the widget under it at once,
// so a tap is an ordinary click; once the pointer has travelled far enough to drag, that widget
// gets a release far away (no click) and the rest of the gesture moves the content.
//
// Used instead of QScroller::grabGesture: Qt 6.4's gesture holds the press back and replays it
// later, and on a scaled display the replayed press and release carry device-pixel positions
// (the held event shares its point with the next event Qt builds for the platform cursor), so
// every tap lands beside its target and clicks nothing.
class KineticDrag : public QObject {
    Q_OBJECT
public:
    explicit KineticDrag(QAbstractScrollArea* area);

    QScroller* scroller() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool mouse(QWidget* target, QMouseEvent* event);
    // The pressed widget lets go without a click: the gesture became a drag.
    void cancelPress();

    // Raw: compared with the watched object only, never followed while it is being destroyed.
    QWidget* m_viewport;
    QElapsedTimer m_clock;
    QPointer<QWidget> m_pressed;
    bool m_tracking = false;
    bool m_dragging = false;
    // The gesture stopped a moving list: neither its press nor its release is a tap.
    bool m_swallowing = false;
    bool m_sending = false;
    // The event last handled: a widget that ignores it hands the same event to its parent.
    QEvent::Type m_lastType = QEvent::None;
    quint64 m_lastTimestamp = 0;
    QPointF m_lastGlobal;
};

}  // namespace tambelio
