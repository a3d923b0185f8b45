/*
 * Runs the Linux printer back-end against a private CUPS scheduler, whose queues deliver to a
 * listener, and against pseudo-terminals that take the place of serial ports. A test typically
 * builds a LinuxPrinterApi, connects it to an address whose prefix picks the kind of device
 * ("printer:" for a queue, "com:" for a device node), then writes a job or asks for the status and
 * checks what came out at the other end. Others drive the same back-end through
 * BluetoothThermalPrinter, to see how a reported state changes what is sent. Each coroutine is run
 * to its end with QCoro::waitFor, so the steps of a test follow one another. The scheduler, the
 * listener and the process environment are shared by the tests, so a test must not leave its
 * queues or settings behind.
 */
#include <cups/cups.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "answering_terminal.h"
#include "core/errors.h"
#include "cups_fixture.h"
#include "printer_status_text.h"
#include "ticket_fixtures.h"
#include "tickets/bluetooth_printer.h"
#include "tickets/escpos.h"
#include "tickets/escpos_status.h"
#include "tickets/linux_printer.h"
#include "tickets/serial_port.h"

using namespace tambelio;
using namespace tambelio::testing;
using namespace std::chrono_literals;

// Lets QtTest keep a PaperWidth in a data table column and fetch it back. It has to stand outside
// any namespace, with the type's full name.
Q_DECLARE_METATYPE(tambelio::PaperWidth)

namespace {

// Upper bound for a job to pass through the scheduler to the listener. The waits poll and end as
// soon as the job is there, so the size of the bound costs nothing when a test passes.
constexpr int kArrivalMs = 30000;

// The client ticket of stay PGA-000042 as sent to a printer: rows ended by 0A, a QR code.
QByteArray clientTicketJob(PaperWidth paper = PaperWidth::mm58) {
    // Built afresh from the same fixtures at each call. Tests rely on two calls giving the same
    // bytes, for instance when a job sent by the printer service is compared with one built here.
    return EscPosTicketEncoder(paper).encode(TicketBuilder(gareSettings()).buildClient(gareStay()));
}

// A client ticket whose QR store command carries the byte 0A: with a 228-character plate the
// payload has 263 bytes, so the command's length is 266 = 0x010A.
QByteArray ticketWithLineFeedInQr() {
    // The other 35 bytes of the payload come from the rest of the QR text (263 - 228), and the
    // command counts 3 bytes of its own on top. A change to the QR text moves the length away from
    // 266, and the 0A is lost.
    const ParkingSession stay = gareStay(VehicleType::moto, QString(228, u'7'));
    return EscPosTicketEncoder(PaperWidth::mm58)
        .encode(TicketBuilder(gareSettings()).buildClient(stay));
}

// Turns a device list into one string, so that a failed comparison shows names and addresses. The
// order is kept, so comparing two descriptions checks the order too; an empty list gives an empty
// string.
QString describe(const std::vector<BtDevice>& devices) {
    QStringList out;
    for (const auto& d : devices) {
        out << d.name + QStringLiteral(" -> ") + d.address;
    }
    return out.join(QStringLiteral("; "));
}

bool contains(const std::vector<BtDevice>& devices, const BtDevice& device) {
    return std::find(devices.begin(), devices.end(), device) != devices.end();
}

// A queue is listed under its plain name, and its address is that name, unescaped, behind
// "printer:". The same string is what connect() takes.
BtDevice spooler(const QString& name) {
    return {name, QStringLiteral("printer:") + name};
}

// A pseudo-terminal whose slave stands in for a serial port. The slave is kept open here, in
// the mode a new terminal gets (output processing and NL→CR NL on).
struct PseudoTerminal {
    // -1 means not open, for both descriptors. ok() and close() depend on it.
    int master = -1;
    int slave = -1;
    QString slavePath;

    PseudoTerminal() {
        // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
        // The slave can be opened only after grantpt and unlockpt, hence the order of the steps.
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
            return;
        }
        const char* name = ::ptsname(master);
        if (name == nullptr) {
            return;
        }
        slavePath = QString::fromLocal8Bit(name);
        // With this descriptor open, the master sees no hang-up when the back-end closes its own
        // one after a write. The master is then made non-blocking, so that readAtLeast can empty
        // it without getting stuck in read.
        slave = ::open(name, O_RDWR | O_NOCTTY);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~PseudoTerminal() { close(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // The constructor gives up silently at the first step that fails, so a test has to check this
    // before it uses the terminal.
    bool ok() const { return master >= 0 && slave >= 0; }

    // Checks a precondition: only on a terminal that still turns 0A into 0D 0A does an unchanged
    // job prove that the back-end switched the translation off.
    bool slaveTranslatesNewlines() const {
        termios t{};
        return ::tcgetattr(slave, &t) == 0 && (t.c_oflag & OPOST) && (t.c_oflag & ONLCR);
    }

    // Everything that reaches the master side until `size` bytes came or nothing more comes.
    QByteArray readAtLeast(qsizetype size) const {
        // Reads until nothing is left, then polls. While fewer than `size` bytes are in, each wait
        // lasts up to 10 seconds and starts anew after every piece; after that the wait is zero.
        // Surplus bytes already there are returned as well, so a job that grew on the way fails
        // the comparison.
        QByteArray out;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) {
                out.append(buffer, n);
                continue;
            }
            pollfd ready{master, POLLIN, 0};
            // Once `size` bytes are in, only look for more that are already there.
            if (::poll(&ready, 1, out.size() >= size ? 0 : 10000) <= 0) {
                return out;
            }
        }
    }

    // Also called by a test in the middle of its run, with the destructor following later.
    // Resetting the descriptors to -1 makes the second call do nothing, so a number the system has
    // since given to another file is not closed by mistake.
    void close() {
        if (slave >= 0) {
            ::close(slave);
            slave = -1;
        }
        if (master >= 0) {
            ::close(master);
            master = -1;
        }
    }
};

// A /dev and a /sys of our own: nodes are symbolic links to /dev/null, which is a character
// device like a real port node, so no privilege is needed.
struct FakeDevices {
    QTemporaryDir root;
    QString dev() const { return root.filePath(QStringLiteral("dev")); }
    QString sys() const { return root.filePath(QStringLiteral("sys")); }

    // The folders must exist first: neither making a link nor opening a file creates its parent
    // folders.
    FakeDevices() {
        QDir().mkpath(dev());
        QDir().mkpath(sys() + QStringLiteral("/class/tty"));
    }
    bool node(const QString& name) const {
        return QFile::link(QStringLiteral("/dev/null"), dev() + u'/' + name);
    }
    // Opening for writing is enough to create the file, which stays empty.
    bool regularFile(const QString& name) const {
        QFile file(dev() + u'/' + name);
        return file.open(QIODevice::WriteOnly);
    }
    // sysfs entry of a tty: its device link (a folder here) and its UART type, when given.
    bool tty(const QString& name, bool device, const QByteArray& type) const {
        // Without `device` the entry exists but has no "device" below it, which is how a port with
        // no hardware behind it is shown to the back-end.
        const QString dir = sys() + QStringLiteral("/class/tty/") + name;
        if (!QDir().mkpath(dir) || (device && !QDir().mkpath(dir + QStringLiteral("/device")))) {
            return false;
        }
        // Null and empty differ here: a null type leaves the file out, while an empty one would
        // create a file with nothing in it.
        if (type.isNull()) {
            return true;
        }
        QFile file(dir + QStringLiteral("/type"));
        return file.open(QIODevice::WriteOnly) && file.write(type) == type.size();
    }
    QString address(const QString& name) const {
        return QStringLiteral("com:") + dev() + u'/' + name;
    }
};

// The text of the error a print ends with, "" when it succeeds.
QCoro::Task<QString> failureOf(QCoro::Task<void> task) {
    try {
        // An exception thrown inside the task comes out at this co_await, not where the task was
        // created. That is why the task is passed in and awaited within the try block.
        co_await std::move(task);
    } catch (const std::exception& e) {
        co_return errorText(e);
    }
    co_return QString();
}

// The printer service on the Linux back-end, its preferences in a temporary file.
struct PrinterService {
    // The order of the members matters. The settings need the folder's path and the printer is
    // built with the settings; on destruction the settings are written out before the folder is
    // removed.
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    BluetoothThermalPrinter printer;

    // The clock is a fixed time, so nothing the service derives from it changes from run to run.
    explicit PrinterService(const LinuxPrinterOptions& options)
        : printer(std::make_unique<LinuxPrinterApi>(options), settings,
                  [] { return LocalDateTime::fromParts(2025, 3, 14, 8, 5); }) {
        printer.setRetryPause(10ms);
    }
};

// Compared with the whole error text, so a change of wording in the application has to be made
// here too.
const QString kPaperEndFailure =
    QStringLiteral("Plus de papier dans l'imprimante. Rechargez le rouleau puis réessayez.");

}  // namespace

// A macro and not a function, because QVERIFY2 reports a failure by returning from the function it
// stands in: here that ends the test itself, where a helper would only end its own call. The loop
// that runs once makes the macro a single statement.
#define ADD_QUEUE(...)                                  \
    do {                                                \
        const QString error_ = addQueue(__VA_ARGS__);   \
        QVERIFY2(error_.isEmpty(), qPrintable(error_)); \
    } while (false)

class TestLinuxPrinter : public CupsTestCase {
    Q_OBJECT

private:
    // Points both folders at m_noDevices instead of the machine's /dev and /sys, so that serial
    // ports of the computer running the tests cannot turn up in a list. Tests that want ports put
    // their own folders in afterwards.
    LinuxPrinterOptions options() const {
        LinuxPrinterOptions o;
        o.deviceDir = m_noDevices.path();
        o.sysfsRoot = m_noDevices.path();
        return o;
    }

private slots:
    // When this fails, QtTest runs none of the tests.
    void initTestCase() { QVERIFY(startCups()); }

    // Runs after every test and after every row of a data table, also when one failed. The rows
    // can therefore add a queue of the same name again and again.
    void cleanup() { removeAddedQueues(); }

    void cleanupTestCase() { m_cups.stop(); }

    void listsQueuesInCupsOrderThenSerialPorts() {
        REQUIRE_CUPS();
        // The names tell the two possible orders apart: sorted by character code, "Beta" would
        // come before "alpha".
        ADD_QUEUE(QStringLiteral("alpha"));
        ADD_QUEUE(QStringLiteral("PDF_export"));
        ADD_QUEUE(QStringLiteral("Beta"));
        FakeDevices devices;
        QVERIFY(devices.node(QStringLiteral("ttyUSB0")));
        // Only the device folder is replaced. A ttyUSB port is listed without any sysfs entry,
        // unlike the on-board ttyS ports.
        LinuxPrinterOptions o = options();
        o.deviceDir = devices.dev();
        LinuxPrinterApi api(o);

        const auto listed = QCoro::waitFor(api.pairedDevices());

        // CUPS orders its queues ignoring case; "PDF_export" only makes files.
        const std::vector<BtDevice> expected{
            spooler(QStringLiteral("alpha")),
            spooler(QStringLiteral("Beta")),
            {QStringLiteral("ttyUSB0 (port série)"), devices.address(QStringLiteral("ttyUSB0"))}};
        QCOMPARE(describe(listed), describe(expected));
    }

    void writeSendsTheJobUnchanged_data() {
        QTest::addColumn<QString>("queue");
        QTest::addColumn<bool>("driver");
        QTest::addColumn<PaperWidth>("paper");
        QTest::newRow("plain name") << QStringLiteral("POS-58") << false << PaperWidth::mm58;
        QTest::newRow("accents") << QStringLiteral("Caisse-Reçu_été") << false << PaperWidth::mm80;
        // Characters such as %, & and = have a meaning in a URI, so this name would be damaged if
        // it were put into one without escaping.
        QTest::newRow("punctuation")
            << QStringLiteral("Guichet(2).n°3+[A]&b=c~!$%,;:") << false << PaperWidth::mm58;
        QTest::newRow("other scripts") << QStringLiteral("Касса-收据") << false << PaperWidth::mm58;
        // A queue with a printer driver would filter a job that is not sent raw.
        QTest::newRow("driver queue")
            << QStringLiteral("Imprimante-Bureau") << true << PaperWidth::mm80;
    }

    void writeSendsTheJobUnchanged() {
        QFETCH(QString, queue);
        QFETCH(bool, driver);
        QFETCH(PaperWidth, paper);
        REQUIRE_CUPS();
        ADD_QUEUE(queue, driver);
        LinuxPrinterApi api(options());
        const QByteArray job = clientTicketJob(paper);

        QVERIFY2(contains(QCoro::waitFor(api.pairedDevices()), spooler(queue)),
                 qPrintable(describe(QCoro::waitFor(api.pairedDevices()))));
        QVERIFY(QCoro::waitFor(api.connect(QStringLiteral("printer:") + queue)));
        QVERIFY(QCoro::waitFor(api.isConnected()));
        QVERIFY(QCoro::waitFor(api.write(job)));

        // A successful write only says that the scheduler took the job. Delivery happens later in
        // another process, hence the wait before the bytes are compared.
        QTRY_COMPARE_WITH_TIMEOUT(m_listener.jobs().size(), 1, kArrivalMs);
        QCOMPARE(m_listener.jobs().front().toHex(' '), job.toHex(' '));
    }

    // The connection is made while the queue exists, so the back-end holds a name that was valid
    // once and must not trust it at the next write.
    void vanishedQueueIsNotConnected() {
        REQUIRE_CUPS();
        const QString queue = QStringLiteral("Caisse-Entrée");
        ADD_QUEUE(queue);
        LinuxPrinterApi api(options());
        QVERIFY(QCoro::waitFor(api.connect(QStringLiteral("printer:") + queue)));

        const QString removed = m_cups.removeQueue(queue);
        QVERIFY2(removed.isEmpty(), qPrintable(removed));

        // Noticed by the next write, then by connecting again.
        QVERIFY(!QCoro::waitFor(api.write(clientTicketJob())));
        QVERIFY(!QCoro::waitFor(api.connect(QStringLiteral("printer:") + queue)));
        QVERIFY(!QCoro::waitFor(api.isConnected()));
    }

    // Each row is a near miss of POS-80, the one queue the test adds. A ticket must not end up on
    // a printer whose name is merely similar.
    void nameMustMatchExactly_data() {
        QTest::addColumn<QString>("address");
        QTest::newRow("other case") << QStringLiteral("printer:pos-80");
        QTest::newRow("prefix of the name") << QStringLiteral("printer:POS");
        QTest::newRow("trailing space") << QStringLiteral("printer:POS-80 ");
    }

    void nameMustMatchExactly() {
        QFETCH(QString, address);
        REQUIRE_CUPS();
        ADD_QUEUE(QStringLiteral("POS-80"));
        LinuxPrinterApi api(options());
        QVERIFY(!QCoro::waitFor(api.connect(address)));
        QVERIFY(!QCoro::waitFor(api.isConnected()));
    }

    void writeWithoutOpenDevice_data() {
        // What happens before the write: empty for nothing at all, "disconnect" for a connection
        // that is closed again, and otherwise an address that connect() must refuse.
        QTest::addColumn<QString>("before");
        QTest::newRow("never connected") << QString();
        QTest::newRow("disconnected") << QStringLiteral("disconnect");
        QTest::newRow("last connect failed") << QStringLiteral("printer:Absente");
    }

    void writeWithoutOpenDevice() {
        QFETCH(QString, before);
        REQUIRE_CUPS();
        ADD_QUEUE(QStringLiteral("POS-80"));
        LinuxPrinterApi api(options());
        if (!before.isEmpty()) {
            // Connecting successfully first gives the next step something to lose. Without it,
            // these rows would be the same as "never connected".
            QVERIFY(QCoro::waitFor(api.connect(QStringLiteral("printer:POS-80"))));
            if (before == QStringLiteral("disconnect")) {
                QVERIFY(QCoro::waitFor(api.disconnect()));
            } else {
                QVERIFY(!QCoro::waitFor(api.connect(before)));
            }
        }
        QVERIFY(!QCoro::waitFor(api.isConnected()));
        QVERIFY(!QCoro::waitFor(api.write(clientTicketJob())));
    }

    void unknownKindLeavesOpenDevice() {
        REQUIRE_CUPS();
        ADD_QUEUE(QStringLiteral("POS-80"));
        LinuxPrinterApi api(options());
        QVERIFY(QCoro::waitFor(api.connect(QStringLiteral("printer:POS-80"))));

        // An address with a prefix the back-end does not handle is refused before the open device
        // is touched. This differs from a missing queue or device node, where the failed connect
        // also ends the earlier connection.
        QVERIFY(!QCoro::waitFor(api.connect(QStringLiteral("bt:00:11:22:33:44:55"))));

        QVERIFY(QCoro::waitFor(api.isConnected()));
        const QByteArray job = clientTicketJob();
        QVERIFY(QCoro::waitFor(api.write(job)));
        QTRY_COMPARE_WITH_TIMEOUT(m_listener.jobs().size(), 1, kArrivalMs);
        QCOMPARE(m_listener.jobs().front().toHex(' '), job.toHex(' '));
    }

    void pausedQueueKeepsTheJob() {
        REQUIRE_CUPS();
        const QString queue = QStringLiteral("Caisse-Pause");
        ADD_QUEUE(queue);
        const QString paused = m_cups.pause(queue);
        QVERIFY2(paused.isEmpty(), qPrintable(paused));
        LinuxPrinterApi api(options());
        QVERIFY(QCoro::waitFor(api.connect(QStringLiteral("printer:") + queue)));
        const QByteArray job = clientTicketJob();

        // A paused queue still accepts jobs, so the write succeeds although nothing is printed.
        // The job waits in the scheduler and must reach the printer exactly once after the queue
        // resumes.
        QVERIFY(QCoro::waitFor(api.write(job)));
        QCOMPARE(m_cups.pendingJobs(queue).size(), 1);
        QVERIFY(m_listener.jobs().isEmpty());

        const QString resumed = m_cups.resume(queue);
        QVERIFY2(resumed.isEmpty(), qPrintable(resumed));
        QTRY_COMPARE_WITH_TIMEOUT(m_listener.jobs().size(), 1, kArrivalMs);
        QCOMPARE(m_listener.jobs().front().toHex(' '), job.toHex(' '));
    }

    // The counterpart of a paused queue: connecting works, but the scheduler turns the job away.
    // The write has to report that, and no job may stay pending.
    void rejectingQueueRefusesTheJob() {
        REQUIRE_CUPS();
        const QString queue = QStringLiteral("Caisse-Fermée");
        ADD_QUEUE(queue);
        const QString rejected = m_cups.reject(queue);
        QVERIFY2(rejected.isEmpty(), qPrintable(rejected));
        LinuxPrinterApi api(options());
        // The queue still exists.
        QVERIFY(QCoro::waitFor(api.connect(QStringLiteral("printer:") + queue)));

        QVERIFY(!QCoro::waitFor(api.write(clientTicketJob())));
        QCOMPARE(m_cups.pendingJobs(queue), QStringList());
    }

    void unreachableSchedulerListsNoQueue() {
        REQUIRE_CUPS();
        ADD_QUEUE(QStringLiteral("POS-80"));
        LinuxPrinterApi api(options());
        QVERIFY(QCoro::waitFor(api.connect(QStringLiteral("printer:POS-80"))));
        // Kept so that the variable can be set back. The CUPS library takes a value that starts
        // with a slash as the path of a local socket, so a path where nothing listens acts like a
        // scheduler that is down.
        const QByteArray server = QFile::encodeName(m_cups.socketPath());
        const QByteArray nowhere = QFile::encodeName(m_noDevices.filePath(QStringLiteral("none")));
        QVERIFY(::setenv("CUPS_SERVER", nowhere.constData(), 1) == 0);

        const auto listed = QCoro::waitFor(api.pairedDevices());
        const bool written = QCoro::waitFor(api.write(clientTicketJob()));
        const bool connected = QCoro::waitFor(api.connect(QStringLiteral("printer:POS-80")));

        // Restored before the first check, because a failing check returns at once and would leave
        // the following tests without a scheduler.
        QVERIFY(::setenv("CUPS_SERVER", server.constData(), 1) == 0);
        QCOMPARE(describe(listed), QString());
        QVERIFY(!written);
        QVERIFY(!connected);
    }

    // Of the nine entries made here, four are listed. tty0, console and ttyUSBx do not have the
    // name of a port, ttyUSB9 is no device node, and ttyS1 has UART type 0. The rest come sorted
    // by name, whatever their kind.
    void listsSerialPortsByName() {
        FakeDevices devices;
        for (const char* node :
             {"ttyUSB0", "ttyACM1", "rfcomm0", "ttyS0", "ttyS1", "tty0", "ttyUSBx", "console"}) {
            QVERIFY(devices.node(QString::fromLatin1(node)));
        }
        QVERIFY(devices.regularFile(QStringLiteral("ttyUSB9")));  // not a device node
        QVERIFY(devices.tty(QStringLiteral("ttyS0"), true, "4\n"));
        QVERIFY(devices.tty(QStringLiteral("ttyS1"), true, "0\n"));
        LinuxPrinterOptions o = options();
        o.deviceDir = devices.dev();
        o.sysfsRoot = devices.sys();
        LinuxPrinterApi api(o);

        const auto listed = QCoro::waitFor(api.pairedDevices());

        // The kind goes through fromUtf8 because of the accent in "série"; node names are plain
        // ASCII.
        auto port = [&](const char* node, const char* kind) {
            return BtDevice{QString::fromLatin1(node) + QString::fromUtf8(kind),
                            devices.address(QString::fromLatin1(node))};
        };
        const std::vector<BtDevice> expected{
            port("rfcomm0", " (Bluetooth)"), port("ttyACM1", " (port série)"),
            port("ttyS0", " (port série)"), port("ttyUSB0", " (port série)")};
        // Queues of the private scheduler come first; this test made none.
        QCOMPARE(describe(listed), describe(expected));
    }

    // An on-board port is listed only with a device entry and a type that reads as a number other
    // than 0. Each refused row breaks just one of these conditions.
    void onBoardPortNeedsAUart_data() {
        QTest::addColumn<bool>("device");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("listed");
        QTest::newRow("16550A") << true << QByteArray("4\n") << true;
        QTest::newRow("no chip answered") << true << QByteArray("0\n") << false;
        QTest::newRow("no device behind") << false << QByteArray("4\n") << false;
        // The null array makes the fixture leave the type file out altogether.
        QTest::newRow("no type") << true << QByteArray() << false;
        QTest::newRow("unreadable type") << true << QByteArray("unknown\n") << false;
    }

    void onBoardPortNeedsAUart() {
        QFETCH(bool, device);
        QFETCH(QByteArray, type);
        QFETCH(bool, listed);
        FakeDevices devices;
        QVERIFY(devices.node(QStringLiteral("ttyS3")));
        QVERIFY(devices.tty(QStringLiteral("ttyS3"), device, type));

        // Calls the port search directly, so no scheduler takes part and the result holds nothing
        // but ports.
        const auto ports = linuxSerialPorts(devices.dev(), devices.sys());

        const std::vector<BtDevice> expected =
            listed ? std::vector<BtDevice>{{QStringLiteral("ttyS3 (port série)"),
                                            devices.address(QStringLiteral("ttyS3"))}}
                   : std::vector<BtDevice>{};
        QCOMPARE(describe(ports), describe(expected));
    }

    void serialJobArrivesUnchanged() {
        PseudoTerminal pty;
        QVERIFY2(pty.ok(), "no pseudo-terminal");
        // These checks make sure that the test can fail. The terminal translates newlines, the job
        // carries 0A inside a binary command (length 0A 01, low byte first), and it has no 0D, so
        // any 0D that arrives was added on the way.
        QVERIFY(pty.slaveTranslatesNewlines());
        const QByteArray job = ticketWithLineFeedInQr();
        QVERIFY(job.contains(QByteArray::fromHex("1d 28 6b 0a 01 31 50 30")));
        QVERIFY(!job.contains('\r'));
        LinuxPrinterApi api(options());

        QVERIFY(QCoro::waitFor(api.connect(QStringLiteral("com:") + pty.slavePath)));
        QVERIFY(QCoro::waitFor(api.write(job)));

        QCOMPARE(pty.readAtLeast(job.size()).toHex(' '), job.toHex(' '));
    }

    // /dev/null has no terminal settings to change. That must not stop the connection or the
    // write.
    void deviceThatIsNotATerminalIsWritten() {
        LinuxPrinterApi api(options());
        QVERIFY(QCoro::waitFor(api.connect(QStringLiteral("com:/dev/null"))));
        QVERIFY(QCoro::waitFor(api.write(clientTicketJob())));
    }

    void serialConnectNeedsADeviceNode_data() {
        QTest::addColumn<QString>("node");
        QTest::newRow("missing") << QStringLiteral("ttyUSB7");
        QTest::newRow("regular file") << QStringLiteral("ttyUSB8");
        QTest::newRow("folder") << QStringLiteral("ttyUSB9");
        QTest::newRow("empty path") << QString();
    }

    void serialConnectNeedsADeviceNode() {
        QFETCH(QString, node);
        FakeDevices devices;
        // Both entries are made for every row. ttyUSB7 is never created, which makes it the
        // missing node.
        QVERIFY(devices.regularFile(QStringLiteral("ttyUSB8")));
        QVERIFY(QDir().mkpath(devices.dev() + QStringLiteral("/ttyUSB9")));
        LinuxPrinterApi api(options());
        // A working device is opened first, so that the last check shows the failed connect has
        // ended that connection.
        QVERIFY(QCoro::waitFor(api.connect(QStringLiteral("com:/dev/null"))));

        const QString address = node.isEmpty() ? QStringLiteral("com:") : devices.address(node);
        QVERIFY(!QCoro::waitFor(api.connect(address)));
        QVERIFY(!QCoro::waitFor(api.isConnected()));
    }

    // The port was fine when connect() looked at it, so the write itself has to notice the loss
    // and return false instead of waiting or reporting success.
    void portGoneAfterConnectFails() {
        PseudoTerminal pty;
        QVERIFY2(pty.ok(), "no pseudo-terminal");
        LinuxPrinterApi api(options());
        QVERIFY(QCoro::waitFor(api.connect(QStringLiteral("com:") + pty.slavePath)));

        pty.close();  // the slave node disappears with its master

        QVERIFY(!QCoro::waitFor(api.write(clientTicketJob())));
    }

    // The answers of a real-time status exchange: DLE EOT 2 (offline cause), DLE EOT 4 (roll
    // paper sensor); -1 stays silent.
    void serialPrinterTellsItsState_data() {
        // A status byte has bits 1 and 4 set and bits 0 and 7 clear, which gives 0x12 when nothing
        // is wrong. On top of that, 0x20 in the first answer is a stop for lack of paper and 0x04
        // an open cover (0x12 + 0x04 = 0x16); 0x60 in the second is the end of the roll (0x12 +
        // 0x60 = 0x72).
        QTest::addColumn<int>("offlineCause");
        QTest::addColumn<int>("paperSensor");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ready") << 0x12 << 0x12 << QStringLiteral("prête");
        QTest::newRow("roll paper end") << 0x12 << 0x72 << QStringLiteral("Plus de papier");
        QTest::newRow("paper-end stop") << 0x32 << 0x12 << QStringLiteral("Plus de papier");
        QTest::newRow("cover open") << 0x16 << 0x12 << QStringLiteral("Capot ouvert");
        // With both faults present, the missing paper is the one reported.
        QTest::newRow("paper end, cover open") << 0x36 << 0x72 << QStringLiteral("Plus de papier");
        QTest::newRow("never answers") << -1 << -1 << QStringLiteral("L'imprimante ne répond pas");
        // Bytes without the fixed bits of a status are line noise, not an answer.
        QTest::newRow("noise") << 0xFF << 0x00 << QStringLiteral("L'imprimante ne répond pas");
        // 0x10 lacks bit 1 and 0x04 lacks bit 4, so the request coming back is not taken for a
        // status.
        QTest::newRow("echo of the request")
            << 0x10 << 0x04 << QStringLiteral("L'imprimante ne répond pas");
    }

    void serialPrinterTellsItsState() {
        QFETCH(int, offlineCause);
        QFETCH(int, paperSensor);
        QFETCH(QString, expected);
        AnsweringTerminal printer;
        QVERIFY2(printer.ok(), "no pseudo-terminal");
        // A negative cause leaves both requests unanswered. The answers have to be set before the
        // status is asked.
        if (offlineCause >= 0) {
            printer.answer(2, static_cast<char>(offlineCause));
            printer.answer(4, static_cast<char>(paperSensor));
        }
        LinuxPrinterApi api(options());
        QVERIFY(QCoro::waitFor(api.connect(printer.address())));

        QElapsedTimer clock;
        clock.start();
        const PrinterStatus status = QCoro::waitFor(api.status());
        const qint64 elapsed = clock.elapsed();

        QCOMPARE(statusText(status), expected);
        // The request went out exactly once: connecting sends nothing by itself, and silence or
        // noise does not lead to a second try.
        QCOMPARE(printer.received().toHex(' '), escPosStatusRequest().toHex(' '));
        if (expected == QStringLiteral("L'imprimante ne répond pas")) {
            // It waited for the answer's whole time, give or take the millisecond that the
            // port's poll and this clock each round down.
            const qint64 wait = options().statusAnswerWait.count();
            QVERIFY2(elapsed >= wait - 2, qPrintable(QString::number(elapsed)));
        }
    }

    // A printer that never answers is asked once per connection: every later ticket would
    // otherwise wait the whole answer time. A new connection, or asking afresh, asks again.
    void silentPrinterIsAskedOncePerConnection() {
        AnsweringTerminal printer;
        QVERIFY2(printer.ok(), "no pseudo-terminal");
        LinuxPrinterApi api(options());
        QVERIFY(QCoro::waitFor(api.connect(printer.address())));
        const QByteArray request = escPosStatusRequest();
        const QString silent = QStringLiteral("L'imprimante ne répond pas");

        QCOMPARE(statusText(QCoro::waitFor(api.status())), silent);
        QCOMPARE(statusText(QCoro::waitFor(api.status())), silent);
        // Two calls, but a single request on the line: the second result came from what the
        // connection remembered.
        QCOMPARE(printer.received().toHex(' '), request.toHex(' '));

        api.askStatusAgain();
        QCOMPARE(statusText(QCoro::waitFor(api.status())), silent);
        QCOMPARE(printer.received().toHex(' '), (request + request).toHex(' '));

        // Renewed, the connection asks again, and an answer is read as such.
        printer.answer(2, 0x12);
        printer.answer(4, 0x12);
        QVERIFY(QCoro::waitFor(api.connect(printer.address())));
        QCOMPARE(statusText(QCoro::waitFor(api.status())), QStringLiteral("prête"));
        QCOMPARE(statusText(QCoro::waitFor(api.status())), QStringLiteral("prête"));
        // Four requests in all: two from the silent part and two since the new connection. A
        // printer that answers is asked every time; only silence is remembered.
        QCOMPARE(printer.received().size(), request.size() * 4);
    }

    void notATerminalCannotTell() {
        LinuxPrinterApi api(options());
        QVERIFY(QCoro::waitFor(api.connect(QStringLiteral("com:/dev/null"))));
        // A device that cannot be asked gives "inconnu", which is kept apart from a printer that
        // was asked and stayed silent.
        QCOMPARE(statusText(QCoro::waitFor(api.status())), QStringLiteral("inconnu"));
    }

    // The service asks before the job: a printer out of paper gets nothing but the request.
    void serialJobFollowsTheAnswer_data() {
        QTest::addColumn<int>("offlineCause");
        QTest::addColumn<int>("paperSensor");
        // `fault` is the label of what the service reports after the print, `failure` the error
        // the print ends with. They are separate because a fault can be shown while the print
        // still succeeds, as with an open cover.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("jobSent");
        QTest::newRow("ready") << 0x12 << 0x12 << QString() << QString() << true;
        QTest::newRow("paper end")
            << 0x12 << 0x72 << QStringLiteral("Plus de papier") << kPaperEndFailure << false;
        QTest::newRow("paper-end stop")
            << 0x32 << 0x12 << QStringLiteral("Plus de papier") << kPaperEndFailure << false;
        // Neither keeps the job: the printer may still take it.
        QTest::newRow("cover open")
            << 0x16 << 0x12 << QStringLiteral("Capot ouvert") << QString() << true;
        QTest::newRow("never answers")
            << -1 << -1 << QStringLiteral("L'imprimante ne répond pas") << QString() << true;
    }

    void serialJobFollowsTheAnswer() {
        QFETCH(int, offlineCause);
        QFETCH(int, paperSensor);
        QFETCH(QString, fault);
        QFETCH(QString, failure);
        QFETCH(bool, jobSent);
        AnsweringTerminal port;
        QVERIFY2(port.ok(), "no pseudo-terminal");
        if (offlineCause >= 0) {
            port.answer(2, static_cast<char>(offlineCause));
            port.answer(4, static_cast<char>(paperSensor));
        }
        PrinterService service(options());
        // The answers are set before this call because choosing a printer already asks for its
        // status. The bytes of that exchange are then cleared, so that only what the print sends
        // is counted.
        QCoro::waitFor(service.printer.select(BtDevice{QStringLiteral("ttyUSB0"), port.address()}));
        QCOMPARE(service.printer.state(), PrinterState::connected);
        port.clear();

        std::vector<TicketDocument> tickets{TicketBuilder(gareSettings()).buildClient(gareStay())};
        QCOMPARE(QCoro::waitFor(failureOf(service.printer.printTickets(tickets))), failure);
        const std::optional<PrinterFault> reported = service.printer.fault();
        QCOMPARE(reported ? label(*reported) : QString(), fault);

        // A printer that left the request unanswered when it was chosen is not asked again on
        // the same connection: the job goes at once.
        const QByteArray request = offlineCause < 0 ? QByteArray() : escPosStatusRequest();
        const QByteArray job = clientTicketJob();
        if (jobSent) {
            // The terminal's other side receives on its own time, so the length is awaited first.
            // The comparison after it also proves the order: the request, then the job.
            QTRY_COMPARE(port.received().size(), request.size() + job.size());
            QCOMPARE(port.received().toHex(' '), (request + job).toHex(' '));
        } else {
            // Given time to arrive, nothing but the request came.
            QTest::qWait(300);
            QCOMPARE(port.received().toHex(' '), request.toHex(' '));
        }
    }

    // The scheduler's own view of the queue: its state and the reasons its back-end reported.
    void queueStateComesFromTheScheduler_data() {
        // The reasons are IPP keywords with a severity at the end: -error, -warning or -report. In
        // these rows the expected state follows from the part before it, so a mere "-report" is
        // enough for an open cover.
        QTest::addColumn<bool>("stop");
        QTest::addColumn<QStringList>("reasons");
        QTest::addColumn<QString>("expected");
        QTest::newRow("idle") << false << QStringList() << QStringLiteral("prête");
        QTest::newRow("stopped") << true << QStringList() << QStringLiteral("Imprimante arrêtée");
        QTest::newRow("media empty") << false << QStringList{QStringLiteral("media-empty-error")}
                                     << QStringLiteral("Plus de papier");
        QTest::newRow("media needed")
            << false << QStringList{QStringLiteral("media-needed-warning")}
            << QStringLiteral("Plus de papier");
        QTest::newRow("cover open") << false << QStringList{QStringLiteral("cover-open-report")}
                                    << QStringLiteral("Capot ouvert");
        QTest::newRow("door open") << false << QStringList{QStringLiteral("door-open-error")}
                                   << QStringLiteral("Capot ouvert");
        QTest::newRow("offline") << false << QStringList{QStringLiteral("offline-report")}
                                 << QStringLiteral("Imprimante hors ligne");
        // A reason that names the cause wins over the bare fact that the queue is stopped.
        QTest::newRow("stopped out of paper")
            << true << QStringList{QStringLiteral("media-empty-error")}
            << QStringLiteral("Plus de papier");
        QTest::newRow("harmless reason")
            << false << QStringList{QStringLiteral("toner-low-report")} << QStringLiteral("prête");
    }

    void queueStateComesFromTheScheduler() {
        QFETCH(bool, stop);
        QFETCH(QStringList, reasons);
        QFETCH(QString, expected);
        REQUIRE_CUPS();
        const QString queue = QStringLiteral("Caisse-État");
        ADD_QUEUE(queue);
        // The state is set up before connecting, so the status has to be read from the scheduler
        // and cannot come from a change seen later.
        if (stop) {
            const QString paused = m_cups.pause(queue);
            QVERIFY2(paused.isEmpty(), qPrintable(paused));
        }
        if (!reasons.isEmpty()) {
            const QString set = m_cups.setStateReasons(queue, reasons);
            QVERIFY2(set.isEmpty(), qPrintable(set));
        }
        LinuxPrinterApi api(options());
        QVERIFY(QCoro::waitFor(api.connect(QStringLiteral("printer:") + queue)));

        QCOMPARE(statusText(QCoro::waitFor(api.status())), expected);
    }

    // The scheduler learns that the paper is back only by running a job: it gets the job, and
    // holds or prints it itself. The fault stays until the scheduler says otherwise.
    void queueOutOfPaperStillTakesTheJob() {
        REQUIRE_CUPS();
        const QString queue = QStringLiteral("Caisse-Papier");
        ADD_QUEUE(queue);
        const QString set = m_cups.setStateReasons(queue, {QStringLiteral("media-empty-error")});
        QVERIFY2(set.isEmpty(), qPrintable(set));
        PrinterService service(options());
        QCoro::waitFor(service.printer.select(spooler(queue)));
        // Choosing the queue has already read its state, so the fault is known before anything is
        // printed.
        QCOMPARE(service.printer.fault(), std::optional(PrinterFault::paperEnd));

        std::vector<TicketDocument> tickets{TicketBuilder(gareSettings()).buildClient(gareStay())};
        // An empty text means the print succeeded. On a serial port the same fault would have held
        // the ticket back.
        QCOMPARE(QCoro::waitFor(failureOf(service.printer.printTickets(tickets))), QString());
        QTRY_COMPARE_WITH_TIMEOUT(m_listener.jobs().size(), 1, kArrivalMs);
        QCOMPARE(service.printer.fault(), std::optional(PrinterFault::paperEnd));

        // Paper back in: the next print asks again.
        const QString cleared = m_cups.setStateReasons(queue, {QStringLiteral("none")});
        QVERIFY2(cleared.isEmpty(), qPrintable(cleared));
        QCOMPARE(QCoro::waitFor(failureOf(service.printer.printTickets(tickets))), QString());
        QCOMPARE(service.printer.fault(), std::nullopt);
        // The listener still holds the first job, so the second print brings the count to 2.
        QTRY_COMPARE_WITH_TIMEOUT(m_listener.jobs().size(), 2, kArrivalMs);
    }

    void stalledPortGivesUp() {
        PseudoTerminal pty;  // nobody reads the master side
        QVERIFY2(pty.ok(), "no pseudo-terminal");
        LinuxPrinterOptions o = options();
        // Shortened so that the test ends soon after the port stops taking bytes.
        o.serialStallTimeout = 200ms;
        // Only the write's own bound can end it: a hang would run into the test's time-out.
        o.serialJobTimeout = 24h;
        LinuxPrinterApi api(o);
        QVERIFY(QCoro::waitFor(api.connect(QStringLiteral("com:") + pty.slavePath)));
        QByteArray job;
        // Far more than the buffers of a terminal can hold. A single ticket might fit in them, and
        // the write would then succeed although nobody reads.
        while (job.size() < 4 * 1024 * 1024) {
            job += clientTicketJob();
        }

        QVERIFY(!QCoro::waitFor(api.write(job)));
    }
};

// Starts the tests without a graphical session. The include below is needed because a class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestLinuxPrinter)
#include "test_linux_printer.moc"
