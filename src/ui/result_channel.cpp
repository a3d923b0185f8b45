/*
 * Suspends a flow until its channel has a result; the pointer taken by value keeps the channel
 * alive meanwhile.
 */
#include "ui/result_channel.h"

#include <QCoroSignal>

namespace tambelio {

QCoro::Task<QVariant> waitForResult(std::shared_ptr<ResultChannel> channel) {
    // A signal emitted before the wait began is not repeated, so waiting for it would never end.
    if (channel->isDone()) {
        co_return channel->result();
    }
    const QVariant result = co_await qCoro(channel.get(), &ResultChannel::delivered);
    co_return result;
}

}  // namespace tambelio
