#pragma once

#include <QPoint>
#include <QScroller>
#include <QTest>
#include <QWidget>

namespace tambelio::testing {

// Drags a kinetic list down by `distance` px from `start` at a finger's pace (the scroller moves
// the content on its own frame timer), lets go, and waits until the list is at rest.
inline void pullDown(QWidget* viewport, QPoint start, int distance) {
    QPoint pos = start;
    QTest::mousePress(viewport, Qt::LeftButton, {}, pos);
    for (int moved = 0; moved < distance; moved += 20) {
        pos.ry() += 20;
        QTest::mouseMove(viewport, pos, 16);
        QTest::qWait(16);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, pos, 16);
    QTRY_COMPARE(QScroller::scroller(viewport)->state(), QScroller::Inactive);
}

}  // namespace tambelio::testing
