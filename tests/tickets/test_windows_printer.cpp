/*
 * Checks how Windows printers are listed, opened, written to and asked for their status, without
 * touching a real spooler, registry or serial port. A scripted set of system calls is handed to
 * the printer API; the tests then drive connect, write and status, and compare both the results
 * and the calls that were recorded. Device identifiers carry their kind as a prefix, printer: or
 * com:, and that prefix decides which calls a job or a status request reaches. A device has to be
 * connected before a write or a status query reaches the system.
 */
#include <QCoroTask>
#include <QtTest>

#include "printer_status_text.h"
#include "tickets/printer_devices.h"
#include "tickets/windows_printer.h"

using namespace tambelio;

// Lets the condition travel through a QTest data column, which stores its values by meta type.
Q_DECLARE_METATYPE(tambelio::win32::SpoolerCondition)

namespace {

// The ports stand out of order on purpose, and the Bluetooth device names differ in case. The
// REG_DWORD row and the garbage line must yield no device, so three ports come out of five rows.
const QString kRegOutput = QStringLiteral(
    "\r\nHKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM\r\n"
    "    \\Device\\BthModem2    REG_SZ    COM7\r\n"
    "    \\Device\\Serial0    REG_SZ    COM1\r\n"
    "    \\Device\\BTHMODEM0    REG_SZ    COM10\r\n"
    "    \\Device\\VCP0    REG_DWORD    0x1\r\n"
    "    Garbage line\r\n\r\n");

// Scripted system calls that record the jobs.
struct ScriptedSystem {
    // Two of these four, the PDF writer and the fax, are software printers that the device list
    // must drop.
    QStringList printers{"Microsoft Print to PDF", "POS-58", "Fax", "Generic / Text Only"};
    QString reg = kRegOutput;
    // The result of both write calls. A refused job is still recorded in jobs.
    bool accept = true;
    win32::SpoolerCondition condition = win32::SpoolerCondition::ready;
    QStringList asked;  // printers whose condition was read, ports asked
    // Empty stands for a printer that stays silent.
    QByteArray comAnswer;
    QStringList jobs;  // "spooler <name> <size>" / "com <port> <size>"

    // The calls capture this, so the struct must outlive the API built from them and stay where it
    // is. They read the fields when called: a test can change reg, accept or comAnswer after
    // building the API and the next call sees it.
    WindowsPrinterSystem system() {
        WindowsPrinterSystem s;
        s.printerNames = [this] { return printers; };
        s.rawPrint = [this](QString name, QByteArray bytes) {
            jobs << QStringLiteral("spooler %1 %2").arg(name).arg(bytes.size());
            return accept;
        };
        s.comWrite = [this](QString port, QByteArray bytes) {
            jobs << QStringLiteral("com %1 %2").arg(port).arg(bytes.size());
            return accept;
        };
        // A copy: GCC 12 moves from a member named alone in co_return.
        s.serialCommQuery = [this]() -> QCoro::Task<QString> { co_return QString(reg); };
        // Logs the port and the request in hex, in the same list as the spooler queries, so the
        // size of asked counts both kinds.
        s.comExchange = [this](QString port, QByteArray request) {
            asked << port + u' ' + QString::fromLatin1(request.toHex(' '));
            return comAnswer;
        };
        s.printerCondition = [this](QString name) {
            asked << name;
            return condition;
        };
        return s;
    }
};

// Flattens name and address into one string, so that a failed comparison prints both.
QStringList names(const std::vector<BtDevice>& devices) {
    QStringList out;
    for (const auto& d : devices) {
        out << d.name + QStringLiteral(" = ") + d.address;
    }
    return out;
}

}  // namespace

class TestWindowsPrinter : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this slot first, then the test of the same name once for each row.
    void softwarePrintersAreHidden_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("pdf") << "Microsoft Print to PDF" << true;
        QTest::newRow("onenote") << "OneNote for Windows 10" << true;
        QTest::newRow("fax") << "Fax" << true;
        QTest::newRow("anydesk") << "AnyDesk Printer" << true;
        QTest::newRow("xps") << "Microsoft XPS Document Writer" << true;
        QTest::newRow("send to") << "Send To OneDrive" << true;
        QTest::newRow("pos-58") << "POS-58" << false;
        QTest::newRow("generic") << "Generic / Text Only" << false;
        QTest::newRow("accents") << "Imprimante caisse é" << false;
    }

    void softwarePrintersAreHidden() {
        QFETCH(QString, name);
        QFETCH(bool, hidden);
        QCOMPARE(isSoftwarePrinter(name), hidden);
    }

    void serialPortsFromTheRegistry() {
        // The order is that of text, not of numbers: COM10 comes before COM7. The parentheses
        // around the list keep the macro from splitting it at its commas.
        QCOMPARE(names(parseSerialCommQuery(kRegOutput)),
                 (QStringList{"COM1 (port série) = com:COM1", "COM10 (Bluetooth) = com:COM10",
                              "COM7 (Bluetooth) = com:COM7"}));
        // No output and an error message both give an empty list rather than a failure.
        QVERIFY(parseSerialCommQuery(QString()).empty());
        QVERIFY(parseSerialCommQuery(QStringLiteral("ERROR: The system was unable to find the "
                                                    "specified registry key or value."))
                    .empty());
    }

    void devicesListSpoolerThenPorts() {
        ScriptedSystem scripted;
        WindowsPrinterApi api(scripted.system());
        QVERIFY(QCoro::waitFor(api.permissionGranted()));
        // Spooler printers keep the order the system gave, POS-58 before Generic; the sorted ports
        // follow.
        QCOMPARE(names(QCoro::waitFor(api.pairedDevices())),
                 (QStringList{"POS-58 = printer:POS-58",
                              "Generic / Text Only = printer:Generic / Text Only",
                              "COM1 (port série) = com:COM1", "COM10 (Bluetooth) = com:COM10",
                              "COM7 (Bluetooth) = com:COM7"}));
        scripted.reg.clear();  // no serial key, or reg missing
        QCOMPARE(QCoro::waitFor(api.pairedDevices()).size(), std::size_t{2});
    }

    void connectChecksTheDeviceExistsNow() {
        ScriptedSystem scripted;
        WindowsPrinterApi api(scripted.system());
        QVERIFY(QCoro::waitFor(api.connect(QStringLiteral("printer:POS-58"))));
        QVERIFY(QCoro::waitFor(api.isConnected()));
        // Another kind of identifier: refused, the open device stays.
        QVERIFY(!QCoro::waitFor(api.connect(QStringLiteral("usb:1"))));
        QCOMPARE(api.openDevice(), std::optional<QString>(QStringLiteral("printer:POS-58")));
        // Names are compared exactly.
        QVERIFY(!QCoro::waitFor(api.connect(QStringLiteral("printer:pos-58"))));
        // Unlike an unknown kind of identifier, a known kind whose device is not found closes the
        // one that was open.
        QVERIFY(!api.openDevice().has_value());
        QVERIFY(QCoro::waitFor(api.connect(QStringLiteral("com:COM7"))));
        QVERIFY(!QCoro::waitFor(api.connect(QStringLiteral("com:COM8"))));
        QVERIFY(!QCoro::waitFor(api.isConnected()));
    }

    void writeGoesToTheOpenDevice() {
        ScriptedSystem scripted;
        WindowsPrinterApi api(scripted.system());
        // The length is explicit: two command bytes, six letters and the newline make the 9 seen
        // in the recorded jobs.
        const QByteArray job("\x1b\x40ticket\n", 9);
        QVERIFY(!QCoro::waitFor(api.write(job)));  // nothing open: the system is not touched
        QVERIFY(scripted.jobs.isEmpty());
        QVERIFY(QCoro::waitFor(api.connect(QStringLiteral("printer:Generic / Text Only"))));
        QVERIFY(QCoro::waitFor(api.write(job)));
        QVERIFY(QCoro::waitFor(api.connect(QStringLiteral("com:COM7"))));
        QVERIFY(QCoro::waitFor(api.write(job)));
        scripted.accept = false;
        QVERIFY(!QCoro::waitFor(api.write(job)));
        // COM7 appears twice, once for the accepted write and once for the refused one: a refusal
        // is reported, not retried.
        QCOMPARE(scripted.jobs,
                 (QStringList{"spooler Generic / Text Only 9", "com COM7 9", "com COM7 9"}));
        QVERIFY(QCoro::waitFor(api.disconnect()));
        QVERIFY(!QCoro::waitFor(api.isConnected()));
    }

    void spoolerConditionIsTheStatus_data() {
        QTest::addColumn<win32::SpoolerCondition>("condition");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unknown") << win32::SpoolerCondition::unknown << QStringLiteral("inconnu");
        QTest::newRow("ready") << win32::SpoolerCondition::ready << QStringLiteral("prête");
        QTest::newRow("paper out")
            << win32::SpoolerCondition::paperOut << QStringLiteral("Plus de papier");
        QTest::newRow("door open")
            << win32::SpoolerCondition::doorOpen << QStringLiteral("Capot ouvert");
        QTest::newRow("offline") << win32::SpoolerCondition::offline
                                 << QStringLiteral("Imprimante hors ligne");
        // Paused and error share one text, so the operator sees the same message for both.
        QTest::newRow("paused") << win32::SpoolerCondition::paused
                                << QStringLiteral("Imprimante arrêtée");
        QTest::newRow("error") << win32::SpoolerCondition::error
                               << QStringLiteral("Imprimante arrêtée");
    }

    void spoolerConditionIsTheStatus() {
        QFETCH(win32::SpoolerCondition, condition);
        QFETCH(QString, expected);
        ScriptedSystem scripted;
        scripted.condition = condition;
        WindowsPrinterApi api(scripted.system());
        QVERIFY(QCoro::waitFor(api.connect(QStringLiteral("printer:POS-58"))));
        QCOMPARE(testing::statusText(QCoro::waitFor(api.status())), expected);
        // One query only, made by status and not by connect, and under the bare name without its
        // printer: prefix.
        QCOMPARE(scripted.asked, QStringList{QStringLiteral("POS-58")});
    }

    void comPortAnswersTheStatusRequest_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("expected");
        // One answer byte for each of the two requests. Against the ready answer 12 12, paper end
        // adds 0x60 to the second byte (72) and cover open adds 0x04 to the first (16).
        QTest::newRow("ready") << QByteArray::fromHex("1212") << QStringLiteral("prête");
        QTest::newRow("paper end")
            << QByteArray::fromHex("1272") << QStringLiteral("Plus de papier");
        QTest::newRow("cover open")
            << QByteArray::fromHex("1612") << QStringLiteral("Capot ouvert");
        QTest::newRow("nothing") << QByteArray() << QStringLiteral("L'imprimante ne répond pas");
    }

    void comPortAnswersTheStatusRequest() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, expected);
        ScriptedSystem scripted;
        scripted.comAnswer = answer;
        WindowsPrinterApi api(scripted.system());
        QVERIFY(QCoro::waitFor(api.connect(QStringLiteral("com:COM7"))));
        QCOMPARE(testing::statusText(QCoro::waitFor(api.status())), expected);
        // Both status requests go out together in a single exchange.
        QCOMPARE(scripted.asked, QStringList{QStringLiteral("COM7 10 04 02 10 04 04")});
    }

    // Unanswered once, a COM printer is not asked again until the connection is renewed or
    // the caller asks afresh; one that answers is asked every time.
    void silentComPortIsAskedOncePerConnection() {
        ScriptedSystem scripted;
        WindowsPrinterApi api(scripted.system());
        QVERIFY(QCoro::waitFor(api.connect(QStringLiteral("com:COM7"))));
        const QString silent = QStringLiteral("L'imprimante ne répond pas");
        QCOMPARE(testing::statusText(QCoro::waitFor(api.status())), silent);
        QCOMPARE(testing::statusText(QCoro::waitFor(api.status())), silent);
        // Still 1 after two status calls: the second repeated the remembered silence without using
        // the port.
        QCOMPARE(scripted.asked.size(), 1);
        api.askStatusAgain();
        QCOMPARE(testing::statusText(QCoro::waitFor(api.status())), silent);
        QCOMPARE(scripted.asked.size(), 2);
        scripted.comAnswer = QByteArray::fromHex("1212");
        // Connecting again, even to the same port, forgets the silence; without it the new answer
        // would not be read.
        QVERIFY(QCoro::waitFor(api.connect(QStringLiteral("com:COM7"))));
        QCOMPARE(testing::statusText(QCoro::waitFor(api.status())), QStringLiteral("prête"));
        QCOMPARE(testing::statusText(QCoro::waitFor(api.status())), QStringLiteral("prête"));
        // Two exchanges before the reconnection plus one for each of the two answered calls.
        QCOMPARE(scripted.asked.size(), 4);
    }

    void nothingOpenIsNotAsked() {
        ScriptedSystem scripted;
        WindowsPrinterApi api(scripted.system());
        // The same text as an unknown spooler condition, but reached without any system call.
        QCOMPARE(testing::statusText(QCoro::waitFor(api.status())), QStringLiteral("inconnu"));
        QVERIFY(scripted.asked.isEmpty());
    }
};

// No widgets are used, so a core application is enough; it supplies the event loop that waitFor
// relies on, and no display is needed.
QTEST_GUILESS_MAIN(TestWindowsPrinter)
#include "test_windows_printer.moc"
