#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <memory>

namespace tambelio::testing {

// A serial receipt printer on a pseudo-terminal: the program opens the slave node as its port,
// and this side, in the test's event loop, answers each ESC/POS real-time status request
// (DLE EOT n) with the byte given for n, or stays silent for an n without one. Every byte that
// reaches the printer is kept.
class AnsweringTerminal : public QObject {
    Q_OBJECT
public:
    AnsweringTerminal();
    ~AnsweringTerminal() override;

    bool ok() const { return m_master >= 0 && m_slave >= 0; }
    QString slavePath() const { return m_slavePath; }
    QString address() const { return QStringLiteral("com:") + m_slavePath; }

    // The byte answered to DLE EOT n; none: silent.
    void answer(int n, char byte) { m_answers[n] = byte; }
    void answerNothing() { m_answers.clear(); }

    // Everything the printer received so far.
    QByteArray received() const { return m_received; }
    void clear() {
        m_received.clear();
        m_scanned = 0;
    }

private:
    void readAll();

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QMap<int, char> m_answers;
    QByteArray m_received;
    qsizetype m_scanned = 0;  // requests before this offset were answered
};

}  // namespace tambelio::testing
