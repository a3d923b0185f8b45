/*
 * Installs a Qt message handler for the object's lifetime and stores each message text, whatever
 * its level. The handler is a plain function, so it finds the log through one static pointer; keep
 * one log alive at a time.
 */
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

namespace tambelio::testing {

// Collects what the application writes to the console (qDebug/qWarning/qCritical) while it
// lives, so that tests can check the error reports.
class MessageLog {
public:
    MessageLog() {
        // Set before the handler is installed, so the first message already finds its log.
        current() = this;
        m_previous = qInstallMessageHandler(&MessageLog::handle);
    }
    ~MessageLog() {
        // Restored before the pointer is cleared, the reverse of construction.
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    QStringList messages() const {
        // Qt calls the handler on the thread that logs, so access is locked.
        QMutexLocker lock(&m_mutex);
        return m_messages;
    }
    QStringList startingWith(const QString& prefix) const {
        QStringList out;
        for (const QString& m : messages()) {
            if (m.startsWith(prefix)) {
                out << m;
            }
        }
        return out;
    }

private:
    static MessageLog*& current() {
        static MessageLog* log = nullptr;
        return log;
    }
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        if (MessageLog* log = current()) {
            QMutexLocker lock(&log->m_mutex);
            log->m_messages << message;
        }
    }

    mutable QMutex m_mutex;
    QStringList m_messages;
    QtMessageHandler m_previous = nullptr;
};

}  // namespace tambelio::testing
