#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

namespace tambelio::bench {

// Runs `task` to its end on this thread's event loop, which turns as often as it can: the
// longest time between two turns, in milliseconds. Timers started before (an entry at the
// gate) fire in those turns, and their time counts in the frame they fall in.
template <typename T>
double longestFrameWhile(QCoro::Task<T> task, T& result) {
    bool done = false;
    auto wait = [&]() -> QCoro::Task<void> {
        result = co_await std::move(task);
        done = true;
    };
    QElapsedTimer turn;
    turn.start();
    qint64 longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, turn.nsecsElapsed());
        turn.restart();
    });
    ticker.start(0);
    QCoro::Task<void> waiting = wait();
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return static_cast<double>(longest) / 1e6;
}

}  // namespace tambelio::bench
