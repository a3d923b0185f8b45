#pragma once

#include <QScrollBar>

class QAbstractScrollArea;

namespace tambelio {

// A vertical scroll bar drawn over the right edge of a scrolling area instead of beside it,
// as phones do: the content keeps the area's full width whether it scrolls or not. It mirrors
// the area's own bar, which stays hidden and keeps driving the scrolling (wheel, kinetic
// dragging, focus).
class OverlayScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit OverlayScrollBar(QAbstractScrollArea* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void place();

    QAbstractScrollArea* m_area;
};

}  // namespace tambelio
