#pragma once

#include <QObject>
#include <QPointer>
#include <QScroller>

class QAbstractScrollArea;

namespace tambelio {

class PullIndicator;

// Phone-like scrolling for a list: kinetic dragging with the mouse or a finger, and pulling the
// list down past its top then letting go asks for a refresh. A round arrow follows the pull
// and turns navy once it is far enough.
class PullToRefresh : public QObject {
    Q_OBJECT
public:
    // Pulled down this far past the top, the list asks for a refresh when released.
    static constexpr int kThreshold = 70;

    explicit PullToRefresh(QAbstractScrollArea* area);

    // How far the content is pulled past its top now, in px.
    int pull() const { return m_pull; }

signals:
    void refreshRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pulled(int distance);
    void onScroller(QScroller::State state);

    // Raw: compared with the watched object only, never followed while it is being destroyed.
    QWidget* m_viewport;
    QPointer<QScroller> m_scroller;
    PullIndicator* m_indicator;
    int m_pull = 0;
    bool m_armed = false;
};

}  // namespace tambelio
