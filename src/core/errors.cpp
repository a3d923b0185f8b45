/*
 * Builds the application's errors with their text and the call stack of the moment. The stack
 * comes from backtrace on glibc and from a helper on Windows; elsewhere the list stays empty.
 */
#include "core/errors.h"

#if defined(__GLIBC__)
#include <execinfo.h>

#include <cstdlib>
#elif defined(_WIN32)
#include "core/stack_trace_win32.h"
#endif

namespace tambelio {

// Members are initialised in declaration order, so m_utf8 is made from the m_message already
// filled by the move.
TambelioError::TambelioError(QString message)
    : m_message(std::move(message)),
      m_utf8(m_message.toStdString()),
      m_stack(currentStackTrace(1)) {
}

QString errorText(const std::exception& error) {
    if (const auto* own = dynamic_cast<const TambelioError*>(&error)) {
        return own->message();
    }
    return QString::fromUtf8(error.what());
}

QStringList currentStackTrace(int skipFrames) {
    QStringList frames;
#if defined(__GLIBC__)
    void* addresses[64];
    const int count = ::backtrace(addresses, 64);
    char** symbols = ::backtrace_symbols(addresses, count);
    if (symbols == nullptr) {
        return frames;
    }
    // Frame 0 is this function itself.
    for (int i = 1 + skipFrames; i < count; ++i) {
        frames << QString::fromLocal8Bit(symbols[i]);
    }
    // backtrace_symbols allocates one block for the array and its strings, so a single free
    // releases everything once the frames are copied.
    std::free(symbols);
#elif defined(_WIN32)
    for (const std::string& frame : win32::stackFrames(1 + skipFrames)) {
        frames << QString::fromStdString(frame);
    }
#else
    Q_UNUSED(skipFrames);
#endif
    return frames;
}

}  // namespace tambelio
