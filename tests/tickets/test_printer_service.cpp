/*
 * Drives the thermal printer service from end to end with a scripted printer API and checks the
 * states, French messages, stored settings and ESC/POS bytes that come out. A test usually loads
 * or selects a device through the fixture, then replaces the scripted connection, write or status
 * answers and runs one more operation. The order matters, because connecting already uses up
 * scripted answers and adds to the call log, so logs are cleared and scripts set just before the
 * step under test. Service calls are coroutines: they are waited for on the event loop, and
 * expected failures are first turned into strings.
 */
#include <QCoroTask>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

#include "core/errors.h"
#include "escpos_reader.h"
#include "support/scripted_printer_api.h"
#include "tickets/bluetooth_printer.h"
#include "tickets/escpos.h"

using namespace tambelio;
using namespace std::chrono_literals;

// Lets PrinterStatus be a data table column, since Qt Test stores and fetches cells by meta type.
// The macro specialises a Qt template, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(tambelio::PrinterStatus)

namespace {

// The address reappears in the API's call log as "connect printer:POS-58", which is what the tests
// count.
const BtDevice kPos58{QStringLiteral("POS-58"), QStringLiteral("printer:POS-58")};
// The full sentence with which a refused job ends. The fault kept by the service has the shorter
// label "Plus de papier".
const QString kPaperEnd =
    QStringLiteral("Plus de papier dans l'imprimante. Rechargez le rouleau puis réessayez.");

// Turns an absent fault into "aucun", so that both cases can be compared as text and a failed
// comparison prints something readable.
QString faultText(const std::optional<PrinterFault>& fault) {
    return fault ? label(*fault) : QStringLiteral("aucun");
}

struct Fixture {
    // Declared before the settings, whose file path is built from it. Members are destroyed in
    // reverse order, so the directory also outlives the QSettings that writes into it.
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    // Not owned: the object belongs to the printer, so this pointer must not be used once the
    // printer has been reset.
    testing::ScriptedPrinterApi* api = nullptr;
    std::unique_ptr<BluetoothThermalPrinter> printer;
    // The state at each updated signal, in order. A signal need not mean a change of state:
    // setPaper emits one too.
    std::vector<PrinterState> states;

    Fixture() {
        auto scripted = std::make_unique<testing::ScriptedPrinterApi>();
        // The raw pointer has to be taken before the move below empties the unique_ptr.
        api = scripted.get();
        // The clock is frozen at 2025-03-14 08:05, which makes the timestamp in the test ticket's
        // QR payload predictable.
        printer = std::make_unique<BluetoothThermalPrinter>(std::move(scripted), settings, [] {
            return LocalDateTime::fromParts(2025, 3, 14, 8, 5);
        });
        // Keeps the wait after a failed connection attempt short. Tests that measure or interrupt
        // that wait set a longer one.
        printer->setRetryPause(20ms);
        // The lambda holds the fixture's address, so a Fixture must stay where it was built and
        // not be copied or moved.
        QObject::connect(printer.get(), &BluetoothThermalPrinter::updated,
                         [this] { states.push_back(printer->state()); });
    }

    // Loads with a printer chosen and waits for the connection started in the background.
    void loadChosen(const BtDevice& device) {
        // The choice must be in the settings before load, which reads it from there.
        choose(device);
        QCoro::waitFor(printer->load());
        // Three entries are needed because a load reports disconnected, connecting and then the
        // outcome. Without the count, the first disconnected would already pass for a result. It
        // relies on an empty list, hence on a fresh fixture. A failed QVERIFY returns from this
        // helper alone, so callers that need a given state compare it themselves.
        QVERIFY(QTest::qWaitFor(
            [this] { return states.size() >= 3 && states.back() != PrinterState::connecting; }));
    }

    // Writes the stored choice directly, as if left by an earlier run, without going through the
    // printer's own select.
    void choose(const BtDevice& device) {
        settings.setValue(QStringLiteral("tambelio.printer.address"), device.address);
        settings.setValue(QStringLiteral("tambelio.printer.name"), device.name);
    }

    // Uses the number as the ticket's single line too, so that printedNumber can recognise the
    // ticket from its bytes. For "A-1" the QR payload is "TMB1|A-1||2025-03-14T08:05", with an
    // empty third field.
    TicketDocument ticket(const QString& number) const {
        TicketDocument d;
        d.number = number;
        d.lines = {TicketLine{.text = number}};
        d.qrPayload = QStringLiteral("TMB1|") + number + QStringLiteral("||2025-03-14T08:05");
        return d;
    }

    // Decodes the bytes and returns the first row of the first job. When decoding fails it returns
    // the reader's error, which then shows up in the failed comparison. A decoded job must have at
    // least one row.
    QString printedNumber(const QByteArray& job) const {
        const auto reading = testing::readEscPos(job);
        return reading.ok() ? reading.jobs.front().rows.front().text : reading.error;
    }
};

// Takes the task by value, so the coroutine frame keeps it alive while it is awaited. An empty
// string stands for success; exceptions other than PrinterException pass through.
QCoro::Task<QString> messageOf(QCoro::Task<void> task) {
    try {
        co_await std::move(task);
    } catch (const PrinterException& e) {
        co_return e.message();
    }
    co_return QString();
}

// The text of any error the task ends with, or "" when it succeeds.
QCoro::Task<QString> errorOf(QCoro::Task<void> task) {
    // Wider than messageOf: it accepts any std::exception and takes the text from errorText.
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        co_return errorText(e);
    }
    co_return QString();
}

// The PrinterException message the task ends with, or "" when it succeeds. (Waiting on a
// task that throws never returns with this QCoro, so the exception is caught inside.)
QString failureOf(QCoro::Task<void> task) {
    // Runs the event loop until the wrapped task ends, so timers and background work of the
    // service go on meanwhile.
    return QCoro::waitFor(messageOf(std::move(task)));
}

}  // namespace

// Each test builds its own Fixture, so settings, scripts and logs do not carry over between tests
// or between data rows.
class TestPrinterService : public QObject {
    Q_OBJECT

private slots:
    void loadWithoutChoiceIsNotConfigured() {
        Fixture f;
        // The paper width is a setting of its own: it has to be read even when no device is
        // stored.
        f.settings.setValue(QStringLiteral("tambelio.printer.paper"), QStringLiteral("mm80"));
        QCoro::waitFor(f.printer->load());
        QCOMPARE(f.printer->state(), PrinterState::notConfigured);
        QCOMPARE(f.printer->paper(), PaperWidth::mm80);
        // Without a device, load must not touch the platform API at all.
        QVERIFY(f.api->calls.isEmpty());
    }

    void loadReadsPaperLeniently_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<PaperWidth>("paper");
        // The invalid QVariant means that the key is left out, not that an empty value is stored.
        QTest::newRow("none") << QVariant() << PaperWidth::mm58;
        QTest::newRow("mm80") << QVariant(QStringLiteral("mm80")) << PaperWidth::mm80;
        // Just the exact stored name "mm80" selects the wide paper. The display label and other
        // letter cases fall back to mm58 without an error.
        QTest::newRow("label, not name") << QVariant(QStringLiteral("80 mm")) << PaperWidth::mm58;
        QTest::newRow("case") << QVariant(QStringLiteral("MM80")) << PaperWidth::mm58;
    }

    void loadReadsPaperLeniently() {
        QFETCH(QVariant, stored);
        QFETCH(PaperWidth, paper);
        Fixture f;
        if (stored.isValid()) {
            f.settings.setValue(QStringLiteral("tambelio.printer.paper"), stored);
        }
        QCoro::waitFor(f.printer->load());
        QCOMPARE(f.printer->paper(), paper);
    }

    void loadConnectsInTheBackground() {
        Fixture f;
        // Stores the address alone, so the device has to get its default name.
        f.settings.setValue(QStringLiteral("tambelio.printer.address"), kPos58.address);
        // One answer for each of the two attempts made before the service gives up.
        f.api->connects = {false, false};  // out of reach
        QCoro::waitFor(f.printer->load());
        // The device has its default name, and load did not wait for the printer.
        QCOMPARE(f.printer->device()->name, QStringLiteral("Imprimante"));
        QCOMPARE(f.printer->device()->address, kPos58.address);
        // Both states are accepted, because load promises nothing about how far the background
        // connection has come when it returns.
        QVERIFY(f.printer->state() == PrinterState::disconnected ||
                f.printer->state() == PrinterState::connecting);
        QTRY_COMPARE(f.api->calls.count(QStringLiteral("connect printer:POS-58")), 2);
        QTRY_COMPARE(f.printer->state(), PrinterState::disconnected);
        // The exact sequence shows that the second attempt does not report connecting again.
        QCOMPARE(f.states,
                 (std::vector<PrinterState>{PrinterState::disconnected, PrinterState::connecting,
                                            PrinterState::disconnected}));
    }

    void ensureConnectedRefusals_data() {
        QTest::addColumn<bool>("chosen");
        // Scripted answers in the order in which they are asked for. A first false ends as a
        // refused permission; true followed by false ends as a radio that is switched off.
        QTest::addColumn<QList<bool>>("permissions");
        QTest::addColumn<QString>("message");
        QTest::newRow("no printer")
            << false << QList<bool>{} << "Aucune imprimante choisie. Ouvrez Réglages › Imprimante.";
        QTest::newRow("permission refused")
            << true << QList<bool>{false}
            << "Autorisation Bluetooth refusée. Autorisez «\u00A0Appareils à proximité\u00A0» pour "
               "TAMBELIO.";
        QTest::newRow("radio off") << true << QList<bool>{true, false}
                                   << "Le Bluetooth est désactivé. Activez-le puis réessayez.";
    }

    void ensureConnectedRefusals() {
        QFETCH(bool, chosen);
        QFETCH(QList<bool>, permissions);
        QFETCH(QString, message);
        Fixture f;
        // Makes the connection started by load fail, so that ensureConnected later starts from a
        // disconnected printer and has something to do.
        f.api->connects = {false, false};
        if (chosen) {
            f.loadChosen(kPos58);
        } else {
            QCoro::waitFor(f.printer->load());
        }
        QCOMPARE(f.printer->state(),
                 chosen ? PrinterState::disconnected : PrinterState::notConfigured);
        const PrinterState before = f.printer->state();
        // Set after loading, so that these answers are there for the ensureConnected call below.
        f.api->permissions.assign(permissions.begin(), permissions.end());
        f.api->calls.clear();
        QCOMPARE(failureOf(f.printer->ensureConnected()), message);
        // A refusal comes before any connection attempt, so the state must be exactly what it was.
        QCOMPARE(f.printer->state(), before);
        // Searching the joined log for the substring "connect" rules out every connect call
        // whatever its address, and "disconnect" as well.
        QVERIFY(!f.api->calls.join(u',').contains(QStringLiteral("connect")));
    }

    void unreachablePrinterTriesTwiceWithPauses() {
        Fixture f;
        // Two refusals for the connection started by load, then two for the measured call.
        f.api->connects = {false, false, false, false};
        f.loadChosen(kPos58);
        QCOMPARE(f.printer->state(), PrinterState::disconnected);
        f.api->calls.clear();
        // Raised after loading, so that just the measured call pays for it. Two pauses of 150 ms
        // make 300 ms; timers ending 5 % early still leave 285 ms, above the limit of 280 ms.
        f.printer->setRetryPause(150ms);
        QElapsedTimer elapsed;
        elapsed.start();
        QCOMPARE(failureOf(f.printer->ensureConnected()),
                 QStringLiteral(
                     "Impossible de joindre «\u00A0POS-58\u00A0». Vérifiez qu'elle est allumée "
                     "et à moins de 10 m."));
        // Two attempts, each followed by the pause (Qt's coarse timers may end 5 % early).
        QVERIFY2(elapsed.elapsed() >= 280, qPrintable(QString::number(elapsed.elapsed())));
        QCOMPARE(f.api->calls.count(QStringLiteral("connect printer:POS-58")), 2);
        QCOMPARE(f.printer->state(), PrinterState::disconnected);
        // The choice stays.
        QCOMPARE(f.settings.value(QStringLiteral("tambelio.printer.address")).toString(),
                 kPos58.address);
    }

    void secondTicketRefusedOnceIsRetried() {
        Fixture f;
        f.loadChosen(kPos58);
        QCOMPARE(f.printer->state(), PrinterState::connected);
        // Drops the states from loading, so that the printing state found below comes from this
        // job.
        f.states.clear();
        // Answers per write, not per ticket: A-1 passes, A-2 is refused, A-2 passes on its retry,
        // A-3 passes. That makes four writes but three entries in written, which holds the
        // accepted ones.
        f.api->writes = {true, false, true, true};
        QCoro::waitFor(f.printer->printTickets({f.ticket(QStringLiteral("A-1")),
                                                f.ticket(QStringLiteral("A-2")),
                                                f.ticket(QStringLiteral("A-3"))}));
        QCOMPARE(f.api->written.size(), std::size_t{3});
        QCOMPARE(f.printedNumber(f.api->written[1]), QStringLiteral("A-2"));
        QCOMPARE(f.printedNumber(f.api->written[2]), QStringLiteral("A-3"));
        QCOMPARE(f.printer->state(), PrinterState::connected);
        QVERIFY(std::find(f.states.begin(), f.states.end(), PrinterState::printing) !=
                f.states.end());
    }

    void ticketRefusedTwiceInterruptsTheJob_data() {
        QTest::addColumn<bool>("stillOpen");
        QTest::addColumn<PrinterState>("after");
        QTest::newRow("printer still there") << true << PrinterState::connected;
        QTest::newRow("printer gone") << false << PrinterState::disconnected;
    }

    void ticketRefusedTwiceInterruptsTheJob() {
        QFETCH(bool, stillOpen);
        QFETCH(PrinterState, after);
        Fixture f;
        f.loadChosen(kPos58);
        QCOMPARE(f.printer->state(), PrinterState::connected);
        // A-1 passes, then A-2 is refused on its first try and on its retry. The job stops there,
        // so A-3 is not sent: three write calls, one accepted.
        f.api->writes = {true, false, false};
        std::vector<TicketDocument> documents{f.ticket(QStringLiteral("A-1")),
                                              f.ticket(QStringLiteral("A-2")),
                                              f.ticket(QStringLiteral("A-3"))};
        if (!stillOpen) {
            // The retry's write fails and the device is gone when the job ends.
            f.api->afterWrite = [&](int writes) {
                // The count includes refused writes, so 3 is the retry of A-2. Closing the device
                // any earlier would send the service into reconnecting instead of letting the
                // retry fail.
                if (writes == 3) {
                    f.api->open = false;
                }
            };
        }
        QCOMPARE(failureOf(f.printer->printTickets(std::move(documents))),
                 QStringLiteral("Impression interrompue. Vérifiez le papier et la batterie."));
        QCOMPARE(f.api->written.size(), std::size_t{1});
        QCOMPARE(f.api->calls.count(QStringLiteral("write")), 3);
        QCOMPARE(f.printer->state(), after);
    }

    void printingWithoutAPrinterPrintsNothing() {
        Fixture f;
        QCoro::waitFor(f.printer->load());
        QCOMPARE(failureOf(f.printer->printTickets({f.ticket(QStringLiteral("A-1"))})),
                 QStringLiteral("Aucune imprimante choisie. Ouvrez Réglages › Imprimante."));
        // The refusal must come before any bytes are sent, and it leaves the printer unconfigured.
        QVERIFY(f.api->written.empty());
        QCOMPARE(f.printer->state(), PrinterState::notConfigured);
    }

    void selectStoresTheChoiceBeforeConnecting() {
        Fixture f;
        f.loadChosen(kPos58);
        QCOMPARE(f.printer->state(), PrinterState::connected);
        // Set before the device changes, to show that select leaves the stored paper width alone.
        f.printer->setPaper(PaperWidth::mm80);
        const BtDevice serial{QStringLiteral("COM7 (Bluetooth)"), QStringLiteral("com:COM7")};
        f.api->calls.clear();
        // The new device cannot be reached, yet it must be stored and stay chosen, so that a later
        // attempt can use it.
        f.api->connects = {false, false};
        QCOMPARE(
            failureOf(f.printer->select(serial)),
            QStringLiteral("Impossible de joindre «\u00A0COM7 (Bluetooth)\u00A0». Vérifiez qu'elle "
                           "est allumée et à moins de 10 m."));
        QCOMPARE(f.settings.value(QStringLiteral("tambelio.printer.address")).toString(),
                 serial.address);
        QCOMPARE(f.settings.value(QStringLiteral("tambelio.printer.name")).toString(), serial.name);
        QCOMPARE(f.settings.value(QStringLiteral("tambelio.printer.paper")).toString(),
                 QStringLiteral("mm80"));
        // The log was cleared after loading, so this disconnect belongs to select, which closes
        // the old connection when it changes device.
        QVERIFY(f.api->calls.indexOf(QStringLiteral("disconnect")) >= 0);
        QCOMPARE(*f.printer->device(), serial);
        QCOMPARE(f.printer->state(), PrinterState::disconnected);
    }

    void forgetKeepsThePaper() {
        Fixture f;
        f.loadChosen(kPos58);
        QCOMPARE(f.printer->state(), PrinterState::connected);
        // Created after loading, so that the single signal counted below is the one from setPaper.
        QSignalSpy updated(f.printer.get(), &BluetoothThermalPrinter::updated);
        f.printer->setPaper(PaperWidth::mm80);
        QCOMPARE(updated.count(), 1);
        // Removes the address and name from the settings and closes the connection, but leaves the
        // paper width, which does not depend on the device.
        QCoro::waitFor(f.printer->forget());
        QVERIFY(!f.settings.contains(QStringLiteral("tambelio.printer.address")));
        QVERIFY(!f.settings.contains(QStringLiteral("tambelio.printer.name")));
        QCOMPARE(f.settings.value(QStringLiteral("tambelio.printer.paper")).toString(),
                 QStringLiteral("mm80"));
        QCOMPARE(f.printer->state(), PrinterState::notConfigured);
        QVERIFY(!f.printer->device().has_value());
        QVERIFY(!f.api->open);
    }

    void destroyedWhileWaiting_data() {
        QTest::addColumn<bool>("printing");
        QTest::newRow("connection started by load") << false;
        QTest::newRow("print job reconnecting") << true;
    }

    // A failed start-up drops the printer while it waits between two connection attempts:
    // what was running for it ends without touching it (the sanitizers watch), and a job ends
    // as not printed.
    void destroyedWhileWaiting() {
        QFETCH(bool, printing);
        Fixture f;
        f.printer->setRetryPause(50ms);
        // Filled in the print row alone. It lives outside the branch because the task has to
        // outlast the printer it runs on.
        std::optional<QCoro::Task<QString>> job;
        if (printing) {
            f.loadChosen(kPos58);
            QCOMPARE(f.printer->state(), PrinterState::connected);
            // A copy of the pointer for the lambda, which then does not depend on the fixture's
            // member.
            testing::ScriptedPrinterApi* api = f.api;
            // The write is refused and the link drops with it, so the job must reconnect before
            // its retry. The first connection attempt fails too, which leaves the job in the pause
            // between attempts.
            api->writes = {false};
            api->afterWrite = [api](int) { api->open = false; };
            api->connects = {false, false};
            // A QCoro task starts running when it is called, so the job is already under way here
            // without being waited for.
            job = errorOf(f.printer->printTickets({f.ticket(QStringLiteral("A-1"))}));
        } else {
            f.choose(kPos58);
            f.api->connects = {false, false};
            QCoro::waitFor(f.printer->load());
        }
        // Confirms that the printer is really in the middle of reconnecting, otherwise destroying
        // it would prove nothing.
        QCOMPARE(f.printer->state(), PrinterState::connecting);

        // Destroys the service while its coroutine is suspended. From here on f.api must not be
        // used either.
        f.printer.reset();
        // Longer than two pauses of 50 ms, so a timer left over from the connection attempts would
        // fire within this wait.
        QTest::qWait(200);
        if (job) {
            // Checked first, because waiting for a task that never finishes would hang the test
            // instead of failing it.
            QVERIFY(job->isReady());
            QCOMPARE(QCoro::waitFor(std::move(*job)),
                     QStringLiteral("L'imprimante n'est plus disponible."));
        }
    }

    void testTicketOnEachPaper_data() {
        QTest::addColumn<PaperWidth>("paper");
        QTest::addColumn<QString>("line");
        QTest::newRow("58") << PaperWidth::mm58 << "TEST 58 mm OK";
        QTest::newRow("80") << PaperWidth::mm80 << "TEST 80 mm OK";
    }

    void testTicketOnEachPaper() {
        QFETCH(PaperWidth, paper);
        QFETCH(QString, line);
        Fixture f;
        f.loadChosen(kPos58);
        QCOMPARE(f.printer->state(), PrinterState::connected);
        // Changed after connecting: the width applies to the next ticket without a new connection.
        f.printer->setPaper(paper);
        QCoro::waitFor(f.printer->printTest(QStringLiteral("Gare")));
        QCOMPARE(f.api->written.size(), std::size_t{1});
        const auto reading = testing::readEscPos(f.api->written.front());
        QVERIFY2(reading.ok(), qPrintable(reading.error));
        const testing::EscPosJob& job = reading.jobs.front();
        QCOMPARE(job.rowsBeforeSymbol().back().text, line);
        QCOMPARE(job.rowsAfterSymbol().back().text, QStringLiteral("IMPRIMANTE PRETE"));
        // The QR modules are larger on the wide paper: 5 on 58 mm, 6 on 80 mm.
        QCOMPARE(job.symbols.front().moduleSize, paper == PaperWidth::mm58 ? 5 : 6);
        // Builds the document again instead of keeping the printed one. The frozen clock gives
        // both the same timestamp, so the payloads can be compared.
        const TicketDocument document = f.printer->testTicket(QStringLiteral("Gare"));
        QCOMPARE(document.number, QStringLiteral("PK-TEST-M"));
        QCOMPARE(QString::fromLatin1(job.symbols.front().data), document.qrPayload);
        QCOMPARE(document.qrPayload, QStringLiteral("TMB1|PK-TEST-M|11AB2345|2025-03-14T08:05"));
    }

    void paperEndKeepsTheJobFromThePrinter() {
        Fixture f;
        // Selecting connects at once and also asks for the status, so the fault is scripted
        // afterwards and the log cleared.
        QCoro::waitFor(f.printer->select(kPos58));
        // The second argument makes this fault hold jobs back. The same paper fault without it
        // lets a job through, as in faultIsTheLastAnswer.
        f.api->statuses = {PrinterStatus::faulty(PrinterFault::paperEnd, true)};
        f.api->calls.clear();

        QCOMPARE(failureOf(f.printer->printTickets({f.ticket(QStringLiteral("PK-1"))})), kPaperEnd);
        // One question and no write: the job is turned down on the answer alone, before any bytes
        // go out.
        QCOMPARE(f.api->calls.count(QStringLiteral("status")), 1);
        QCOMPARE(f.api->calls.count(QStringLiteral("write")), 0);
        QCOMPARE(faultText(f.printer->fault()), QStringLiteral("Plus de papier"));
        // A fault concerns the paper, not the link, so the printer stays connected.
        QCOMPARE(f.printer->state(), PrinterState::connected);

        // Paper back in: asked again before the next job, which goes.
        f.api->statuses = {PrinterStatus::ready()};
        QCOMPARE(failureOf(f.printer->printTickets({f.ticket(QStringLiteral("PK-1"))})), QString());
        QCOMPARE(f.api->written.size(), std::size_t{1});
        QCOMPARE(faultText(f.printer->fault()), QStringLiteral("aucun"));
    }

    // The fault is the last answer: a job that goes through does not clear it (a serial port
    // with nothing behind it takes every byte), only the next answer does.
    void faultIsTheLastAnswer_data() {
        // Every answer in this table lets the job through; the rows differ in the fault that is
        // shown afterwards. An unknown answer clears the old fault just as a ready one does.
        QTest::addColumn<PrinterStatus>("answer");
        QTest::addColumn<QString>("fault");
        QTest::newRow("ready") << PrinterStatus::ready(true) << QStringLiteral("aucun");
        // A spooler's record: the spooler keeps the job until the paper is back.
        QTest::newRow("spooler out of paper")
            << PrinterStatus::faulty(PrinterFault::paperEnd) << QStringLiteral("Plus de papier");
        QTest::newRow("cannot tell") << PrinterStatus::unknown() << QStringLiteral("aucun");
        QTest::newRow("cover open")
            << PrinterStatus::faulty(PrinterFault::coverOpen) << QStringLiteral("Capot ouvert");
        QTest::newRow("no answer") << PrinterStatus::faulty(PrinterFault::noAnswer)
                                   << QStringLiteral("L'imprimante ne répond pas");
        QTest::newRow("offline") << PrinterStatus::faulty(PrinterFault::offline)
                                 << QStringLiteral("Imprimante hors ligne");
        QTest::newRow("stopped") << PrinterStatus::faulty(PrinterFault::stopped)
                                 << QStringLiteral("Imprimante arrêtée");
    }

    void faultIsTheLastAnswer() {
        QFETCH(PrinterStatus, answer);
        QFETCH(QString, fault);
        Fixture f;
        // A fault from before, which the answer replaces.
        f.api->statuses = {PrinterStatus::faulty(PrinterFault::paperEnd, true)};
        // The first answer arrives here, since selecting asks as soon as the connection is up.
        QCoro::waitFor(f.printer->select(kPos58));
        QCOMPARE(faultText(f.printer->fault()), QStringLiteral("Plus de papier"));
        // Replaces the script, so the question asked before the job gets this row's answer.
        f.api->statuses = {answer};

        // An empty string means that the job went through, even in the rows that report a fault.
        QCOMPARE(failureOf(f.printer->printTickets({f.ticket(QStringLiteral("PK-1"))})), QString());

        QCOMPARE(f.api->written.size(), std::size_t{1});
        QCOMPARE(faultText(f.printer->fault()), fault);
        QCOMPARE(f.printer->state(), PrinterState::connected);
    }

    void faultEndsWithTheConnection() {
        Fixture f;
        f.api->statuses = {PrinterStatus::faulty(PrinterFault::coverOpen)};
        QCoro::waitFor(f.printer->select(kPos58));
        QCOMPARE(faultText(f.printer->fault()), QStringLiteral("Capot ouvert"));

        // A fault describes the connected device, so forgetting the device has to clear it.
        QCoro::waitFor(f.printer->forget());
        QCOMPARE(faultText(f.printer->fault()), QStringLiteral("aucun"));

        // Chosen again, asked again; then out of reach: no fault is shown for it.
        f.api->statuses = {PrinterStatus::faulty(PrinterFault::noAnswer)};
        QCoro::waitFor(f.printer->select(kPos58));
        QCOMPARE(faultText(f.printer->fault()), QStringLiteral("L'imprimante ne répond pas"));
        // With the link closed the job must reconnect first, and both attempts fail. The printer
        // ends disconnected, and the earlier "no answer" fault must go with the connection.
        f.api->open = false;
        f.api->connects = {false, false};
        QVERIFY(!failureOf(f.printer->printTickets({f.ticket(QStringLiteral("PK-1"))})).isEmpty());
        QCOMPARE(f.printer->state(), PrinterState::disconnected);
        QCOMPARE(faultText(f.printer->fault()), QStringLiteral("aucun"));
    }

    void loadAsksOnceConnected() {
        Fixture f;
        f.api->statuses = {PrinterStatus::faulty(PrinterFault::paperEnd)};
        f.loadChosen(kPos58);
        // Polled, because the status is asked for after the connection is reported and loadChosen
        // may return in between.
        QTRY_COMPARE(faultText(f.printer->fault()), QStringLiteral("Plus de papier"));
        QCOMPARE(f.api->calls.count(QStringLiteral("status")), 1);
    }

    void notAskedWhileNotConnected() {
        Fixture f;
        // Called before load, when no device is known: it must return quietly without asking.
        QCoro::waitFor(f.printer->checkStatus());
        f.choose(kPos58);
        f.api->connects = {false, false};
        QCoro::waitFor(f.printer->load());
        QTRY_COMPARE(f.printer->state(), PrinterState::disconnected);
        QCoro::waitFor(f.printer->checkStatus());
        // Covers both calls, the one without a device and the one after the failed connection.
        QCOMPARE(f.api->calls.count(QStringLiteral("status")), 0);
    }
};

// Provides a main with a QCoreApplication: the timers and coroutines need its event loop, but no
// display is required.
QTEST_GUILESS_MAIN(TestPrinterService)
#include "test_printer_service.moc"
