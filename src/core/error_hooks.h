#pragma once

#include <QCoroTask>
#include <QString>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace tambelio {

inline constexpr char kUiErrorPrefix[] = "TAMBELIO erreur\u00A0: ";
inline constexpr char kUnhandledErrorPrefix[] = "TAMBELIO erreur non gérée\u00A0: ";

// Writes an error raised by the user interface (a slot, an event handler) to the console.
void reportUiError(const std::exception_ptr& error);
// Writes an error of a task nobody waits for, with its stack trace, to the console.
void reportUnhandledError(const std::exception_ptr& error);

// Wraps a slot so that an exception never crosses the event loop: it is written to the
// console and the application keeps running.
template <typename Fn>
auto guarded(Fn fn) {
    return [fn = std::move(fn)](auto&&... args) mutable {
        try {
            // A slot that wants none of the signal's arguments (clicked(bool)) gets none.
            if constexpr (std::is_invocable_v<Fn&, decltype(args)...>) {
                std::invoke(fn, std::forward<decltype(args)>(args)...);
            } else {
                std::invoke(fn);
            }
        } catch (...) {
            reportUiError(std::current_exception());
        }
    };
}

// Lets a task run on without anyone waiting for it; its failure is written to the console.
void detach(QCoro::Task<void> task);

}  // namespace tambelio
