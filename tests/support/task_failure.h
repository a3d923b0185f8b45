#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

#include "core/errors.h"

namespace tambelio::testing {

// The message a task fails with, or none when it ends well. Waiting (QCoro::waitFor) on a task
// that throws never returns with this QCoro: the failure must be caught inside the awaited task.
inline QCoro::Task<std::optional<QString>> failureOf(QCoro::Task<void> task) {
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        co_return errorText(error);
    }
    co_return std::nullopt;
}

// Runs the task to its end on a local event loop: its failure's message, or none.
inline std::optional<QString> run(QCoro::Task<void> task) {
    return QCoro::waitFor(failureOf(std::move(task)));
}

}  // namespace tambelio::testing
