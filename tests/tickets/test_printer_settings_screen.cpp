/*
 * Opens the printer settings screen in a real window, clicks it with the mouse and reads back its
 * labels, rows, status dot and message bar. The printer service behind it runs either on queues of
 * a CUPS scheduler, with a pseudo-terminal for serial cases, or on a scripted back-end whose calls
 * can be frozen to look at a state that would otherwise pass too fast. The tests create the
 * service before the window, so the window, which works on a reference to the printer, is
 * destroyed first. Results that need the event loop are polled with the QTRY macros; plain checks
 * straight after a click see the state before any pending work has gone on.
 */
#include <cups/cups.h>
#include <stdlib.h>

#include <QCoroSignal>
#include <QCoroTask>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "answering_terminal.h"
#include "app/app_frame.h"
#include "core/error_hooks.h"
#include "cups_fixture.h"
#include "escpos_reader.h"
#include "support/app_look.h"
#include "support/beside_message.h"
#include "support/scripted_printer_api.h"
#include "tickets/bluetooth_printer.h"
#include "tickets/linux_printer.h"
#include "tickets/printer_settings_screen.h"
#include "ui/elided_label.h"
#include "ui/message_bar.h"
#include "ui/page_navigator.h"
#include "ui/printer_status_dot.h"
#include "ui/tambelio_theme.h"

using namespace tambelio;
using namespace tambelio::testing;
using namespace std::chrono_literals;

namespace {

// An upper bound in milliseconds, not a delay: the QTRY macros return as soon as their condition
// holds. It serves waits on the scheduler or a port, while the waits on the scripted back-end keep
// Qt Test's default of five seconds.
constexpr int kArrivalMs = 30000;

const QString kEmptyHint = QStringLiteral(
    "Aucune imprimante. Installez l'imprimante thermique dans Windows (pilote POS-58 / POS-80 "
    "ou «\u00A0Generic / Text Only\u00A0»), ou appairez-la en Bluetooth dans Windows\u00A0: elle "
    "apparaît "
    "alors comme port COM. Puis actualisez.");
const QString kDisconnected = QStringLiteral("Déconnectée — reconnexion à la prochaine impression");
// The printer's name is part of the sentence, so this text fits only tests that select kPos58.
const QString kUnreachable = QStringLiteral(
    "Impossible de joindre «\u00A0POS-58\u00A0». Vérifiez qu'elle est allumée et à moins de 10 m.");
// The address, not the name, identifies a device here: rows are looked up by it and it is what the
// preferences store. A queue's address is "printer:" followed by the queue name, so this one
// matches a CUPS queue added as POS-58.
const BtDevice kPos58{QStringLiteral("POS-58"), QStringLiteral("printer:POS-58")};
const BtDevice kCom5{QStringLiteral("COM5 (Bluetooth)"), QStringLiteral("com:COM5")};

// A fixed clock handed to the service, so that nothing it derives from the time changes from one
// run to the next.
LocalDateTime testNow() {
    return LocalDateTime::fromParts(2025, 3, 14, 8, 5);
}

// Lets a test hold a back-end call until it says so.
class Gate : public QObject {
    Q_OBJECT
public:
    // Names of the calls now blocked. Being a set, it needs one release however often the same
    // name was held.
    QSet<QString> held;
    void hold(const QString& call) { held.insert(call); }
    // The name must go before the signal is emitted: a waiter resumed by the signal looks at the
    // set again, and if it still found its name there it would go back to waiting for a signal
    // that has already passed.
    void release(const QString& call) {
        held.remove(call);
        emit released();
    }
signals:
    // Carries no name, so it wakes the waiters of all calls; each then checks whether its own call
    // is still held.
    void released();
};

// The scripted back-end whose "devices", "connect" and "write" calls can be held at a gate.
struct GatedPrinterApi : ScriptedPrinterApi {
    Gate gate;

    // Returns without waiting when the call is not held. The loop, rather than a single test,
    // matters because releasing "write" also wakes a waiter on "connect", which must then wait
    // again. The name is taken by value, since the coroutine can outlive the caller's temporary.
    QCoro::Task<void> pass(QString call) {
        while (gate.held.contains(call)) {
            co_await qCoro(&gate, &Gate::released);
        }
    }
    // The gate comes before the scripted call, so while "devices" is held the base class has not
    // been asked at all, and a test can still change the script until it releases.
    QCoro::Task<std::vector<BtDevice>> pairedDevices() override {
        auto wait = pass(QStringLiteral("devices"));
        co_await std::move(wait);
        auto task = ScriptedPrinterApi::pairedDevices();
        std::vector<BtDevice> devices = co_await std::move(task);
        co_return devices;
    }
    // The address is a by-value parameter so that it lives in the coroutine frame during the wait;
    // it is moved on to the base class after the gate opens.
    QCoro::Task<bool> connect(QString address) override {
        auto wait = pass(QStringLiteral("connect"));
        co_await std::move(wait);
        auto task = ScriptedPrinterApi::connect(std::move(address));
        const bool open = co_await std::move(task);
        co_return open;
    }
    // A held write has not reached the script yet: no scripted answer is used up until the
    // release.
    QCoro::Task<bool> write(QByteArray bytes) override {
        auto wait = pass(QStringLiteral("write"));
        co_await std::move(wait);
        auto task = ScriptedPrinterApi::write(std::move(bytes));
        const bool accepted = co_await std::move(task);
        co_return accepted;
    }
};

// The printer service with its preferences in a temporary file.
struct Service {
    // The order of these members matters. The directory must exist before the settings take their
    // path from it, and destruction runs backwards: first the printer, which was given the
    // settings, then the settings, which may still write their file, then the directory.
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    // Not owned: it points into the back-end held by the printer, and stays null when the service
    // runs on CUPS.
    GatedPrinterApi* scripted = nullptr;
    std::unique_ptr<BluetoothThermalPrinter> printer;

    // On the scripted back-end.
    Service() {
        auto api = std::make_unique<GatedPrinterApi>();
        // The raw pointer has to be taken before the move, after which `api` is empty.
        scripted = api.get();
        init(std::move(api));
    }
    // On CUPS queues only (no serial port under `emptyDir`).
    explicit Service(const QString& emptyDir) {
        LinuxPrinterOptions options;
        // Both roots point to the same empty directory, which keeps the serial ports of the host
        // machine out of the device list. A port can still be reached through an address stored in
        // the preferences, as the serial rows of cardShowsWhatThePrinterReports do.
        options.deviceDir = emptyDir;
        options.sysfsRoot = emptyDir;
        init(std::make_unique<LinuxPrinterApi>(options));
    }

    // Shared by both constructors, so the two kinds of service differ in the back-end alone. The
    // pause between attempts is cut to 10 ms to keep the tests with failing connections short.
    void init(std::unique_ptr<BluetoothPrinterApi> api) {
        printer = std::make_unique<BluetoothThermalPrinter>(std::move(api), settings, testNow);
        printer->setRetryPause(10ms);
    }

    // Reads the preference itself instead of asking the printer, so a test checks what would be
    // found at the next start. A missing key gives an empty string, which compares equal to
    // QString().
    QString storedAddress() const {
        return settings.value(QStringLiteral("tambelio.printer.address")).toString();
    }
};

// True when some pixel of the widget, as drawn now, has this colour (give or take rounding).
bool drawsColour(QWidget* widget, const QColor& colour) {
    // Renders the widget into an image and stops at the first match. One matching pixel is enough
    // because the edges of drawn text are blended with the background and only the inside of a
    // stroke has the full colour.
    const QImage image = widget->grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The tolerance applies to each channel separately: for a red of 200, values from 197
            // to 203 pass, and green and blue must pass as well. Alpha is ignored.
            if (std::abs(pixel.red() - colour.red()) <= 3 &&
                std::abs(pixel.green() - colour.green()) <= 3 &&
                std::abs(pixel.blue() - colour.blue()) <= 3) {
                return true;
            }
        }
    }
    return false;
}

// Turns the task of a push into one without a result, for detach(). The task is moved into the
// parameter, so it stays alive in the coroutine frame until the page's result arrives.
QCoro::Task<void> awaitClosing(QCoro::Task<QVariant> task) {
    const QVariant result = co_await std::move(task);
    Q_UNUSED(result);
}

// The screen pushed on a navigator in a 560 × 940 window, as the home screen opens it.
struct Window {
    AppFrame frame;
    PageNavigator* navigator = new PageNavigator(new QWidget);
    // A QPointer, because the screen can be deleted while the window lives on: it then turns null
    // by itself. The helpers below dereference it unchecked, so they must not be called after the
    // screen is gone.
    QPointer<PrinterSettingsScreen> screen;

    Window(BluetoothThermalPrinter& printer, const QString& parking = QStringLiteral("Gare")) {
        frame.resize(560, 940);
        frame.setPage(navigator);
        frame.show();
        screen = new PrinterSettingsScreen(printer, parking);
        // Detached because the result of the page comes when it closes, and the constructor cannot
        // wait for that.
        detach(awaitClosing(navigator->push(screen)));
    }

    // Searches the whole tree under the screen by object name and type. The result is null when no
    // such widget exists or when it is not a T, so callers that dereference it need a key that is
    // present.
    template <typename T = QWidget>
    T* find(const QString& key) const {
        return screen->findChild<T*>(key);
    }
    // Null as long as the device is not listed. Tests rely on this both to wait for a scan to
    // deliver a row and to check that a row has gone.
    QWidget* row(const BtDevice& device) const {
        return find(QStringLiteral("device-") + device.address);
    }
    QString text(const QString& key) const { return find<QLabel>(key)->text(); }
    QString subtitle() const { return text(QStringLiteral("printer-active-subtitle")); }
    QString name() const { return text(QStringLiteral("printer-active-name")); }
    // isVisible() also depends on the parents, so this is true only once the window itself is
    // shown; a hidden section makes its children count as hidden too.
    bool shown(const QString& key) const { return find(key)->isVisible(); }
    // The search starts from the row, not from the screen, since the rows use the same object
    // names for their parts.
    bool checked(const BtDevice& device) const {
        return row(device)->findChild<QWidget*>(QStringLiteral("device-check"))->isVisible();
    }
    bool spinning(const BtDevice& device) const {
        return row(device)->findChild<QWidget*>(QStringLiteral("device-spinner"))->isVisible();
    }
    void click(const QString& key) const { QTest::mouseClick(find(key), Qt::LeftButton); }
    void click(const BtDevice& device) const {
        QTest::mouseClick(row(device), Qt::LeftButton, {}, row(device)->rect().center());
    }
    // An empty string stands for "no message bar", which lets a data row expect the absence of a
    // message with "".
    QString message() const {
        MessageBar* bar = MessageBar::current(screen);
        return bar != nullptr ? bar->text() : QString();
    }
};

}  // namespace

// One scheduler is started for the whole run, while queues belong to a single test. Tests on the
// scripted back-end do not use the scheduler.
class TestPrinterSettingsScreen : public CupsTestCase {
    Q_OBJECT

private slots:
    // When a check fails here, Qt Test runs none of the test functions.
    void initTestCase() {
        QVERIFY(applyAppLook());
        QVERIFY(startCups());
    }

    // Qt Test calls this after each test function and each data row, even after a failure, so that
    // the next one can add its own POS-58 without meeting the old queue.
    void cleanup() { removeAddedQueues(); }

    void cleanupTestCase() { m_cups.stop(); }

    void withoutTicketPrinterShowsTheHint_data() {
        QTest::addColumn<QStringList>("queues");
        // With an empty list the loop that adds queues does nothing, so the scheduler has none.
        // The second row has a queue, yet expects the same hint: a PDF printer must not be offered
        // for tickets.
        QTest::newRow("no printer at all") << QStringList{};
        QTest::newRow("only a PDF printer") << QStringList{QStringLiteral("PDF")};
    }

    void withoutTicketPrinterShowsTheHint() {
        QFETCH(QStringList, queues);
        REQUIRE_CUPS();
        for (const QString& queue : queues) {
            const QString error = addQueue(queue);
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
        // The queues have to be in place by now, because the screen starts its scan when it opens.
        Service service(m_noDevices.path());
        Window w(*service.printer);
        QVERIFY(QTest::qWaitForWindowExposed(&w.frame));
        QVERIFY(w.find(QStringLiteral("back"))->isVisible());

        // devices() has no value until a scan has succeeded, which is different from an empty
        // list. The hint appears only with the latter, so the checks must wait for it.
        QTRY_VERIFY_WITH_TIMEOUT(w.screen->devices().has_value(), kArrivalMs);
        QVERIFY(w.shown(QStringLiteral("printer-empty")));
        QCOMPARE(w.text(QStringLiteral("printer-empty")), kEmptyHint);
        QVERIFY(!w.shown(QStringLiteral("printer-devices")));
        QVERIFY(!w.shown(QStringLiteral("printer-error")));
        // Nothing chosen yet.
        QCOMPARE(w.name(), QStringLiteral("Aucune imprimante"));
        QCOMPARE(w.subtitle(), QStringLiteral("Choisissez-en une ci-dessous"));
        QVERIFY(!w.shown(QStringLiteral("printer-forget")));
        QVERIFY(!w.find(QStringLiteral("printer-test"))->isEnabled());
    }

    // A receipt printer on a CUPS raw queue, chosen, switched to 80 mm and tested: the ticket
    // that reaches the printer is read back.
    void chosenPrinterPrintsTheTestTicket() {
        REQUIRE_CUPS();
        const QString error = addQueue(QStringLiteral("POS-58"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        Service service(m_noDevices.path());
        Window w(*service.printer, QStringLiteral("Parking Gare"));
        QVERIFY(QTest::qWaitForWindowExposed(&w.frame));
        QTRY_VERIFY_WITH_TIMEOUT(w.row(kPos58) != nullptr, kArrivalMs);
        QCOMPARE(w.row(kPos58)->findChild<QLabel*>(QStringLiteral("device-name"))->text(),
                 QStringLiteral("POS-58"));
        QCOMPARE(w.row(kPos58)->findChild<QLabel*>(QStringLiteral("device-address"))->text(),
                 QStringLiteral("printer:POS-58"));
        QVERIFY(!w.checked(kPos58));

        w.click(kPos58);
        QTRY_COMPARE_WITH_TIMEOUT(w.subtitle(), QStringLiteral("Connectée"), kArrivalMs);
        // The subtitle shows the service's state, while selecting() tells whether the screen still
        // waits for its own request. Both must be settled before the spinner and the check mark
        // are looked at.
        QTRY_VERIFY(!w.screen->selecting());
        QCOMPARE(w.name(), QStringLiteral("POS-58"));
        QVERIFY(w.checked(kPos58));
        QVERIFY(!w.spinning(kPos58));
        QCOMPARE(w.find<PrinterStatusDot>(QStringLiteral("printer-active-dot"))->state(),
                 PrinterState::connected);
        QCOMPARE(service.storedAddress(), kPos58.address);
        QVERIFY(w.find(QStringLiteral("printer-test"))->isEnabled());

        QVERIFY(w.find<QPushButton>(QStringLiteral("paper-58"))->isChecked());
        w.click(QStringLiteral("paper-80"));
        // No wait is needed: the simulated click is delivered before mouseClick returns, and the
        // new width must already be in the service.
        QCOMPARE(service.printer->paper(), PaperWidth::mm80);
        QVERIFY(w.find<QPushButton>(QStringLiteral("paper-80"))->isChecked());
        QVERIFY(!w.find<QPushButton>(QStringLiteral("paper-58"))->isChecked());

        w.click(QStringLiteral("printer-test"));
        QTRY_COMPARE_WITH_TIMEOUT(w.message(), QStringLiteral("Ticket de test envoyé"), kArrivalMs);
        QCOMPARE(MessageBar::current(w.screen)->kind(), MessageKind::success);
        // Gives the description of an overlap between the message bar and the test button, empty
        // when there is none. As a lambda it is evaluated afresh at each retry and once more for
        // the failure text.
        const auto covered = [&] {
            return testing::coveredBy(MessageBar::current(w.screen),
                                      w.find<QPushButton>(QStringLiteral("printer-test")));
        };
        QTRY_VERIFY2(covered().isEmpty(), qPrintable(covered()));
        // The message says that the ticket was sent; the job still has to pass through the
        // scheduler, so its arrival at the listener is awaited separately.
        QTRY_COMPARE_WITH_TIMEOUT(m_listener.jobs().size(), 1, kArrivalMs);
        const EscPosReading reading = readEscPos(m_listener.jobs().front());
        QVERIFY2(reading.ok(), qPrintable(reading.error));
        const EscPosJob& job = reading.jobs.front();
        // Searches all rows, since the position of the parking name does not matter here, and
        // ignores case because the name was given as "Parking Gare".
        QVERIFY(std::any_of(job.rows.begin(), job.rows.end(), [](const EscPosRow& row) {
            return row.text.contains(QStringLiteral("PARKING GARE"), Qt::CaseInsensitive);
        }));
        // The last row before the symbol names the width, which proves that the click on paper-80
        // reached the printed ticket and not just the buttons.
        QCOMPARE(job.rowsBeforeSymbol().back().text, QStringLiteral("TEST 80 mm OK"));
        QCOMPARE(job.rowsAfterSymbol().back().text, QStringLiteral("IMPRIMANTE PRETE"));
        QCOMPARE(w.subtitle(), QStringLiteral("Connectée"));
        QVERIFY(w.find(QStringLiteral("printer-test"))->isEnabled());
        QVERIFY(!w.shown(QStringLiteral("printer-error")));
    }

    void vanishedPrinterStaysChosenDisconnected() {
        REQUIRE_CUPS();
        const QString error = addQueue(QStringLiteral("POS-58"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        Service service(m_noDevices.path());
        Window w(*service.printer);
        QVERIFY(QTest::qWaitForWindowExposed(&w.frame));
        QTRY_VERIFY_WITH_TIMEOUT(w.row(kPos58) != nullptr, kArrivalMs);
        // Removed after the scan has listed it: the row stays on screen, but the queue behind it
        // no longer exists when it is clicked.
        QCOMPARE(m_cups.removeQueue(QStringLiteral("POS-58")), QString());

        // The event loop does not run between this click and the checks on the spinner, so the
        // selection cannot have ended in the meantime.
        w.click(kPos58);
        // The service is now looking for the queue: the row turns, no row reacts.
        QCOMPARE(w.screen->selecting().value_or(QString()), kPos58.address);
        QVERIFY(w.spinning(kPos58));
        QVERIFY(!w.row(kPos58)->isEnabled());

        QTRY_VERIFY_WITH_TIMEOUT(!w.screen->selecting(), kArrivalMs);
        QVERIFY(w.shown(QStringLiteral("printer-error")));
        QCOMPARE(w.text(QStringLiteral("printer-error")), kUnreachable);
        QCOMPARE(w.name(), QStringLiteral("POS-58"));
        QCOMPARE(w.subtitle(), kDisconnected);
        QVERIFY(!w.spinning(kPos58));
        // A failed connection does not undo the choice: the row stays checked and the address is
        // stored, so that a later print can try again.
        QVERIFY(w.checked(kPos58));
        QVERIFY(w.row(kPos58)->isEnabled());
        QCOMPARE(service.storedAddress(), kPos58.address);

        // A refresh clears the error and now finds nothing.
        w.click(QStringLiteral("printer-refresh"));
        // Checked without a wait, as the error must go when the refresh starts, not when its
        // result arrives.
        QVERIFY(!w.shown(QStringLiteral("printer-error")));
        QTRY_VERIFY_WITH_TIMEOUT(w.shown(QStringLiteral("printer-empty")), kArrivalMs);
        QVERIFY(w.row(kPos58) == nullptr);
        QCOMPARE(w.name(), QStringLiteral("POS-58"));
    }

    void forgetReturnsToNoPrinter() {
        Service service;
        // Two devices, to show that the check mark appears on the chosen row and not on the other.
        service.scripted->devices = {kPos58, kCom5};
        // Set to 80 mm before the screen opens, because paper-58 is the initial choice and would
        // not show whether forgetting the printer resets the width.
        service.printer->setPaper(PaperWidth::mm80);
        Window w(*service.printer);
        QVERIFY(QTest::qWaitForWindowExposed(&w.frame));
        QTRY_VERIFY(w.row(kCom5) != nullptr);
        w.click(kCom5);
        QTRY_COMPARE(w.subtitle(), QStringLiteral("Connectée"));
        QVERIFY(w.checked(kCom5));
        QVERIFY(!w.checked(kPos58));
        QVERIFY(w.shown(QStringLiteral("printer-forget")));

        w.click(QStringLiteral("printer-forget"));
        QTRY_COMPARE(w.name(), QStringLiteral("Aucune imprimante"));
        QCOMPARE(w.subtitle(), QStringLiteral("Choisissez-en une ci-dessous"));
        QVERIFY(!w.checked(kCom5));
        QVERIFY(!w.checked(kPos58));
        QVERIFY(!w.find(QStringLiteral("printer-test"))->isEnabled());
        QVERIFY(!w.shown(QStringLiteral("printer-forget")));
        QCOMPARE(w.find<PrinterStatusDot>(QStringLiteral("printer-active-dot"))->state(),
                 PrinterState::notConfigured);
        QCOMPARE(service.storedAddress(), QString());
        // The paper width stays.
        QVERIFY(w.find<QPushButton>(QStringLiteral("paper-80"))->isChecked());
    }

    // A test print after a failed selection: "Impression…" while it runs, then the state the
    // service ends in; a success keeps the earlier error, a failure replaces it.
    void testPrintShowsPrintingThenItsOutcome_data() {
        // The scripted answers to successive writes. An empty list scripts no refusal.
        QTest::addColumn<QList<bool>>("writes");
        QTest::addColumn<bool>("vanishes");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("message");
        QTest::newRow("printed") << QList<bool>{} << false << "Connectée" << kUnreachable
                                 << "Ticket de test envoyé";
        // Two refusals, so that a second attempt fails as well. The connection itself stays open,
        // hence "Connectée" next to the error about the interrupted print.
        QTest::newRow("refused twice")
            << QList<bool>{false, false} << false << "Connectée"
            << "Impression interrompue. Vérifiez le papier et la batterie."
            << "";
        // One refusal is enough here: the connection is lost right after it and cannot be opened
        // again, so the outcome is the unreachable error instead of the interrupted print.
        QTest::newRow("printer gone during the job")
            << QList<bool>{false} << true << kDisconnected << kUnreachable << "";
    }

    void testPrintShowsPrintingThenItsOutcome() {
        QFETCH(QList<bool>, writes);
        QFETCH(bool, vanishes);
        QFETCH(QString, subtitle);
        QFETCH(QString, error);
        QFETCH(QString, message);
        Service service;
        GatedPrinterApi& api = *service.scripted;
        api.devices = {kPos58};
        // Refuses the first attempt and the retry, which makes the selection fail. Nothing refuses
        // the connection that the test print opens later.
        api.connects = {false, false};
        Window w(*service.printer);
        QVERIFY(QTest::qWaitForWindowExposed(&w.frame));
        QTRY_VERIFY(w.row(kPos58) != nullptr);
        w.click(kPos58);
        QTRY_COMPARE(w.text(QStringLiteral("printer-error")), kUnreachable);
        QCOMPARE(w.subtitle(), kDisconnected);

        api.writes.assign(writes.begin(), writes.end());
        if (vanishes) {
            // Runs once the script has handled a write: it closes the connection and refills the
            // refusals, since the selection has used up the earlier ones. Capturing `api` by
            // reference is sound because the service that holds it outlives the callback.
            api.afterWrite = [&api](int) {
                api.open = false;
                api.connects = {false, false};
            };
        }
        // Without the hold, the print could be over before the spinner and the disabled buttons
        // are checked.
        api.gate.hold(QStringLiteral("write"));
        w.click(QStringLiteral("printer-test"));
        QTRY_COMPARE(w.subtitle(), QStringLiteral("Impression…"));
        QVERIFY(w.screen->isTesting());
        QVERIFY(w.shown(QStringLiteral("printer-test-spinner")));
        QVERIFY(!w.shown(QStringLiteral("printer-test-icon")));
        QVERIFY(!w.find(QStringLiteral("printer-test"))->isEnabled());
        QVERIFY(!w.find(QStringLiteral("printer-forget"))->isEnabled());
        // A test print does not clear the error of the selection.
        QCOMPARE(w.text(QStringLiteral("printer-error")), kUnreachable);

        api.gate.release(QStringLiteral("write"));
        // The end of the test is the one thing waited for; subtitle, error, message and buttons
        // must all be right at that moment.
        QTRY_VERIFY(!w.screen->isTesting());
        QCOMPARE(w.subtitle(), subtitle);
        QCOMPARE(w.text(QStringLiteral("printer-error")), error);
        QVERIFY(w.shown(QStringLiteral("printer-error")));
        // Failures go to the error label, so their rows expect an empty message here.
        QCOMPARE(w.message(), message);
        QVERIFY(!w.shown(QStringLiteral("printer-test-spinner")));
        QVERIFY(w.shown(QStringLiteral("printer-test-icon")));
        QVERIFY(w.find(QStringLiteral("printer-test"))->isEnabled());
        QVERIFY(w.find(QStringLiteral("printer-forget"))->isEnabled());
    }

    void scanShowsItsProgressThenTheList() {
        Service service;
        GatedPrinterApi& api = *service.scripted;
        api.devices = {kPos58, {QString(), QStringLiteral("com:/dev/ttyUSB0")}};
        // Must come before the window is built, as opening the screen already starts the scan.
        api.gate.hold(QStringLiteral("devices"));
        Window w(*service.printer);
        QVERIFY(QTest::qWaitForWindowExposed(&w.frame));
        QVERIFY(w.screen->isScanning());
        QVERIFY(w.shown(QStringLiteral("printer-scan-spinner")));
        QVERIFY(!w.find(QStringLiteral("printer-refresh"))->isEnabled());
        // Before the first list: neither the hint nor the list.
        QVERIFY(!w.shown(QStringLiteral("printer-empty")));
        QVERIFY(!w.shown(QStringLiteral("printer-devices")));

        api.gate.release(QStringLiteral("devices"));
        QTRY_VERIFY(!w.screen->isScanning());
        QVERIFY(!w.shown(QStringLiteral("printer-scan-spinner")));
        QVERIFY(w.find(QStringLiteral("printer-refresh"))->isEnabled());
        QCOMPARE(w.find<QToolButton>(QStringLiteral("printer-refresh"))->toolTip(),
                 QStringLiteral("Actualiser"));
        QVERIFY(w.shown(QStringLiteral("printer-devices")));
        // Lookup uses the address alone, so the empty name does not matter to row(); the label
        // must show a substitute for it.
        const BtDevice unnamed{QString(), QStringLiteral("com:/dev/ttyUSB0")};
        QCOMPARE(w.row(unnamed)->findChild<QLabel*>(QStringLiteral("device-name"))->text(),
                 QStringLiteral("Sans nom"));
        // Rows in the service's order.
        QVERIFY(w.row(kPos58)->y() < w.row(unnamed)->y());
    }

    void refusedScanShowsTheError() {
        Service service;
        service.scripted->devices = {kPos58};
        // A single refusal: the scan at opening uses it up, and the refresh further down gets
        // through.
        service.scripted->permissions = {false};
        Window w(*service.printer);
        QVERIFY(QTest::qWaitForWindowExposed(&w.frame));
        QTRY_VERIFY(!w.screen->isScanning());
        QVERIFY(w.shown(QStringLiteral("printer-error")));
        QCOMPARE(w.text(QStringLiteral("printer-error")),
                 QStringLiteral("Autorisation Bluetooth refusée. Autorisez «\u00A0Appareils à "
                                "proximité\u00A0» pour TAMBELIO."));
        // A refused scan leaves devices() without a value, not with an empty list, so the screen
        // does not claim that there are no printers.
        QVERIFY(!w.screen->devices());
        QVERIFY(!w.shown(QStringLiteral("printer-devices")));

        w.click(QStringLiteral("printer-refresh"));
        QTRY_VERIFY(w.row(kPos58) != nullptr);
        QVERIFY(!w.shown(QStringLiteral("printer-error")));
    }

    // The selection goes on in the service after the screen is left.
    void leavingDuringASelection() {
        Service service;
        GatedPrinterApi& api = *service.scripted;
        api.devices = {kPos58};
        Window w(*service.printer);
        QVERIFY(QTest::qWaitForWindowExposed(&w.frame));
        QTRY_VERIFY(w.row(kPos58) != nullptr);
        // Held after the list has arrived, so that the click is caught while connecting and the
        // screen can be left in the middle of it.
        api.gate.hold(QStringLiteral("connect"));
        w.click(kPos58);
        QCOMPARE(w.subtitle(), QStringLiteral("Connexion…"));

        QVERIFY(w.screen->goBack());
        // The screen is deleted some time after goBack() returns, and the QPointer turning null
        // marks that moment. From here on only the service is questioned.
        QTRY_VERIFY(w.screen.isNull());
        api.gate.release(QStringLiteral("connect"));
        QTRY_COMPARE(service.printer->state(), PrinterState::connected);
        QCOMPARE(service.storedAddress(), kPos58.address);
    }

    // The printer is ready when the app starts; by the time its settings open it has a fault,
    // which the card shows instead of "Connectée". Real parts: a pseudo-terminal that answers
    // (or not) the status request, and queues of the private scheduler.
    void cardShowsWhatThePrinterReports_data() {
        QTest::addColumn<bool>("serial");
        // The terminal's reply to request 2, while paperSensor is its reply to request 4. The
        // ready printer answers 0x12 to both, so the paper row changes only the second reply
        // (0x72) and the cover row only the first (0x16). Queue rows leave both at 0, where they
        // are not read.
        QTest::addColumn<int>("offlineCause");  // -1: the port stays silent
        QTest::addColumn<int>("paperSensor");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<QStringList>("reasons");
        QTest::addColumn<QString>("expected");
        QTest::newRow("serial, paper end")
            << true << 0x12 << 0x72 << false << QStringList() << QStringLiteral("Plus de papier");
        QTest::newRow("serial, cover open")
            << true << 0x16 << 0x12 << false << QStringList() << QStringLiteral("Capot ouvert");
        QTest::newRow("serial, nothing attached") << true << -1 << -1 << false << QStringList()
                                                  << QStringLiteral("L'imprimante ne répond pas");
        QTest::newRow("queue stopped")
            << false << 0 << 0 << true << QStringList() << QStringLiteral("Imprimante arrêtée");
        QTest::newRow("queue out of paper")
            << false << 0 << 0 << false << QStringList{QStringLiteral("media-empty-error")}
            << QStringLiteral("Plus de papier");
        QTest::newRow("queue offline")
            << false << 0 << 0 << false << QStringList{QStringLiteral("offline-report")}
            << QStringLiteral("Imprimante hors ligne");
    }

    // Works in three steps: the stored printer is connected while healthy, then the fault is
    // brought about, then the screen opens. The card can therefore not rely on what the service
    // learnt when it connected.
    void cardShowsWhatThePrinterReports() {
        QFETCH(bool, serial);
        QFETCH(int, offlineCause);
        QFETCH(int, paperSensor);
        QFETCH(bool, stop);
        QFETCH(QStringList, reasons);
        QFETCH(QString, expected);
        REQUIRE_CUPS();
        AnsweringTerminal port;
        QVERIFY2(port.ok(), "no pseudo-terminal");
        // The healthy replies must be set before load(), which leads to the connection and its
        // status check.
        port.answer(2, '\x12');
        port.answer(4, '\x12');
        const QString queue = QStringLiteral("POS-58");
        if (!serial) {
            const QString error = addQueue(queue);
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
        Service service(m_noDevices.path());
        // Written before load() so that the service finds a printer as if it had been chosen in an
        // earlier run; no row has to be clicked.
        service.settings.setValue(QStringLiteral("tambelio.printer.address"),
                                  serial ? port.address() : QStringLiteral("printer:") + queue);
        service.settings.setValue(QStringLiteral("tambelio.printer.name"), queue);
        QCoro::waitFor(service.printer->load());
        QTRY_COMPARE_WITH_TIMEOUT(service.printer->state(), PrinterState::connected, kArrivalMs);
        // The check after connecting found it ready.
        QTRY_VERIFY(port.received().size() >= 6 || !serial);
        // A fixed wait, because "no fault" is already true before any reply has been handled: a
        // polling check would pass at once and prove nothing.
        QTest::qWait(100);
        QCOMPARE(service.printer->fault(), std::nullopt);

        if (serial) {
            // Clears the healthy replies first. With an offlineCause of -1 nothing is set
            // afterwards and the terminal stays silent, which is the "nothing attached" case.
            port.answerNothing();
            if (offlineCause >= 0) {
                port.answer(2, static_cast<char>(offlineCause));
                port.answer(4, static_cast<char>(paperSensor));
            }
        } else {
            if (stop) {
                const QString paused = m_cups.pause(queue);
                QVERIFY2(paused.isEmpty(), qPrintable(paused));
            }
            if (!reasons.isEmpty()) {
                const QString set = m_cups.setStateReasons(queue, reasons);
                QVERIFY2(set.isEmpty(), qPrintable(set));
            }
        }
        Window w(*service.printer);
        QVERIFY(QTest::qWaitForWindowExposed(&w.frame));

        QTRY_COMPARE_WITH_TIMEOUT(w.subtitle(), expected, kArrivalMs);
        QCOMPARE(w.name(), QStringLiteral("POS-58"));
        auto* dot = w.find<PrinterStatusDot>(QStringLiteral("printer-active-dot"));
        // The fault is kept apart from the state: the printer still counts as connected, and text,
        // tooltip and colour come from the fault.
        QCOMPARE(dot->state(), PrinterState::connected);
        QVERIFY(dot->fault().has_value());
        QCOMPARE(label(*dot->fault()), expected);
        QCOMPARE(dot->toolTip(), expected);
        QCOMPARE(PrinterStatusDot::colorFor(dot->state(), dot->fault()),
                 QColor::fromRgb(colors::kDanger));
        // Drawn in the danger text colour.
        QTest::qWait(50);
        // The subtitle uses kDangerText, a different constant from the kDanger of the dot, so the
        // drawn pixels are compared with that one.
        QVERIFY(drawsColour(w.find(QStringLiteral("printer-active-subtitle")),
                            QColor::fromRgb(colors::kDangerText)));
    }

    // A back-end that answers at once: the fault is known before the screen is first drawn,
    // and must survive the style's first polish.
    void faultKnownAtOpeningIsShownInRed() {
        Service service;
        service.settings.setValue(QStringLiteral("tambelio.printer.address"), kPos58.address);
        service.settings.setValue(QStringLiteral("tambelio.printer.name"), kPos58.name);
        QCoro::waitFor(service.printer->load());
        QTRY_COMPARE(service.printer->state(), PrinterState::connected);
        // Scripted only after the connection, so that the fault is left for the check made when
        // the screen opens.
        service.scripted->statuses = {PrinterStatus::faulty(PrinterFault::coverOpen, true)};

        Window w(*service.printer);
        QVERIFY(QTest::qWaitForWindowExposed(&w.frame));

        QTRY_COMPARE(w.subtitle(), QStringLiteral("Capot ouvert"));
        // Leaves time for the styled label to be repainted; the text can be right before its
        // colour is.
        QTest::qWait(50);
        QVERIFY(drawsColour(w.find(QStringLiteral("printer-active-subtitle")),
                            QColor::fromRgb(colors::kDangerText)));
        // One check after connecting and one on opening the screen. A higher count would mean that
        // the screen asks more often than needed.
        QCOMPARE(service.scripted->calls.count(QStringLiteral("status")), 2);
    }
};

// Provides a main() with an application object, which the widgets need. The .moc include after it
// is required because classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(TestPrinterSettingsScreen)
#include "test_printer_settings_screen.moc"
