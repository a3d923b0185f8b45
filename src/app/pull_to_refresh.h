#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QScrollArea;

namespace tambelio {

class Spinner;

// Pulling a list down past its top and letting go asks for a refresh, as on a phone. A
// spinner at the top of the list follows the pull. Presses are only watched, never taken, so
// the rows under the finger still react to taps.
class PullToRefresh : public QObject {
    Q_OBJECT
public:
    // How far, in px, the pointer must travel down from the top of the list.
    static constexpr int kThreshold = 72;

    explicit PullToRefresh(QScrollArea* area);

    // The current pull in px (0 when none).
    int pull() const { return m_pull; }

signals:
    void refreshRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool inArea(QObject* watched) const;
    void setPull(int pull);

    QPointer<QScrollArea> m_area;
    Spinner* m_spinner;
    QPoint m_start;
    bool m_tracking = false;
    int m_pull = 0;
};

}  // namespace tambelio
