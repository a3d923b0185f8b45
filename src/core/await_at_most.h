#pragma once

#include <QCoroTask>
#include <chrono>

namespace tambelio {

// Waits for `task` at most `limit`. True when it ended in time; a failure counts as ended and
// is dropped, and a task still running after `limit` is left to finish on its own.
QCoro::Task<bool> awaitAtMost(QCoro::Task<void> task, std::chrono::milliseconds limit);

}  // namespace tambelio
