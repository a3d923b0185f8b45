/*
 * Races a task against a time limit by turning its end into a Qt signal that can be awaited with a
 * timeout.
 */
#include "core/await_at_most.h"

#include <QCoroSignal>
#include <QObject>
#include <memory>

namespace tambelio {

namespace {

class Done : public QObject {
    Q_OBJECT
public:
    bool ended = false;
signals:
    void finished();
};

QCoro::Task<void> runAndSignal(QCoro::Task<void> task, std::shared_ptr<Done> done) {
    try {
        co_await std::move(task);
    } catch (...) {
    }
    done->ended = true;
    emit done->finished();
}

}  // namespace

QCoro::Task<bool> awaitAtMost(QCoro::Task<void> task, std::chrono::milliseconds limit) {
    auto done = std::make_shared<Done>();
    runAndSignal(std::move(task), done);
    // A task that ended without suspending has already emitted, so waiting here would last the
    // whole limit.
    if (!done->ended) {
        co_await qCoro(done.get(), &Done::finished, limit);
    }
    co_return done->ended;
}

}  // namespace tambelio

#include "await_at_most.moc"
