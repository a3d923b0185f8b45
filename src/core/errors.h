#pragma once

#include <QString>
#include <QStringList>
#include <exception>
#include <string>

namespace tambelio {

// Base of every error the application raises itself. Carries a French message meant for the
// user and, where the platform gives one, the stack at the point of the throw.
class TambelioError : public std::exception {
public:
    explicit TambelioError(QString message);

    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }
    // Frames captured when the error was built; empty where the platform gives none.
    const QStringList& stackTrace() const noexcept { return m_stack; }

private:
    QString m_message;
    std::string m_utf8;
    QStringList m_stack;
};

// Bad input: the message is shown to the user as it is.
class UserError : public TambelioError {
public:
    using TambelioError::TambelioError;
};

// An operation that the current state does not allow.
class StateError : public TambelioError {
public:
    using TambelioError::TambelioError;
};

class PrinterException : public TambelioError {
public:
    using TambelioError::TambelioError;
};

class SyncException : public TambelioError {
public:
    using TambelioError::TambelioError;
};

// The text of any error, as it is shown to the user or written to the console.
QString errorText(const std::exception& error);

// Frames of the current call stack, innermost first (empty where unsupported).
QStringList currentStackTrace(int skipFrames = 0);

}  // namespace tambelio
