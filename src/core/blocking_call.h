#pragma once

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace tambelio {

// Under Windows (MinGW), a call run on these threads must match no QRegularExpression, QDir's
// name filters included: as a thread ends, the threads library frees its thread_local storage
// before running their destructors, so the destructor of the JIT stack that Qt keeps per thread
// for its matches reads freed memory; the fault leaves a lock taken, and the process can no
// longer exit.

// Runs a blocking call (spooler, serial port, device listing) on a thread started for it
// alone — not the shared pool, which a hung port could starve — and awaits it. The call gets
// only copied data. After `timeout` the caller gets `fallback` and the thread is left to end
// on its own; its result is then dropped. An error raised by the call reaches the caller.
// The result comes back through a promise, so an end that comes before the wait begins is
// never missed. Create the task in a statement of its own and await it afterwards: g++ 12
// destroys temporaries built inside a co_await expression twice.
template <typename T>
QCoro::Task<T> runBlocking(std::function<T()> call, std::chrono::milliseconds timeout, T fallback) {
    struct Outcome {
        QPromise<T> promise;
        std::atomic_bool settled{false};
        bool claim() { return !settled.exchange(true); }
        void settle(T value) {
            if (claim()) {
                promise.addResult(std::move(value));
                promise.finish();
            }
        }
    };
    auto outcome = std::make_shared<Outcome>();
    outcome->promise.start();
    QFuture<T> done = outcome->promise.future();
    QThread* thread = QThread::create([call = std::move(call), outcome] {
        try {
            outcome->settle(call());
        } catch (...) {
            // Raised again to the caller by the await.
            if (outcome->claim()) {
                outcome->promise.setException(std::current_exception());
                outcome->promise.finish();
            }
        }
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [outcome, fallback] { outcome->settle(fallback); });
    limit.start(timeout);
    thread->start();
    T value = co_await done;
    co_return value;
}

// Runs a long computation (a recount, a report) on a thread started for it and awaits it,
// without a time limit: the caller's event loop keeps running meanwhile. The call owns its
// copies, so it may outlive a caller that stops waiting; its result is then dropped. An error
// raised by the call reaches the caller. Create the task in a statement of its own, as above.
template <typename T>
QCoro::Task<T> runOnThread(std::function<T()> call) {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> done = promise->future();
    QThread* thread = QThread::create([call = std::move(call), promise] {
        try {
            promise->addResult(call());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    T value = co_await done;
    co_return value;
}

}  // namespace tambelio
