// A day at the gate through the real screens: entries printed on a CUPS raw queue, the tickets
// read back as a receipt printer would, their QR codes typed into the scan screen as a
// keyboard-wedge reader does, and the exits validated; once with the keyboard alone.
#include <stdlib.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app/app_root.h"
#include "app/home_screen.h"
#include "app/main_shell.h"
#include "cups_fixture.h"
#include "escpos_reader.h"
#include "plaque/vehicle_entry_screen.h"
#include "support/app_fixture.h"
#include "support/app_look.h"
#include "support/page_window.h"
#include "tickets/linux_printer.h"
#include "tickets/ticket_qr.h"
#include "tickets/ticket_scan_screen.h"
#include "ui/kpi_tile.h"
#include "ui/message_bar.h"
#include "ui/page_navigator.h"

using namespace tambelio;
using namespace tambelio::testing;
using namespace std::chrono_literals;

namespace {

// Upper bound in milliseconds for waits that go through CUPS. The QTRY macros poll and move on as
// soon as the condition holds, so the full 30 seconds is spent only when a job does not arrive.
constexpr int kArrivalMs = 30000;
const QString kQueue = QStringLiteral("Caisse_entree");

// One row of the entry table: what to press, then what the saved stay must hold. A null
// `helmetKey` presses no helmet button. A null `typed` leaves the plate field alone, while an
// empty string still looks the field up and types nothing. `plate` is the stored form, so
// "11ab2345" is expected back as "11 AB 2345".
struct Entry {
    VehicleType type;
    const char* helmetKey;
    const char* typed;
    QString plate;
    Money amount;
};

// The signed-in guard's shell over the real printer back-end.
struct GateFixture {
    // Declared first so that it is destroyed last: the window and shell below use its controller
    // and services.
    AppFixture app{std::make_unique<LinuxPrinterApi>()};
    std::unique_ptr<PageWindow> window;
    QPointer<MainShell> shell;

    // Order matters here: the guard must be signed in and the queue connected before the shell is
    // built over the controller, since the tests start from a working home screen.
    GateFixture() {
        app.installed();
        const Parking parking = *app.controller->activeParking();
        // The third argument is the price of one helmet. It is fixed at 50 so that the expected
        // amount of the two-helmet moto is known.
        app.controller->saveParking(parking.copyWith(parking.name, parking.prices, 50,
                                                     parking.allowEmptyPlate, parking.vehicles));
        const AppUser guard =
            app.addUser(QStringLiteral("Koffi"), QStringLiteral("5678"), UserRole::gardien);
        QVERIFY(app.auth->login(guard, QStringLiteral("5678")));
        // A short pause between print attempts keeps the refused-queue test quick.
        app.side->printer.setRetryPause(50ms);
        // Selecting a printer is a coroutine. waitFor runs an event loop until it finishes, so the
        // state read on the next line is the final one.
        QCoro::waitFor(app.side->printer.select({kQueue, QStringLiteral("printer:") + kQueue}));
        QCOMPARE(app.side->printer.state(), PrinterState::connected);
        shell = new MainShell(*app.controller);
        window = std::make_unique<PageWindow>(shell);
    }

    // The screens go first: a flow still waiting on a page resumes while the services live.
    ~GateFixture() {
        window.reset();
        settle();
    }

    // Deferred deletions are sent explicitly because processEvents() does not deliver them when no
    // event loop is running. Handling one round can post more events or deletions, hence three
    // rounds.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    QWidget* home() const { return shell->body(); }
    Page* top() const { return window->navigator->top(); }

    // Clicks the home tile of the vehicle type and waits for its entry screen. The tile's name is
    // built from the type's code in lower case, for example "vehicle-voiture". The home screen
    // must be the one shown.
    VehicleEntryScreen* openEntry(VehicleType type) {
        const QString key = QStringLiteral("vehicle-") + code(type).toLower();
        QTest::mouseClick(child(home(), key), Qt::LeftButton);
        VehicleEntryScreen* entry = nullptr;
        // The condition assigns `entry` each time it is polled. On a timeout QTRY_VERIFY does a
        // bare `return`, which would not compile in a function returning a pointer; the lambda
        // takes that return, and the caller gets null with the failure already recorded.
        [&] { QTRY_VERIFY((entry = qobject_cast<VehicleEntryScreen*>(top())) != nullptr); }();
        return entry;
    }

    // Reads a dashboard tile by object name. A missing tile gives -1, which cannot be mistaken for
    // a real count of zero.
    qint64 figure(const char* key) const {
        auto* tile = home()->findChild<KpiTile*>(QString::fromLatin1(key));
        return tile != nullptr ? tile->value() : -1;
    }
};

// The program from its sign-in screen, printing to the raw queue; nobody signed in.
struct DeskFixture {
    // Outlives the frame and root declared after it, which work on its controller.
    AppFixture app{std::make_unique<LinuxPrinterApi>()};
    AppFrame frame;
    QPointer<AppRoot> root;

    DeskFixture() {
        app.installed();
        app.addUser(QStringLiteral("Koffi"), QStringLiteral("5678"), UserRole::gardien);
        app.side->printer.setRetryPause(50ms);
        QCoro::waitFor(app.side->printer.select({kQueue, QStringLiteral("printer:") + kQueue}));
        QCOMPARE(app.side->printer.state(), PrinterState::connected);
        root = new AppRoot(*app.controller);
        frame.resize(560, 940);
        frame.setPage(root);
        frame.show();
        // Keyboard focus exists only in an active window. Without this wait
        // QApplication::focusWidget() could be null and the first key would have no target.
        QVERIFY(QTest::qWaitForWindowActive(&frame));
    }

    ~DeskFixture() {
        // The page is taken out while `app` still exists, and settle() then runs what that left
        // pending.
        frame.setPage(nullptr);
        GateFixture::settle();
    }

    // Looked up on each call because signing in changes the root's current page. It is null while
    // that page is not a navigator, so callers first wait for the shell.
    PageNavigator* navigator() const { return qobject_cast<PageNavigator*>(root->currentPage()); }
};

// Counts what a mouse or a finger sends, anywhere in the application.
struct PointerWatch : QObject {
    // Counts deliveries, not gestures: one click can pass the filter for the window and again for
    // the widget. Only a zero has an exact meaning.
    int events = 0;
    // A filter on the application object sees events before their receivers do, whichever widget
    // they are meant for.
    PointerWatch() { qApp->installEventFilter(this); }
    ~PointerWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
                ++events;
                break;
            default:
                break;
        }
        // The base class returns false, so a counted event still reaches its receiver and the
        // watch changes nothing in the run.
        return QObject::eventFilter(watched, event);
    }
};

// The placeholder makes a failed comparison readable when nothing has the focus, and tells that
// case from a focused widget without a name, which gives an empty string.
QString focusName() {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus->objectName() : QStringLiteral("<none>");
}

// A key pressed on the widget that has the keyboard, as a person's keyboard sends it.
void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus != nullptr);
    QTest::keyClick(focus, k, modifiers);
}

// Each character to the widget that has the keyboard when it is typed.
void type(const QString& text) {
    for (QChar c : text) {
        // Asked again for each character because typing can itself move the focus or replace the
        // page, as the last PIN digit does.
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus != nullptr);
        // keyClick takes a Latin-1 char. The PIN and plate are plain ASCII and the QR payloads
        // were built with fromLatin1, so no character is lost.
        QTest::keyClick(focus, c.toLatin1());
    }
}

// Tab until `name` has the keyboard, once round the window at most.
bool tabTo(const QString& name) {
    // Sends no Tab if the widget already has the focus. The cap of 40 ends the search when the
    // name cannot be reached, and the return value then tells the caller.
    for (int i = 0; i < 40 && focusName() != name; ++i) {
        key(Qt::Key_Tab);
    }
    return focusName() == name;
}

// Text of a named label, or a marker naming the missing one. QTRY_COMPARE can therefore poll
// before the label exists, and a timeout shows which label was absent.
QString label(QWidget* root, const char* key) {
    auto* l = root->findChild<QLabel*>(QString::fromLatin1(key));
    return l != nullptr ? l->text() : QStringLiteral("<no %1>").arg(QLatin1String(key));
}

}  // namespace

class TestGateDay : public QObject {
    Q_OBJECT

    CupsScheduler m_cups;
    // Plays the printer: the raw queue delivers to its port, and the jobs add up until they are
    // cleared.
    RawPrinterListener m_listener;

    // The QR payloads of the jobs that reached the printer, with the job's rows.
    QStringList payloads(const QList<QByteArray>& jobs) {
        // Job order is kept, so with one symbol per ticket `scanned[i]` belongs to the i-th entry.
        QStringList out;
        for (const QByteArray& job : jobs) {
            const EscPosReading reading = readEscPos(job);
            if (!reading.ok()) {
                qWarning() << "unreadable job:" << reading.error;
                // One unreadable job empties the whole result, so the caller's size check fails
                // instead of comparing a partial list.
                return {};
            }
            for (const EscPosJob& j : reading.jobs) {
                for (const EscPosQrSymbol& symbol : j.symbols) {
                    out << QString::fromLatin1(symbol.data);
                }
            }
        }
        return out;
    }

private slots:
    // The scheduler has to run before a queue can be added, and the listener must already have its
    // port, which the queue is given as its destination. start() and addRawQueue() return an error
    // text; empty means success.
    void initTestCase() {
        QVERIFY(applyAppLook());
        QVERIFY(m_cups.useInThisProcess());
        const QString started = m_cups.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QVERIFY(m_listener.listening());
        const QString added = m_cups.addRawQueue(kQueue, m_listener.port());
        QVERIFY2(added.isEmpty(), qPrintable(added));
    }

    // The listener is shared by the tests, and each of them checks an exact number of jobs, so
    // leftovers would break the next count.
    void init() { m_listener.clear(); }

    void everyVehicleInAndTwoOut() {
        GateFixture f;
        // The amounts add up to 200 + 300 + 200 + 50 = 750, the revenue expected on the home
        // screen. The last two rows have no plate: one passes through an empty plate field, the
        // other does not touch it.
        const std::vector<Entry> entries{
            {VehicleType::moto, "helmet-2", "11ab2345", QStringLiteral("11 AB 2345"), 200},
            {VehicleType::voiture, nullptr, "ab 123 cd", QStringLiteral("AB 123 CD"), 300},
            {VehicleType::tricycle, "helmet-0", "", QString(), 200},
            {VehicleType::velo, nullptr, nullptr, QString(), 50},
        };
        Money total = 0;
        for (const Entry& e : entries) {
            // Gives each stay its own, later entry time.
            f.app.clock.advance(1min);
            VehicleEntryScreen* entry = f.openEntry(e.type);
            if (e.helmetKey != nullptr) {
                QTest::mouseClick(child(entry, QString::fromLatin1(e.helmetKey)), Qt::LeftButton);
            }
            if (e.typed != nullptr) {
                QTest::keyClicks(child(entry, QStringLiteral("plate-field")), e.typed);
            }
            QTest::mouseClick(child(entry, QStringLiteral("save-print")), Qt::LeftButton);
            // Saving and printing go on after the click returns, so the saved stay is read only
            // once the client ticket is reported printed.
            QTRY_VERIFY_WITH_TIMEOUT(entry->clientPrinted(), kArrivalMs);
            QCOMPARE(entry->savedSession()->licensePlate, e.plate);
            QCOMPARE(entry->savedSession()->amount(), e.amount);
            total += e.amount;
            QTest::mouseClick(child(entry, QStringLiteral("finish-no-print")), Qt::LeftButton);
            // Depth 0 means the navigator is back on the home screen, where the next round looks
            // for its tile.
            QTRY_COMPARE(f.window->navigator->depth(), 0);
        }
        // The screen can report a ticket as printed before CUPS has handed the job to the
        // listener, so arrival needs a wait of its own.
        QTRY_COMPARE_WITH_TIMEOUT(m_listener.jobs().size(), 4, kArrivalMs);
        const QStringList scanned = payloads(m_listener.jobs());
        QCOMPARE(scanned.size(), 4);
        // In the payload the plate has no spaces: "11 AB 2345" becomes "11AB2345". Only the start
        // is compared; the rest of the code is left open.
        QVERIFY(scanned[0].startsWith(QStringLiteral("TMB1|PCA-000001-C|11AB2345|")));
        QCOMPARE(f.figure("kpi-entries"), 4);
        QCOMPARE(f.figure("kpi-inside"), 4);
        QCOMPARE(f.figure("kpi-revenue"), total);

        // The moto and the car leave, their client tickets read by the wedge reader.
        QTest::mouseClick(child(f.home(), QStringLiteral("open-scan")), Qt::LeftButton);
        TicketScanScreen* scan = nullptr;
        QTRY_VERIFY((scan = qobject_cast<TicketScanScreen*>(f.top())) != nullptr);
        auto* field = child<QLineEdit>(scan, QStringLiteral("scan-field"));
        for (int i = 0; i < 2; ++i) {
            // A reader types blindly into the focused field, so the field must be enabled and
            // focused again before the next code is sent.
            QTRY_VERIFY(field->isEnabled() && field->hasFocus());
            QTest::keyClicks(field, scanned[i]);
            QTest::keyClick(field, Qt::Key_Return);
            QTRY_COMPARE(label(scan, "result-title"), QStringLiteral("Au parking"));
            QTest::mouseClick(child(scan, QStringLiteral("scan-validate")), Qt::LeftButton);
            QTRY_COMPARE(label(scan, "result-title"), QStringLiteral("Sortie validée"));
            QTest::mouseClick(child(scan, QStringLiteral("scan-next")), Qt::LeftButton);
        }
        // The same ticket again: already used.
        QTRY_VERIFY(field->isEnabled() && field->hasFocus());
        QTest::keyClicks(field, scanned[0]);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(label(scan, "result-title"), QStringLiteral("Ticket déjà utilisé"));
        QVERIFY(scan->goBack());
        QTRY_COMPARE(f.window->navigator->depth(), 0);

        // Exits lower the number inside, 4 - 2 = 2, but not the day's count of entries.
        QTRY_COMPARE(f.figure("kpi-inside"), 2);
        QCOMPARE(f.figure("kpi-entries"), 4);
        ParkSessionStore& store = *f.app.controller->sessions();
        // The store is searched by the ticket base, without the "-C" that the client ticket's code
        // carries.
        const auto moto = store.findByTicket(QStringLiteral("PCA-000001"));
        QVERIFY(moto && moto->exitedAt);
        QCOMPARE(moto->exitedBy, std::optional<QString>(QStringLiteral("Koffi")));
        QCOMPARE(moto->helmetCount, 2);
        const std::vector<ParkingSession> inside = store.inside();
        QCOMPARE(inside.size(), std::size_t(2));
        QCOMPARE(inside[0].vehicleType, VehicleType::tricycle);
        QCOMPARE(inside[1].vehicleType, VehicleType::velo);
        QCOMPARE(qobject_cast<HomeScreen*>(f.home())->recent().size(), std::size_t(4));
    }

    void printerFailureRightAfterTheSave() {
        GateFixture f;
        // Done after the fixture has connected, so that selecting the printer succeeds and only
        // the print job is refused.
        QVERIFY(m_cups.reject(kQueue).isEmpty());
        VehicleEntryScreen* entry = f.openEntry(VehicleType::velo);
        QTest::mouseClick(child(entry, QStringLiteral("save-print")), Qt::LeftButton);
        // A stay can be saved while its print is still being tried. Waiting for the screen to stop
        // being busy as well means the outcome and its message are settled.
        QTRY_VERIFY_WITH_TIMEOUT(entry->savedSession() && !entry->isBusy(), kArrivalMs);
        QVERIFY(!entry->clientPrinted());
        MessageBar* bar = MessageBar::current(entry);
        QVERIFY(bar != nullptr);
        // The colon follows a no-break space, as French typography asks. The cause after it is not
        // compared.
        QVERIFY2(bar->text().startsWith(QStringLiteral("Ticket client non imprimé\u00A0: ")),
                 qPrintable(bar->text()));
        QCOMPARE(bar->kind(), MessageKind::failure);
        // The refused print did not undo the entry: the stay is in the store under its ticket
        // number.
        QVERIFY(f.app.controller->sessions()->findByTicket(QStringLiteral("PCA-000001")));
        QCOMPARE(label(entry, "client-status"), QStringLiteral("Ticket client non imprimé"));

        // The queue is back: the reprint goes through and the ticket is the stay's.
        QVERIFY(m_cups.removeQueue(kQueue).isEmpty());
        // The queue returns under the same name, so the printer selected in the fixture still
        // points to it.
        QVERIFY(m_cups.addRawQueue(kQueue, m_listener.port()).isEmpty());
        QTest::mouseClick(child(entry, QStringLiteral("reprint-client")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(entry->clientPrinted(), kArrivalMs);
        QCOMPARE(label(entry, "client-status"), QStringLiteral("Ticket client imprimé"));
        // Exactly one job shows that the refused attempt left nothing to be delivered later beside
        // the reprint.
        QTRY_COMPARE_WITH_TIMEOUT(m_listener.jobs().size(), 1, kArrivalMs);
        const QStringList printed = payloads(m_listener.jobs());
        QCOMPARE(printed.size(), 1);
        // A bicycle has no plate, so its place between the two bars is empty.
        QVERIFY(printed[0].startsWith(QStringLiteral("TMB1|PCA-000001-C||")));
    }

    // Sign in, record a car, scan its printed ticket and validate the exit with the keyboard
    // alone: every key goes to the widget that has the focus, and no pointer event is sent.
    void keyboardOnlyDay() {
        DeskFixture f;
        // Installed after the fixture, so events from setting up the window are not counted.
        PointerWatch pointer;

        // Sign in: the list starts on the first user; Tab to the guard, Enter, the PIN.
        QTRY_COMPARE(focusName(), QStringLiteral("user-Awa"));
        QVERIFY(tabTo(QStringLiteral("user-Koffi")));
        key(Qt::Key_Return);
        QTRY_COMPARE(focusName(), QStringLiteral("pin-pad"));
        type(QStringLiteral("5678"));
        // No Enter follows the PIN; the fourth digit is enough to sign in. Only the prefix of the
        // key is compared, because the rest varies with the user.
        QTRY_COMPARE(f.root->currentKey().left(6), QStringLiteral("shell-"));
        // key() needs a focused widget, and after a page change the focus may take a moment to
        // land.
        QTRY_VERIFY(QApplication::focusWidget() != nullptr);

        // The entry: the car's tile, the plate typed, Enter saves and prints the client ticket.
        QVERIFY(tabTo(QStringLiteral("vehicle-voiture")));
        key(Qt::Key_Return);
        QTRY_COMPARE(focusName(), QStringLiteral("plate-field"));
        auto* entry = qobject_cast<VehicleEntryScreen*>(f.navigator()->top());
        QVERIFY(entry != nullptr);
        type(QStringLiteral("ab 123 cd"));
        key(Qt::Key_Return);
        // Also waits for the screen to be idle, because the next step presses one of its buttons.
        QTRY_VERIFY_WITH_TIMEOUT(entry->clientPrinted() && !entry->isBusy(), kArrivalMs);
        QVERIFY(tabTo(QStringLiteral("finish-no-print")));
        key(Qt::Key_Return);
        QTRY_COMPARE(f.navigator()->depth(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_listener.jobs().size(), 1, kArrivalMs);
        const QStringList printed = payloads(m_listener.jobs());
        QCOMPARE(printed.size(), 1);
        QVERIFY(printed[0].startsWith(QStringLiteral("TMB1|PCA-000001-C|AB123CD|")));

        // The exit: the scan button, the ticket's code as the reader types it, the validation.
        QTRY_VERIFY(QApplication::focusWidget() != nullptr);
        QVERIFY(tabTo(QStringLiteral("open-scan")));
        key(Qt::Key_Return);
        QTRY_COMPARE(focusName(), QStringLiteral("scan-field"));
        auto* scan = qobject_cast<TicketScanScreen*>(f.navigator()->top());
        QVERIFY(scan != nullptr);
        type(printed[0]);
        key(Qt::Key_Return);
        QTRY_COMPARE(label(scan, "result-title"), QStringLiteral("Au parking"));
        QVERIFY(tabTo(QStringLiteral("scan-validate")));
        key(Qt::Key_Return);
        QTRY_COMPARE(label(scan, "result-title"), QStringLiteral("Sortie validée"));
        // Escape leaves the scan screen, where the other test calls goBack().
        key(Qt::Key_Escape);
        QTRY_COMPARE(f.navigator()->depth(), 0);

        const auto stay = f.app.controller->sessions()->findByTicket(QStringLiteral("PCA-000001"));
        QVERIFY(stay.has_value());
        QCOMPARE(stay->licensePlate, QStringLiteral("AB 123 CD"));
        QVERIFY(stay->exitedAt.has_value());
        QCOMPARE(stay->exitedBy, std::optional<QString>(QStringLiteral("Koffi")));
        QVERIFY(f.app.controller->sessions()->inside().empty());
        // Checked last so that it covers the whole path from sign-in to exit.
        QCOMPARE(pointer.events, 0);
    }
};

// Creates the QApplication and runs the private slots in order of declaration. The moc include
// after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestGateDay)
#include "test_gate_day.moc"
