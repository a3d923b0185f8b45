#include "core/error_hooks.h"

#include <QDebug>

#include "core/errors.h"

namespace tambelio {

namespace {

struct Described {
    QString text;
    QStringList stack;
};

Described describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const TambelioError& e) {
        return {e.message(), e.stackTrace()};
    } catch (const std::exception& e) {
        return {QString::fromUtf8(e.what()), {}};
    } catch (...) {
        return {QStringLiteral("erreur inconnue"), {}};
    }
}

QCoro::Task<void> runDetached(QCoro::Task<void> task) {
    try {
        co_await std::move(task);
    } catch (...) {
        reportUnhandledError(std::current_exception());
    }
}

}  // namespace

void reportUiError(const std::exception_ptr& error) {
    qCritical().noquote() << QString::fromUtf8(kUiErrorPrefix) + describe(error).text;
}

void reportUnhandledError(const std::exception_ptr& error) {
    const Described d = describe(error);
    // Where the error carries no frames of its own, the reporting site's stack still says
    // which task failed.
    const QStringList stack = d.stack.isEmpty() ? currentStackTrace(1) : d.stack;
    qCritical().noquote() << QString::fromUtf8(kUnhandledErrorPrefix) + d.text + u'\n' +
                                 stack.join(u'\n');
}

void detach(QCoro::Task<void> task) {
    // The wrapper starts at once and keeps running after its handle is dropped.
    runDetached(std::move(task));
}

}  // namespace tambelio
