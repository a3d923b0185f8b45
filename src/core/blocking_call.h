#pragma once

#include <QCoroThread>
#include <QThread>
#include <chrono>
#include <functional>
#include <memory>

namespace tambelio {

// Runs a blocking call (spooler, serial port, device listing) on a thread started for it
// alone — not the shared pool, which a hung port could starve — and awaits it. The call gets
// only copied data. After `timeout` the caller gets `fallback` and the thread is left to end
// on its own; its result is then dropped.
template <typename T>
QCoro::Task<T> runBlocking(std::function<T()> call, std::chrono::milliseconds timeout, T fallback) {
    auto result = std::make_shared<T>(fallback);
    QThread* thread = QThread::create([call = std::move(call), result] { *result = call(); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    const bool finished = co_await qCoro(thread).waitForFinished(timeout);
    co_return finished ? *result : fallback;
}

}  // namespace tambelio
