/*
 * Runs a cupsd of the test's own in a temporary folder and gives it a loopback printer to send
 * jobs to. start() writes the configuration, launches the daemon and polls its socket; queues are
 * then managed with the CUPS command-line tools, while state reasons go out as a direct IPP
 * request. The queues point at the port of RawPrinterListener, which collects the bytes of each
 * connection as a job. Methods returning an error text give an empty string on success.
 * CupsTestCase joins both halves and redirects libcups before it starts the scheduler.
 */
#include "cups_fixture.h"

#include <cups/cups.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTcpSocket>
#include <vector>

namespace tambelio::testing {

namespace {

// Applies twice in start(), to launching the process and then to the socket answering, so a
// failing start can take about 60 s.
constexpr int kStartMs = 30000;
constexpr int kToolMs = 30000;

// The sbin folders are searched explicitly because a user's PATH often leaves them out; PATH is
// the fallback. An empty result means neither search found the tool.
QString findTool(const QString& name) {
    const QString found = QStandardPaths::findExecutable(
        name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin")});
    return found.isEmpty() ? QStandardPaths::findExecutable(name) : found;
}

// The count compared is in UTF-8 bytes, not characters: "é" is one QChar but two bytes. A failed
// write returns -1, which matches no size.
bool writeText(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.toUtf8()) == text.toUtf8().size();
}

}  // namespace

// A short path: a Unix socket path holds at most 107 bytes.
CupsScheduler::CupsScheduler() : m_dir(QStringLiteral("/tmp/tambelio-cups-XXXXXX")) {
}

// Stops the daemon in the destructor body, while m_dir still exists: QTemporaryDir removes its
// folder when the members are destroyed afterwards.
CupsScheduler::~CupsScheduler() {
    stop();
}

QString CupsScheduler::path(const QString& relative) const {
    return m_dir.filePath(relative);
}

bool CupsScheduler::useInThisProcess() const {
    const QByteArray server = QFile::encodeName(socketPath());
    // The last argument replaces a CUPS_SERVER inherited from the user's session. The environment
    // must not change while other threads read it, so call this before starting workers.
    if (::setenv("CUPS_SERVER", server.constData(), 1) != 0) {
        return false;
    }
    cupsSetServer(server.constData());
    return true;
}

QString CupsScheduler::socketPath() const {
    return path(QStringLiteral("cups.sock"));
}

QString CupsScheduler::errorLogTail(int lines) const {
    QFile log(path(QStringLiteral("log/error_log")));
    if (!log.open(QIODevice::ReadOnly)) {
        return QStringLiteral("(no error log)");
    }
    const QStringList all = QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Clamped at 0 for a short log: 10 lines with 25 asked for start at max(-15, 0) = 0, and 40
    // lines start at 15.
    return all.mid(std::max<qsizetype>(all.size() - lines, 0)).join(u'\n');
}

QString CupsScheduler::start() {
    if (!m_dir.isValid()) {
        return QStringLiteral("no temporary folder: ") + m_dir.errorString();
    }
    const QString cupsd = QStringLiteral("/usr/sbin/cupsd");
    if (!QFile::exists(cupsd)) {
        return QStringLiteral("%1 is missing (package cups-daemon)").arg(cupsd);
    }
    // The back-ends run as "lp" when the scheduler runs as root: every folder must let it in.
    const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                    QFile::ExeOther;
    QFile::setPermissions(m_dir.path(), open);
    // Permissions are set on each folder by name because mkpath leaves them to the umask.
    for (const char* sub : {"conf", "spool", "spool/tmp", "cache", "state", "log"}) {
        const QString dir = path(QString::fromLatin1(sub));
        if (!QDir().mkpath(dir) || !QFile::setPermissions(dir, open)) {
            return QStringLiteral("cannot make %1").arg(dir);
        }
    }
    const bool root = ::geteuid() == 0;
    // The policy's limit asks for no user, so lpadmin and the other tools can administer queues
    // without a password.
    const QString cupsdConf = QStringLiteral(
                                  "Listen %1\n"
                                  "LogLevel debug\n"
                                  "Browsing Off\n"
                                  "WebInterface No\n"
                                  "DefaultAuthType None\n"
                                  "<Location />\n"
                                  "  Order allow,deny\n"
                                  "  Allow all\n"
                                  "</Location>\n"
                                  "<Policy default>\n"
                                  "  <Limit All>\n"
                                  "    Order deny,allow\n"
                                  "  </Limit>\n"
                                  "</Policy>\n")
                                  .arg(socketPath());
    // Seven arguments serve nine markers, as %6 stands for the log folder three times. The
    // multi-argument arg() fills them in one pass, so a percent sign inside a path is not taken
    // for a marker.
    QString filesConf = QStringLiteral(
                            "ServerRoot %1\n"
                            "RequestRoot %2\n"
                            "TempDir %3\n"
                            "CacheDir %4\n"
                            "StateDir %5\n"
                            "ErrorLog %6/error_log\n"
                            "AccessLog %6/access_log\n"
                            "PageLog %6/page_log\n"
                            "Printcap %7\n"
                            "FileDevice No\n")
                            .arg(path(QStringLiteral("conf")), path(QStringLiteral("spool")),
                                 path(QStringLiteral("spool/tmp")), path(QStringLiteral("cache")),
                                 path(QStringLiteral("state")), path(QStringLiteral("log")),
                                 path(QStringLiteral("printcap")));
    // Only root can switch accounts, so an ordinary user's scheduler gets no User or Group line.
    if (root) {
        filesConf += QStringLiteral("SystemGroup root\nUser lp\nGroup lp\n");
    }
    const QString cupsdPath = path(QStringLiteral("cupsd.conf"));
    const QString filesPath = path(QStringLiteral("cups-files.conf"));
    if (!writeText(cupsdPath, cupsdConf) || !writeText(filesPath, filesConf)) {
        return QStringLiteral("cannot write the configuration in ") + m_dir.path();
    }

    m_cupsd.setProgram(cupsd);
    // -f keeps cupsd in the foreground, so m_cupsd follows the daemon itself and not a parent that
    // exits at once. -c and -s replace both default configuration files.
    m_cupsd.setArguments(
        {QStringLiteral("-f"), QStringLiteral("-c"), cupsdPath, QStringLiteral("-s"), filesPath});
    m_cupsd.setWorkingDirectory(m_dir.path());
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // A test that crashes takes its scheduler with it.
    m_cupsd.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_cupsd.start();
    if (!m_cupsd.waitForStarted(kStartMs)) {
        return QStringLiteral("cupsd did not start: ") + m_cupsd.errorString();
    }

    // A started process does not yet listen, so the socket is probed until it accepts a
    // connection, cupsd exits or the time runs out.
    const QDeadlineTimer deadline(kStartMs);
    while (!deadline.hasExpired()) {
        QLocalSocket probe;
        probe.connectToServer(socketPath());
        if (probe.waitForConnected(200)) {
            return {};
        }
        // Also the pause between two tries.
        if (m_cupsd.waitForFinished(100)) {
            return QStringLiteral("cupsd stopped (exit code %1): %2\n%3")
                .arg(m_cupsd.exitCode())
                .arg(QString::fromLocal8Bit(m_cupsd.readAll()).trimmed(), errorLogTail());
        }
    }
    // Read before stop(), whose shutdown messages could push the useful lines out of the tail.
    const QString log = errorLogTail();
    stop();
    return QStringLiteral("cupsd did not answer on %1 within %2 s:\n%3")
        .arg(socketPath())
        .arg(kStartMs / 1000)
        .arg(log);
}

// Does nothing when cupsd is not running, so the destructor may call it after a failed start. A
// daemon that ignores SIGTERM for 10 s is killed.
void CupsScheduler::stop() {
    if (m_cupsd.state() == QProcess::NotRunning) {
        return;
    }
    m_cupsd.terminate();
    if (!m_cupsd.waitForFinished(10000)) {
        m_cupsd.kill();
        m_cupsd.waitForFinished(5000);
    }
}

QString CupsScheduler::run(const QString& program, const QStringList& arguments, QString* output) {
    const QString tool = findTool(program);
    if (tool.isEmpty()) {
        return program + QStringLiteral(" is missing (package cups-client)");
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), socketPath());
    process.setProcessEnvironment(env);
    // Kept apart so that the text handed back through output, such as the lpstat job list, holds
    // no error messages.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(tool, QStringList{QStringLiteral("-h"), socketPath()} + arguments);
    // False on a time-out and also when the tool could not be started; both are reported the same
    // way.
    if (!process.waitForFinished(kToolMs)) {
        process.kill();
        process.waitForFinished();
        return program + QStringLiteral(" did not finish");
    }
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    if (output) {
        *output = out;
    }
    // The exit code means something only after a normal exit, so a crash is tested first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return QStringLiteral("%1 %2 failed: %3%4\n%5")
            .arg(program, arguments.join(u' '), out, err, errorLogTail(10));
    }
    return {};
}

// -E must follow -p: there it enables the queue and lets it accept jobs, while before -p it asks
// for encryption.
QString CupsScheduler::addRawQueue(const QString& name, quint16 port) {
    // No model and no PPD: a raw queue, which passes jobs to the device untouched.
    return run(QStringLiteral("lpadmin"),
               {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                QStringLiteral("socket://127.0.0.1:%1").arg(port)});
}

// Sends to the same kind of socket address as a raw queue. The page is A4 in points: 210 mm × 72 /
// 25.4 is about 595, and 297 mm about 842.
QString CupsScheduler::addDriverQueue(const QString& name, quint16 port) {
    static const char kPpd[] =
        "*PPD-Adobe: \"4.3\"\n"
        "*FormatVersion: \"4.3\"\n"
        "*FileVersion: \"1.0\"\n"
        "*LanguageVersion: English\n"
        "*LanguageEncoding: ISOLatin1\n"
        "*PCFileName: \"TMBTEST.PPD\"\n"
        "*Manufacturer: \"TAMBELIO\"\n"
        "*Product: \"(Test)\"\n"
        "*ModelName: \"TAMBELIO Test PostScript\"\n"
        "*ShortNickName: \"TAMBELIO Test PostScript\"\n"
        "*NickName: \"TAMBELIO Test PostScript\"\n"
        "*PSVersion: \"(3010.000) 0\"\n"
        "*LanguageLevel: \"3\"\n"
        "*ColorDevice: False\n"
        "*DefaultColorSpace: Gray\n"
        "*OpenUI *PageSize: PickOne\n"
        "*DefaultPageSize: A4\n"
        "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
        "*CloseUI: *PageSize\n"
        "*DefaultPageRegion: A4\n"
        "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
        "*DefaultImageableArea: A4\n"
        "*ImageableArea A4/A4: \"0 0 595 842\"\n"
        "*DefaultPaperDimension: A4\n"
        "*PaperDimension A4/A4: \"595 842\"\n";
    const QString ppd = path(QStringLiteral("postscript.ppd"));
    if (!writeText(ppd, QString::fromLatin1(kPpd))) {
        return QStringLiteral("cannot write ") + ppd;
    }
    return run(QStringLiteral("lpadmin"),
               {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                QStringLiteral("socket://127.0.0.1:%1").arg(port), QStringLiteral("-P"), ppd});
}

QString CupsScheduler::removeQueue(const QString& name) {
    return run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name});
}

// A paused queue still accepts jobs and holds them, which pendingJobs() can then list.
QString CupsScheduler::pause(const QString& name) {
    return run(QStringLiteral("cupsdisable"), {name});
}

QString CupsScheduler::resume(const QString& name) {
    return run(QStringLiteral("cupsenable"), {name});
}

// The reverse of pause(): new jobs are refused while those already queued go on printing. resume()
// does not undo it.
QString CupsScheduler::reject(const QString& name) {
    return run(QStringLiteral("cupsreject"), {name});
}

QString CupsScheduler::setStateReasons(const QString& name, const QStringList& reasons) {
    const QByteArray socket = QFile::encodeName(socketPath());
    http_t* http = httpConnect2(socket.constData(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1,
                                kToolMs, nullptr);
    if (http == nullptr) {
        return QStringLiteral("cannot reach the scheduler on ") + socketPath();
    }
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", name.toUtf8().constData());
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    // Owns the UTF-8 bytes that values points into. A pointer taken straight from reason.toUtf8()
    // would dangle at the end of its statement.
    std::vector<QByteArray> keywords;
    for (const QString& reason : reasons) {
        keywords.push_back(reason.toUtf8());
    }
    std::vector<const char*> values;
    for (const QByteArray& keyword : keywords) {
        values.push_back(keyword.constData());
    }
    ippAddStrings(request, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "printer-state-reasons",
                  static_cast<int>(values.size()), nullptr, values.data());
    // cupsDoRequest frees the request, so only the response is deleted here.
    ipp_t* response = cupsDoRequest(http, request, "/admin/");
    const ipp_status_t status = cupsLastError();
    ippDelete(response);
    httpClose(http);
    // The success codes are 0 to 2, the last being IPP_STATUS_OK_CONFLICTING; anything above is an
    // error.
    if (status > IPP_STATUS_OK_CONFLICTING) {
        return QStringLiteral("CUPS-Add-Modify-Printer failed: ") +
               QString::fromUtf8(cupsLastErrorString()) + u'\n' + errorLogTail(10);
    }
    return {};
}

// A failure comes back as a one-entry list, so it cannot be mistaken for an empty queue.
QStringList CupsScheduler::pendingJobs(const QString& name) {
    QString output;
    const QString error = run(QStringLiteral("lpstat"), {QStringLiteral("-o"), name}, &output);
    if (!error.isEmpty()) {
        return {QStringLiteral("lpstat failed: ") + error};
    }
    return output.split(u'\n', Qt::SkipEmptyParts);
}

RawPrinterListener::RawPrinterListener() {
    QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the loop takes them until none
        // is left.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [socket, buffer] { buffer->append(socket->readAll()); });
            QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket, buffer] {
                // Bytes may still be unread when the connection ends. The socket is emitting this
                // signal, hence deleteLater() and not delete.
                buffer->append(socket->readAll());
                m_jobs.append(*buffer);
                socket->deleteLater();
            });
        }
    });
    // Port 0 lets the system pick a free port, which port() then reports.
    m_server.listen(QHostAddress::LocalHost, 0);
}

bool CupsTestCase::startCups() {
    // The redirection comes first, so a later libcups call cannot reach the machine's scheduler.
    if (!m_cups.useInThisProcess() || !m_listener.listening() || !m_noDevices.isValid()) {
        return false;
    }
    m_cupsError = m_cups.start();
    return true;
}

QString CupsTestCase::addQueue(const QString& name, bool driver) {
    // Noted before the tool runs, so a queue left half made by a failure is removed too.
    m_queues << name;
    return driver ? m_cups.addDriverQueue(name, m_listener.port())
                  : m_cups.addRawQueue(name, m_listener.port());
}

// Errors are ignored because a listed queue may never have been created.
void CupsTestCase::removeAddedQueues() {
    for (const QString& queue : std::as_const(m_queues)) {
        m_cups.removeQueue(queue);
    }
    m_queues.clear();
    m_listener.clear();
}

}  // namespace tambelio::testing
