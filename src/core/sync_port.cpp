/*
 * Awaits a full push and swallows TambelioError only; other exceptions still propagate.
 */
#include "core/sync_port.h"

#include "core/errors.h"

namespace tambelio {

QCoro::Task<void> pushIgnoringFailure(SyncPort& sync) {
    try {
        co_await sync.pushAll();
    } catch (const TambelioError&) {
    }
}

}  // namespace tambelio
