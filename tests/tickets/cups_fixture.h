#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>

namespace tambelio::testing {

// A CUPS scheduler of the test's own: configuration, spool, cache, state and logs in a
// temporary folder, reached only through its own socket in that folder. The machine's CUPS
// set-up is never read or written. Stopped on destruction, and also when the test process dies.
class CupsScheduler {
public:
    CupsScheduler();
    ~CupsScheduler();
    CupsScheduler(const CupsScheduler&) = delete;
    CupsScheduler& operator=(const CupsScheduler&) = delete;

    // Starts cupsd and waits until its socket answers. Empty on success, else why, with the end
    // of the scheduler's error log.
    QString start();
    void stop();

    // The value for CUPS_SERVER.
    QString socketPath() const;
    // Points this process's libcups at this scheduler: CUPS_SERVER, which libcups reads in
    // every thread that first uses it (workers included), and the calling thread's server.
    // The machine's scheduler is never contacted. False when the variable cannot be set.
    bool useInThisProcess() const;
    QString errorLogTail(int lines = 25) const;

    // Administration through the command-line tools, as a user would; empty on success, else
    // the tool's output.
    QString addRawQueue(const QString& name, quint16 port);
    // A queue with a PostScript printer driver (PPD): jobs not sent raw go through filters.
    QString addDriverQueue(const QString& name, quint16 port);
    QString removeQueue(const QString& name);
    QString pause(const QString& name);
    QString resume(const QString& name);
    QString reject(const QString& name);
    // Sets the queue's printer-state-reasons (CUPS-Add-Modify-Printer), as a printer's back-end
    // reports them: "media-empty-error", "offline-report"…
    QString setStateReasons(const QString& name, const QStringList& reasons);
    // Jobs not yet completed on the queue, one line each (lpstat -o).
    QStringList pendingJobs(const QString& name);

private:
    QString path(const QString& relative) const;
    QString run(const QString& program, const QStringList& arguments, QString* output = nullptr);

    QTemporaryDir m_dir;
    QProcess m_cupsd;
};

// A network receipt printer as the socket back-end sees one: a loopback TCP port that takes
// each connection's bytes as one job.
class RawPrinterListener : public QObject {
    Q_OBJECT
public:
    RawPrinterListener();
    bool listening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    // Jobs whose connection has ended, in order.
    QList<QByteArray> jobs() const { return m_jobs; }
    void clear() { m_jobs.clear(); }

private:
    QTcpServer m_server;
    QList<QByteArray> m_jobs;
};

// What the printer tests share: the private scheduler with its listener, an empty device folder
// (so that only queues are listed), and the queues a test function adds, removed after it.
// Test classes derive from it and call its steps from their own initTestCase, cleanup and
// cleanupTestCase slots.
class CupsTestCase : public QObject {
protected:
    CupsScheduler m_cups;
    QString m_cupsError;  // why the scheduler could not start; empty when it runs
    RawPrinterListener m_listener;
    QTemporaryDir m_noDevices;
    QStringList m_queues;

    // Points libcups at the scheduler and starts it. False when the test process itself
    // cannot be set up; a scheduler that fails to start is reported through m_cupsError.
    bool startCups();
    // Adds a raw queue (or a driver queue) for this test function; empty on success.
    QString addQueue(const QString& name, bool driver = false);
    void removeAddedQueues();
};

}  // namespace tambelio::testing

// Scheduler tests fail, saying why, when the private scheduler could not start.
#define REQUIRE_CUPS() QVERIFY2(m_cupsError.isEmpty(), qPrintable(m_cupsError))
