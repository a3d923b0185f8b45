// The screens by keyboard alone: Tab meets every action of a page in reading order, Enter and
// Space press the focused one, and the ring shows where the keys go.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>
#include <algorithm>
#include <functional>

#include "app/app_frame.h"
#include "app/app_root.h"
#include "app/bottom_nav_bar.h"
#include "app/login_screen.h"
#include "app/main_shell.h"
#include "app/session_sheet.h"
#include "app/setup_wizard.h"
#include "app/shift_summary.h"
#include "core/park_session_store.h"
#include "support/app_fixture.h"
#include "support/app_look.h"
#include "tickets/desktop_scan_input.h"
#include "tickets/ticket_qr.h"
#include "tickets/ticket_scan_screen.h"
#include "ui/focus_ring.h"
#include "ui/overlay_dialog.h"
#include "ui/page.h"
#include "ui/page_navigator.h"
#include "ui/pin_pad.h"

using namespace tambelio;
using namespace tambelio::testing;
using namespace std::chrono_literals;

namespace {

// The printer that choosePrinter selects. The "home" page uses it; the pages reached without it
// keep the stops of a desk with no printer, such as printer-choose on the administrator's home.
const BtDevice kPos58{QStringLiteral("POS-58"), QStringLiteral("printer:POS-58")};
// The guard account that Desk adds beside the administrator Awa. The tables below spell its keys
// out as literals ("user-Koffi", "account-Koffi/account-more"), so a new name here has to be
// carried over there.
const QString kGuard = QStringLiteral("Koffi");
const QString kGuardPin = QStringLiteral("5678");

// A parking card by its parking's name (its key holds a random id); any other widget by its key.
QString stopName(const QWidget* widget) {
    // findChild searches all descendants, so the label is found however deep the card's layout
    // nests it; for any other widget it gives null.
    const auto* parkingName = widget->findChild<QLabel*>(QStringLiteral("parking-name"));
    // Both tests are needed. The editor's name field is itself called "parking-name" and so passes
    // the prefix test, but it holds no such label and keeps its own key, which is what the
    // "parking editor" row expects.
    if (widget->objectName().startsWith(u"parking-") && parkingName != nullptr) {
        return QStringLiteral("parking ") + parkingName->text();
    }
    return widget->objectName();
}

// The key of the widget that has the keyboard; a button that every card of a list repeats is
// named after its card too ("account-Awa/account-more").
QString focusName() {
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) {
        return QStringLiteral("<none>");
    }
    const QString name = focus->objectName();
    // The card is taken to be the button's direct parent. Wrapping the button in another container
    // would put that container's name before the slash, and the "account-more" and "use-parking"
    // rows would no longer match.
    if (name == u"account-more" || name == u"use-parking") {
        return stopName(focus->parentWidget()) + u'/' + name;
    }
    return stopName(focus);
}

// The program as it runs: the root in the application frame, over the real services.
struct Desk {
    // Declared before the frame on purpose: members are destroyed in reverse order, so the
    // services in `app` outlive the window and the screens that use them.
    AppFixture app;
    AppFrame frame;
    // Does not own the root. It turns null by itself once the page is deleted, which is why
    // navigator() tests it before each use.
    QPointer<AppRoot> root;

    // Without `install` there is no parking and no account, and the root opens on the setup
    // wizard. With it, the desk starts at the sign-in list with Awa and the guard.
    explicit Desk(bool install = true) {
        if (install) {
            app.installed();
            app.addUser(kGuard, kGuardPin, UserRole::gardien);
        }
        // Set before the root exists, so no screen can start a print with the longer pause; a 20
        // ms pause fits easily into the five seconds a QTRY check waits by default.
        app.side->printer.setRetryPause(20ms);
        root = new AppRoot(*app.controller);
        frame.resize(560, 940);
        frame.setPage(root);
        frame.show();
        // QApplication::focusWidget() gives null as long as the window is not active, so every
        // test depends on this wait. QVERIFY leaves the enclosing function when it fails, here
        // just the lambda: the failure is recorded and the constructor runs on.
        [this] { QVERIFY(QTest::qWaitForWindowActive(&frame)); }();
    }

    ~Desk() {
        // The screens go first: flows still waiting on a page resume while the services live.
        frame.setPage(nullptr);
        // Running the events can resume a flow that schedules further deletions, so the pair is
        // repeated. DeferredDelete is sent by name because processEvents() alone does not carry
        // out deletions requested at the same event loop level.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    // Runs a nested event loop until the coroutine ends, so the printer is already chosen for
    // whatever page is opened next.
    void choosePrinter() { QCoro::waitFor(app.side->printer.select(kPos58)); }

    // Signs in through the auth service, not through the PIN pad, so that tests of other pages do
    // not depend on the sign-in screen. An unknown name logs nobody in and shows up as a timeout
    // on the wait for the shell.
    void signIn(const QString& name) {
        for (const AppUser& user : app.data.store->users()) {
            if (user.name == name) {
                // Two PINs are known here: the guard's own and "1234" for any other account. An
                // account added with a different PIN needs its own case.
                QVERIFY(app.auth->login(user, name == kGuard ? kGuardPin : QStringLiteral("1234")));
            }
        }
        // The shell is looked up again on each poll, since the root replaces its page after the
        // login. The null test comes first because there is no shell until then.
        QTRY_VERIFY(shell() != nullptr && shell()->isVisible());
    }

    // The root shows a navigator once somebody is signed in. On the login and wizard pages the
    // cast gives null, and shell() and top() pass that null on.
    PageNavigator* navigator() const {
        return root ? qobject_cast<PageNavigator*>(root->currentPage()) : nullptr;
    }
    MainShell* shell() const {
        return navigator() ? qobject_cast<MainShell*>(navigator()->root()) : nullptr;
    }
    Page* top() const { return navigator() ? navigator()->top() : nullptr; }

    // Puts a stay straight into the store, without the entry screen. The returned copy carries the
    // id given by save(), which callers need for keys such as "recent-1".
    ParkingSession store(VehicleType type, const QString& plate, const char* enteredAt) {
        ParkingSession s;
        s.vehicleType = type;
        // Numbers follow the store's sequence, so the first stay of a new desk is PCA-000001, the
        // ticket that the outcome checks look up.
        s.ticketNumber = app.controller->sessions()->nextTicketBase();
        s.licensePlate = plate;
        s.enteredAt = at(enteredAt);
        s.price = 200;
        s.id = app.controller->sessions()->save(s);
        // Tells the screens that the data has changed. shortcutsWorkAtOnceAfterAPageCloses saves
        // without this call, and home does not list that stay until F5.
        app.controller->changed();
        return s;
    }

    // Tab until `name` has the keyboard (at least once, at most round the page twice).
    bool tabTo(const QString& name) {
        // The longest page in the table below, the administrator's home, has 16 stops, so 60
        // presses go well past two rounds. A false result means the name is not a Tab stop of the
        // page.
        for (int i = 0; i < 60; ++i) {
            QWidget* focus = QApplication::focusWidget();
            // With no focused widget the key goes to the frame, so the search can start on a page
            // that has not placed the keyboard.
            QTest::keyClick(focus != nullptr ? focus : &frame, Qt::Key_Tab);
            if (focusName() == name) {
                return true;
            }
        }
        return false;
    }
    // Tab to `name` and press `key` on it.
    void press(const QString& name, Qt::Key key = Qt::Key_Return) {
        // A failure leaves press() before the key is sent, but the caller goes on. Tests that use
        // reach() therefore check QTest::currentTestFailed() afterwards.
        QVERIFY2(tabTo(name), qPrintable(name + QStringLiteral(" not reached")));
        QTest::keyClick(QApplication::focusWidget(), key);
    }
    // Each character to the widget that has the keyboard when it is typed.
    void type(const QString& text) {
        // The focused widget is asked for again at each character because a keystroke can move the
        // keyboard: the "P" of a ticket number typed on a button takes it to the scan field, and
        // the "C" must go there. Characters outside Latin-1 become 0, so the text has to stay
        // within that set.
        for (QChar c : text) {
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        }
    }
};

// The administrator's pages behind a settings tile: the tile's key and the page's.
const QHash<QString, std::pair<QString, QString>> kOpenedFromSettings{
    {QStringLiteral("parkings"),
     {QStringLiteral("open-parkings"), QStringLiteral("parkings-screen")}},
    {QStringLiteral("parking editor"),
     {QStringLiteral("open-prices"), QStringLiteral("parking-edit")}},
    {QStringLiteral("accounts"), {QStringLiteral("open-users"), QStringLiteral("users-screen")}},
    {QStringLiteral("sync settings"),
     {QStringLiteral("open-sync"), QStringLiteral("sync-settings")}},
    {QStringLiteral("PIN change"),
     {QStringLiteral("open-pin"), QStringLiteral("change-pin-screen")}}};

// Brings `desk` to the page called `page`, with the keyboard wherever that page puts it.
void reach(Desk& desk, const QString& page) {
    // Leaves the scan page showing the result for a stay that is still inside, with the exit not
    // yet validated.
    const auto openScanWithAStayInside = [&desk] {
        desk.signIn(kGuard);
        const ParkingSession stay =
            desk.store(VehicleType::moto, QStringLiteral("11 AB 2345"), "2025-03-14T07:30:00.000");
        desk.press(QStringLiteral("open-scan"));
        QTRY_COMPARE(focusName(), QStringLiteral("scan-field"));
        // Types the text of a ticket's QR code the way a wedge reader would, and the Return after
        // it submits the field. The "-C" is added to the stored base number, so the lookup must
        // still find the stay from the longer form.
        desk.type(TicketQr::encode(stay.ticketNumber + QStringLiteral("-C"), stay));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The validate button appears with the result, so its presence shows that the lookup is
        // done.
        QTRY_VERIFY(desk.top()->findChild<QPushButton*>(QStringLiteral("scan-validate")));
    };
    if (page == u"login") {
        QTRY_COMPARE(focusName(), QStringLiteral("user-Awa"));
    } else if (page == u"login PIN") {
        desk.press(QStringLiteral("user-") + kGuard);
        // The pad holds the keyboard without being a Tab stop: the expected order lists its keys
        // but not "pin-pad". The first Tab from here leads to one of the listed stops.
        QTRY_COMPARE(focusName(), QStringLiteral("pin-pad"));
    } else if (page == u"wizard") {
        QTRY_COMPARE(focusName(), QStringLiteral("setup-start"));
    } else if (page == u"home") {
        // The printer and both stays are in place before the sign-in, so home is built with them.
        // They get ids 1 and 2, and the later arrival is listed first, hence recent-2 before
        // recent-1 in the expected order.
        desk.choosePrinter();
        desk.store(VehicleType::moto, QStringLiteral("11 AB 2345"), "2025-03-14T07:30:00.000");
        desk.store(VehicleType::voiture, QString(), "2025-03-14T07:40:00.000");
        desk.signIn(kGuard);
    } else if (page == u"shift summary") {
        desk.signIn(kGuard);
        desk.press(QStringLiteral("home-logout"));
        QTRY_VERIFY(desk.frame.findChild<ShiftSummary*>() != nullptr);
    } else if (page == u"home, admin of two parkings, no printer") {
        // A second parking puts home-parking-block among the stops, which the guard's home with
        // one parking does not have. choosePrinter is left out so that printer-choose is there
        // too.
        desk.app.controller->createParking(QStringLiteral("Parking Gare"));
        desk.signIn(QStringLiteral("Awa"));
    } else if (page == u"entry") {
        desk.signIn(kGuard);
        desk.press(QStringLiteral("vehicle-moto"));
        // Entry starts in the plate field although the helmet buttons come before it in reading
        // order.
        QTRY_COMPARE(focusName(), QStringLiteral("plate-field"));
    } else if (page == u"entry, after the save") {
        // No printer chosen: the client ticket is not printed and can be printed again.
        desk.signIn(kGuard);
        desk.press(QStringLiteral("vehicle-moto"));
        QTRY_COMPARE(focusName(), QStringLiteral("plate-field"));
        desk.type(QStringLiteral("11ab2345"));
        // From plate-field this goes round the end of the page: save-print, back, helmet-0,
        // helmet-1. The typed plate has to survive that trip for the save.
        desk.press(QStringLiteral("helmet-1"), Qt::Key_Space);
        desk.press(QStringLiteral("save-print"));
        // The second phase may be built while the page is still at work, so both are awaited;
        // tabbing any earlier could meet stops that are about to change.
        QTRY_VERIFY(desk.top()->findChild<QWidget*>(QStringLiteral("phase2")) != nullptr &&
                    !desk.top()->isBusy());
    } else if (page == u"scan result") {
        openScanWithAStayInside();
    } else if (page == u"stay sheet") {
        // Stored before the sign-in so that its entry is on home when the shell appears; its key
        // is made from the id that save() returned.
        const ParkingSession stay =
            desk.store(VehicleType::moto, QStringLiteral("11 AB 2345"), "2025-03-14T07:30:00.000");
        desk.signIn(kGuard);
        desk.press(QStringLiteral("recent-%1").arg(*stay.id));
        QTRY_COMPARE(focusName(), QStringLiteral("sheet-reprint"));
    } else if (page == u"exit confirmation") {
        // Builds on the stay sheet. A failure in the inner call returns here and the steps below
        // still run, but the test is already marked as failed and stops after reach().
        reach(desk, QStringLiteral("stay sheet"));
        desk.press(QStringLiteral("sheet-exit"));
        QTRY_VERIFY(desk.frame.findChild<OverlayDialog*>(QStringLiteral("dialog")) != nullptr);
    } else if (page == u"vehicles inside") {
        desk.store(VehicleType::moto, QStringLiteral("11 AB 2345"), "2025-03-14T07:30:00.000");
        desk.signIn(kGuard);
        desk.press(QStringLiteral("tab-inside"));
        // Positions follow the tab bar: home 0, inside 1, history 2. The administrator has reports
        // at 3 and settings at 4; a guard has no reports tab, so settings is 3 there.
        QTRY_COMPARE(desk.shell()->selected(), 1);
    } else if (page == u"history") {
        desk.store(VehicleType::moto, QStringLiteral("11 AB 2345"), "2025-03-14T07:30:00.000");
        desk.signIn(kGuard);
        desk.press(QStringLiteral("tab-history"));
        QTRY_COMPARE(desk.shell()->selected(), 2);
    } else if (page == u"reports") {
        desk.app.controller->createParking(QStringLiteral("Parking Gare"));
        desk.store(VehicleType::moto, QStringLiteral("11 AB 2345"), "2025-03-14T07:30:00.000");
        desk.signIn(QStringLiteral("Awa"));
        desk.press(QStringLiteral("tab-reports"));
        QTRY_COMPARE(desk.shell()->selected(), 3);
        // Qt leaves hidden widgets out of the Tab chain, so the selected index is not enough: the
        // content itself must be visible before the stops are counted.
        QTRY_VERIFY(desk.frame.findChild<QWidget*>(QStringLiteral("reports-scroll"))->isVisible());
    } else if (page == u"settings, guard") {
        desk.signIn(kGuard);
        desk.press(QStringLiteral("tab-settings"));
        QTRY_COMPARE(desk.shell()->selected(), 3);
    } else if (page == u"settings, administrator") {
        desk.signIn(QStringLiteral("Awa"));
        desk.press(QStringLiteral("tab-settings"));
        QTRY_COMPARE(desk.shell()->selected(), 4);
    } else if (kOpenedFromSettings.contains(page)) {
        // The second parking is created before the sign-in so that the list holds one that is not
        // active. Its card has a use-parking button; the card of the active Parking Central has
        // none.
        if (page == u"parkings") {
            desk.app.controller->createParking(QStringLiteral("Marché Central"));
        }
        const auto [tile, screen] = kOpenedFromSettings.value(page);
        reach(desk, QStringLiteral("settings, administrator"));
        desk.press(tile);
        QTRY_VERIFY(desk.frame.findChild<QWidget*>(screen) != nullptr);
        if (page == u"accounts") {
            // The cards can arrive after the screen itself, so the test waits until Awa's is
            // shown. The null test guards the polls made before it exists.
            QTRY_VERIFY(desk.frame.findChild<QWidget*>(QStringLiteral("account-Awa")) != nullptr &&
                        desk.frame.findChild<QWidget*>(QStringLiteral("account-Awa"))->isVisible());
        }
    } else {
        // A misspelt page name in a data row fails here instead of testing whatever page happens
        // to be open.
        QFAIL(qPrintable(QStringLiteral("no page ") + page));
    }
}

}  // namespace

// Both table-driven tests work alike: a row names a page, a new Desk is brought there by reach(),
// and the check uses nothing but the keyboard. As each row has its own Desk, stays, ticket numbers
// and sign-ins never carry over to the next one, and the ids in the tables can be fixed.
class TestKeyboard : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests. If it fails, Qt Test runs none of them, so no row is judged
    // without the application's look and its focus rings.
    void initTestCase() { QVERIFY(applyAppLook()); }

    // `order` is one full round in reading order. It may begin at any stop as far as the test is
    // concerned, because the test finds for itself where the round was entered.
    void tabMeetsEveryActionInReadingOrder_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("install");
        QTest::addColumn<QStringList>("order");
        // A guard's tabs. The pages of the shell end with them, whereas pages opened over the
        // shell list no tab, so Tab must not reach the bar below.
        const QStringList tabs{"tab-home", "tab-inside", "tab-history", "tab-settings"};
        QTest::newRow("login") << "login" << true << QStringList{"user-Awa", "user-Koffi"};
        QTest::newRow("login PIN")
            << "login PIN" << true
            << QStringList{"login-back", "pin-1", "pin-2", "pin-3", "pin-4",    "pin-5",
                           "pin-6",      "pin-7", "pin-8", "pin-9", "pin-back", "pin-0"};
        QTest::newRow("wizard") << "wizard" << false << QStringList{"setup-start"};
        QTest::newRow("home") << "home" << true
                              << QStringList{"home-printer",    "home-logout",      "vehicle-moto",
                                             "vehicle-voiture", "vehicle-tricycle", "vehicle-velo",
                                             "home-refresh",    "see-all",          "recent-2",
                                             "recent-1",        "open-scan"} +
                                     tabs;
        QTest::newRow("home, admin of two parkings, no printer")
            << "home, admin of two parkings, no printer" << true
            << QStringList{
                   "home-parking-block", "home-printer",    "home-logout",      "printer-choose",
                   "vehicle-moto",       "vehicle-voiture", "vehicle-tricycle", "vehicle-velo",
                   "home-refresh",       "see-all",         "open-scan",        "tab-home",
                   "tab-inside",         "tab-history",     "tab-reports",      "tab-settings"};
        QTest::newRow("entry") << "entry" << true
                               << QStringList{"back",     "helmet-0",    "helmet-1",  "helmet-2",
                                              "helmet-3", "plate-field", "save-print"};
        QTest::newRow("entry, after the save")
            << "entry, after the save" << true
            << QStringList{
                   "back",        "reprint-client",     "show-ticket",     "opt-vehicle",
                   "opt-helmets", "show-other-tickets", "finish-no-print", "print-secondary"};
        QTest::newRow("scan result")
            << "scan result" << true
            << QStringList{"back", "scan-manual", "scan-field", "scan-next", "scan-validate"};
        // Neither the home screen below nor its tabs are listed: the keyboard must stay inside the
        // sheet while it is open. The same holds for the two buttons of the exit confirmation.
        QTest::newRow("stay sheet")
            << "stay sheet" << true
            << QStringList{"sheet-reprint", "sheet-exit", "sheet-show-ticket"};
        QTest::newRow("exit confirmation")
            << "exit confirmation" << true << QStringList{"cancel", "confirm"};
        // The whole list counts as one stop, inside-list, however many vehicles it shows;
        // history-list works the same way.
        QTest::newRow("vehicles inside")
            << "vehicles inside" << true
            << QStringList{"inside-sort",  "inside-search", "chip-all",  "chip-moto",
                           "chip-voiture", "chip-tricycle", "chip-velo", "inside-list"} +
                   tabs;
        QTest::newRow("history") << "history" << true
                                 << QStringList{"history-export", "history-search",
                                                "preset-today",   "preset-yesterday",
                                                "preset-week",    "preset-month",
                                                "preset-custom",  "history-type",
                                                "history-status", "history-list"} +
                                        tabs;
        const QStringList adminTabs{"tab-home", "tab-inside", "tab-history", "tab-reports",
                                    "tab-settings"};
        QTest::newRow("reports") << "reports" << true
                                 << QStringList{"open-remote", "reports-active-parking",
                                                "reports-all-parkings", "reports-daily",
                                                "reports-monthly"} +
                                        adminTabs;
        QTest::newRow("settings, guard")
            << "settings, guard" << true
            << QStringList{"settings-logout", "open-printer", "open-pin"} + tabs;
        QTest::newRow("settings, administrator")
            << "settings, administrator" << true
            << QStringList{"settings-logout", "open-prices", "open-parkings",
                           "open-users",      "open-sync",   "open-remote",
                           "open-printer",    "open-pin",    "open-letter"} +
                   adminTabs;
        QTest::newRow("parkings") << "parkings" << true
                                  << QStringList{"back", "parking Parking Central",
                                                 "parking Marché Central",
                                                 "parking Marché Central/use-parking",
                                                 "add-parking"};
        QTest::newRow("parking editor")
            << "parking editor" << true
            << QStringList{
                   "back",           "parking-name",  "accept-moto",     "price-moto",
                   "accept-voiture", "price-voiture", "accept-tricycle", "price-tricycle",
                   "accept-velo",    "price-velo",    "price-helmet",    "plate-required-switch",
                   "save-prices"};
        // The account cards themselves are not stops. Their repeated button is, and focusName
        // tells the two apart by the card in front of the slash.
        QTest::newRow("accounts") << "accounts" << true
                                  << QStringList{"back", "account-Awa/account-more",
                                                 "account-Koffi/account-more", "add-user"};
        QTest::newRow("sync settings")
            << "sync settings" << true
            << QStringList{"back", "sync-repo", "sync-token", "sync-save"};
        QTest::newRow("PIN change")
            << "PIN change" << true
            << QStringList{"back",  "pin-1", "pin-2", "pin-3", "pin-4",    "pin-5",
                           "pin-6", "pin-7", "pin-8", "pin-9", "pin-back", "pin-0"};
    }

    // Round the page twice with Tab, then back with Shift+Tab: the stops are the page's
    // actions, each once per round, in reading order, and each comes into view.
    void tabMeetsEveryActionInReadingOrder() {
        QFETCH(QString, page);
        QFETCH(bool, install);
        QFETCH(QStringList, order);
        Desk desk(install);
        reach(desk, page);
        // A failed check inside reach() returns from reach() alone. Without this test the loop
        // would run on the wrong page and bury the real cause under later failures.
        if (QTest::currentTestFailed()) {
            return;
        }
        QStringList met;
        // The second round shows that Tab wraps from the last stop to the first and that no stop
        // appears or vanishes on the way.
        for (int i = 0; i < 2 * order.size(); ++i) {
            QVERIFY(QApplication::focusWidget() != nullptr);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            met << focusName();
            QWidget* focus = QApplication::focusWidget();
            // A stop must show its ring unless it is a kind of widget that does not wear one.
            QVERIFY2(hasVisibleFocusRing(focus) || !wearsFocusRing(focus), qPrintable(met.last()));
            const QRect inWindow(focus->mapTo(&desk.frame, QPoint(0, 0)), focus->size());
            // Checks each scroll area around the widget, not just the nearest, since an outer one
            // can cut off what an inner one shows. The comparison is made in the frame's
            // coordinates and asks for the whole widget, so a half-visible stop fails.
            for (QWidget* w = focus->parentWidget(); w != nullptr; w = w->parentWidget()) {
                if (auto* area = qobject_cast<QScrollArea*>(w)) {
                    const QRect viewport(area->viewport()->mapTo(&desk.frame, QPoint(0, 0)),
                                         area->viewport()->size());
                    QVERIFY2(viewport.contains(inWindow), qPrintable(met.last() + " hidden"));
                }
            }
        }
        // The first stop met depends on where the page put the keyboard.
        const qsizetype start = order.indexOf(met.first());
        // A first stop that is not in the table gives -1. Failing here prints the stops met and
        // keeps a negative index out of the loop below.
        QVERIFY2(start >= 0, qPrintable(met.join(u' ')));
        QStringList expected;
        for (int i = 0; i < 2 * order.size(); ++i) {
            // On the entry page the keyboard starts in plate-field, so the first Tab meets
            // save-print, index 6 of 7. The expected list then runs save-print, back, helmet-0 and
            // so on, the modulo taking it past the end twice.
            expected << order[(start + i) % order.size()];
        }
        QCOMPARE(met, expected);

        QStringList back;
        for (int i = 0; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
            back << focusName();
        }
        QStringList reversed;
        // Starts at 1 because the keyboard already stands on the last expected stop. With four
        // stops A to D entered at B, `expected` is B C D A B C D A; from the final A, Shift+Tab
        // must give D, C, B, A, which are indexes 6, 5, 4 and 3.
        for (int i = 1; i <= order.size(); ++i) {
            reversed << expected[expected.size() - 1 - i];
        }
        QCOMPARE(back, reversed);
    }

    // `outcome` is either a fixed phrase or a kind and a value joined by a colon, such as "tab:2"
    // or "digits:7". A new kind needs its own branch in the test, otherwise the row ends in "no
    // outcome".
    void enterAndSpacePressTheFocusedAction_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("outcome");
        // Held as int to match the column type, since the test fetches the key as an int and turns
        // it back into a Qt::Key.
        const int enter = Qt::Key_Return;
        const int space = Qt::Key_Space;
        QTest::newRow("vehicle tile, Enter") << "home"
                                             << "vehicle-moto" << enter << "page:vehicle-entry";
        QTest::newRow("vehicle tile, Space") << "home"
                                             << "vehicle-velo" << space << "page:vehicle-entry";
        QTest::newRow("scan button, Enter") << "home"
                                            << "open-scan" << enter << "page:scan-screen";
        QTest::newRow("scan button, Space") << "home"
                                            << "open-scan" << space << "page:scan-screen";
        QTest::newRow("printer, Enter") << "home"
                                        << "home-printer" << enter << "page:printer-settings";
        QTest::newRow("sign-out, Enter") << "home"
                                         << "home-logout" << enter << "shift summary";
        QTest::newRow("end of shift, Enter") << "shift summary"
                                             << "shift-finish" << enter << "signed out";
        QTest::newRow("see all, Enter") << "home"
                                        << "see-all" << enter << "tab:2";
        QTest::newRow("recent entry, Enter") << "home"
                                             << "recent-1" << enter << "sheet";
        QTest::newRow("recent entry, Space") << "home"
                                             << "recent-2" << space << "sheet";
        QTest::newRow("navigation tab, Enter") << "home"
                                               << "tab-inside" << enter << "tab:1";
        QTest::newRow("choose printer, Enter")
            << "home, admin of two parkings, no printer"
            << "printer-choose" << enter << "page:printer-settings";
        QTest::newRow("parking name, Enter") << "home, admin of two parkings, no printer"
                                             << "home-parking-block" << enter << "parking picker";
        QTest::newRow("user tile, Enter") << "login"
                                          << "user-Koffi" << enter << "PIN step";
        QTest::newRow("user tile, Space") << "login"
                                          << "user-Awa" << space << "PIN step";
        QTest::newRow("PIN key, Space") << "login PIN"
                                        << "pin-7" << space << "digits:7";
        QTest::newRow("PIN back arrow, Enter") << "login PIN"
                                               << "login-back" << enter << "user list";
        QTest::newRow("Commencer, Enter") << "wizard"
                                          << "setup-start" << enter << "wizard step 1";
        QTest::newRow("Valider la sortie, Enter")
            << "scan result"
            << "scan-validate" << enter << "result:Sortie validée";
        QTest::newRow("Valider la sortie, Space")
            << "scan result"
            << "scan-validate" << space << "result:Sortie validée";
        QTest::newRow("Suivant, Enter") << "scan result"
                                        << "scan-next" << enter << "no result";
        QTest::newRow("sheet exit, Enter") << "stay sheet"
                                           << "sheet-exit" << enter << "dialog";
        QTest::newRow("dialog confirm, Enter") << "exit confirmation"
                                               << "confirm" << enter << "stay closed";
        QTest::newRow("dialog cancel, Space") << "exit confirmation"
                                              << "cancel" << space << "stay open";
        // Both ticket options start checked, so one press must leave them unchecked. A key handled
        // twice would switch the box back and fail the row.
        QTest::newRow("ticket option, Space") << "entry, after the save"
                                              << "opt-vehicle" << space << "unchecked:opt-vehicle";
        QTest::newRow("ticket option, Enter") << "entry, after the save"
                                              << "opt-helmets" << enter << "unchecked:opt-helmets";
        QTest::newRow("Terminer, Enter") << "entry, after the save"
                                         << "finish-no-print" << enter << "home";
        QTest::newRow("helmet segment, Space") << "entry"
                                               << "helmet-2" << space << "helmets:2";
        QTest::newRow("settings tile, Enter") << "settings, administrator"
                                              << "open-parkings" << enter << "page:parkings-screen";
        QTest::newRow("settings tile, Space") << "settings, administrator"
                                              << "open-users" << space << "page:users-screen";
        QTest::newRow("report mode, Space")
            << "reports"
            << "reports-monthly" << space << "shown:reports-previous-year";
        QTest::newRow("add parking, Enter") << "parkings"
                                            << "add-parking" << enter << "dialog";
        QTest::newRow("use a parking, Space")
            << "parkings"
            << "parking Marché Central/use-parking" << space << "active:Marché Central";
        QTest::newRow("type switch, Space") << "parking editor"
                                            << "accept-velo" << space << "off:accept-velo";
        QTest::newRow("account options, Enter")
            << "accounts"
            << "account-Koffi/account-more" << enter << "shown:account-actions";
    }

    void enterAndSpacePressTheFocusedAction() {
        QFETCH(QString, page);
        QFETCH(QString, action);
        QFETCH(int, key);
        QFETCH(QString, outcome);
        // The wizard shows up on a desk with nothing installed; every other page needs the parking
        // and the accounts.
        Desk desk(page != u"wizard");
        reach(desk, page);
        if (QTest::currentTestFailed()) {
            return;
        }
        // Goes there by Tab even when the page already put the keyboard on the action, so the ring
        // checked next is one that keyboard movement produced.
        QVERIFY2(desk.tabTo(action), qPrintable(action + QStringLiteral(" not reached")));
        QVERIFY(hasVisibleFocusRing(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));

        // Everything after the first colon: "page:scan-screen" gives "scan-screen". A phrase
        // without a colon gives an empty string, and its branch does not use it.
        const QString value = outcome.section(u':', 1);
        // Reads the store again at each call, so the waiting checks see the exit once it is
        // recorded. PCA-000001 is the first stay that reach() stored.
        auto stay = [&desk] {
            return desk.app.controller->sessions()->findByTicket(QStringLiteral("PCA-000001"));
        };
        if (outcome.startsWith(u"page:")) {
            QTRY_VERIFY(desk.top() != nullptr);
            QCOMPARE(desk.top()->objectName(), value);
        } else if (outcome == u"signed out") {
            // Signing out ends in three places, each awaited in turn: the session, the page of the
            // root and the summary that lay over it.
            QTRY_VERIFY(!desk.app.auth->currentUser());
            QTRY_COMPARE(desk.root->currentKey(), QStringLiteral("login"));
            QTRY_VERIFY(desk.frame.findChild<ShiftSummary*>() == nullptr);
        } else if (outcome.startsWith(u"tab:")) {
            QTRY_COMPARE(desk.shell()->selected(), value.toInt());
        } else if (outcome == u"shift summary") {
            QTRY_VERIFY(desk.frame.findChild<ShiftSummary*>() != nullptr);
            // Already signed out: the summary is read over the sign-in screen.
            QVERIFY(!desk.app.auth->currentUser().has_value());
            QTRY_COMPARE(desk.root->currentKey(), QStringLiteral("login"));
        } else if (outcome == u"sheet") {
            QTRY_VERIFY(desk.frame.findChild<SessionSheet*>() != nullptr);
        } else if (outcome == u"parking picker") {
            QTRY_VERIFY(desk.frame.findChild<QWidget*>(QStringLiteral("parking-picker")));
        } else if (outcome == u"PIN step") {
            auto* login = qobject_cast<LoginScreen*>(desk.root->currentPage());
            QTRY_VERIFY(login->selectedUser().has_value());
            // Compared without waiting: the keyboard must be on the pad as soon as the user is
            // selected, or the first digits typed would be lost.
            QCOMPARE(focusName(), QStringLiteral("pin-pad"));
        } else if (outcome.startsWith(u"digits:")) {
            auto* login = qobject_cast<LoginScreen*>(desk.root->currentPage());
            QCOMPARE(login->pinPad()->digits(), value);
        } else if (outcome == u"user list") {
            auto* login = qobject_cast<LoginScreen*>(desk.root->currentPage());
            QTRY_VERIFY(!login->selectedUser().has_value());
            // The keyboard returns to the tile of the user who was picked, not to the first one in
            // the list.
            QCOMPARE(focusName(), QStringLiteral("user-Koffi"));
        } else if (outcome == u"wizard step 1") {
            auto* wizard = qobject_cast<SetupWizard*>(desk.root->currentPage());
            QTRY_COMPARE(wizard->step(), 1);
            QCOMPARE(focusName(), QStringLiteral("setup-parking"));
        } else if (outcome.startsWith(u"result:")) {
            auto* scan = qobject_cast<TicketScanScreen*>(desk.top());
            // The label is looked up at every poll, because the page may build a new one when the
            // result changes from inside to validated.
            QTRY_COMPARE(scan->findChild<QLabel*>(QStringLiteral("result-title"))->text(), value);
            // The title alone could be right while nothing was saved, so the stored stay must have
            // its exit time too.
            QVERIFY(stay() && stay()->exitedAt);
        } else if (outcome == u"no result") {
            auto* scan = qobject_cast<TicketScanScreen*>(desk.top());
            QTRY_VERIFY(!scan->result());
            QCOMPARE(focusName(), QStringLiteral("scan-field"));
        } else if (outcome == u"dialog") {
            QTRY_VERIFY(desk.frame.findChild<OverlayDialog*>(QStringLiteral("dialog")));
        } else if (outcome == u"stay closed") {
            QTRY_VERIFY(stay() && stay()->exitedAt);
        } else if (outcome == u"stay open") {
            // The dialog has to be gone before the stay is checked; read earlier, the stay would
            // be open simply because no answer had been given.
            QTRY_VERIFY(desk.frame.findChild<OverlayDialog*>(QStringLiteral("dialog")) == nullptr);
            QVERIFY(stay() && !stay()->exitedAt);
        } else if (outcome.startsWith(u"shown:")) {
            // Several widgets can bear the same key and findChild would return just the first,
            // possibly a hidden one. One visible match is enough.
            const auto shown = [&desk, &value] {
                const QList<QWidget*> all = desk.frame.findChildren<QWidget*>(value);
                return std::any_of(all.begin(), all.end(),
                                   [](QWidget* w) { return w->isVisible(); });
            };
            QTRY_VERIFY(shown());
        } else if (outcome.startsWith(u"active:")) {
            QTRY_COMPARE(desk.app.controller->activeParking()->name, value);
        } else if (outcome.startsWith(u"off:")) {
            QTRY_VERIFY(!desk.top()->findChild<QAbstractButton*>(value)->isChecked());
        } else if (outcome.startsWith(u"unchecked:")) {
            QVERIFY(!desk.top()->findChild<QCheckBox*>(value)->isChecked());
        } else if (outcome == u"home") {
            // Depth 0 means that no page is left over the shell.
            QTRY_COMPARE(desk.navigator()->depth(), 0);
        } else if (outcome.startsWith(u"helmets:")) {
            QVERIFY(desk.top()
                        ->findChild<QPushButton*>(QStringLiteral("helmet-") + value)
                        ->isChecked());
        } else {
            QFAIL(qPrintable(QStringLiteral("no outcome ") + outcome));
        }
    }

    // A wedge reader's scan while "Valider la sortie" has the keyboard: its text and its Enter
    // go to the field and look the ticket up again; no button is pressed, the stay stays inside.
    void aScanNeverPressesTheResultButtons() {
        Desk desk;
        reach(desk, QStringLiteral("scan result"));
        QVERIFY(desk.tabTo(QStringLiteral("scan-validate")));
        // Typed while scan-validate has the keyboard. The field must take it at the first
        // character, as the next check shows; the Return that follows would otherwise press the
        // button and let the vehicle out.
        desk.type(QStringLiteral("PCA-000001"));
        QCOMPARE(focusName(), QStringLiteral("scan-field"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        auto* scan = qobject_cast<TicketScanScreen*>(desk.top());
        // "Au parking" is the title for a stay still inside. A pressed validate button would have
        // given "Sortie validée" here and an exit time in the store.
        QCOMPARE(scan->findChild<QLabel*>(QStringLiteral("result-title"))->text(),
                 QStringLiteral("Au parking"));
        const auto stay =
            desk.app.controller->sessions()->findByTicket(QStringLiteral("PCA-000001"));
        QVERIFY(stay && !stay->exitedAt);
        // Waiting for a ticket, a number typed on a button lands whole in the field.
        QVERIFY(desk.tabTo(QStringLiteral("scan-next")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // scan-next clears the result but keeps the page, so the `scan` pointer taken above stays
        // valid.
        QTRY_VERIFY(!scan->result());
        QVERIFY(desk.tabTo(QStringLiteral("scan-manual")));
        desk.type(QStringLiteral("PCA-000001"));
        QCOMPARE(focusName(), QStringLiteral("scan-field"));
        // Compares the whole text, because the character at risk is the first: it is the one typed
        // on the button, before the field has the keyboard.
        QCOMPARE(scan->input()->field()->text(), QStringLiteral("PCA-000001"));
    }

    // Back from a page, the screen below takes the keyboard at once: F5 refreshes home
    // without a click first.
    void shortcutsWorkAtOnceAfterAPageCloses() {
        Desk desk;
        desk.signIn(kGuard);
        desk.press(QStringLiteral("open-scan"));
        QTRY_VERIFY(desk.top() != nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // Escape closes the scan page; depth 0 confirms that home is in front again before the
        // store is changed.
        QTRY_COMPARE(desk.navigator()->depth(), 0);
        // A stay recorded elsewhere, unseen until home reads the store again.
        ParkingSession s;
        s.vehicleType = VehicleType::moto;
        s.ticketNumber = desk.app.controller->sessions()->nextTicketBase();
        s.enteredAt = at("2025-03-14T07:50:00.000");
        // Saved without changed(), so no screen is told about it. As the first stay of this desk
        // it gets id 1, hence the key recent-1.
        desk.app.controller->sessions()->save(s);
        // Proves that home is still out of date; without this check the entry could have appeared
        // by itself and F5 would prove nothing.
        QVERIFY(desk.frame.findChild<QWidget*>(QStringLiteral("recent-1")) == nullptr);
        // The heart of the test: after the page closes, some widget already has the keyboard, so
        // the shortcut has somewhere to go.
        QVERIFY(QApplication::focusWidget() != nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
        QTRY_VERIFY(desk.frame.findChild<QWidget*>(QStringLiteral("recent-1")) != nullptr);
    }

    // Escape still goes back: from a focused action of a page, and from the PIN step.
    void escapeKeepsItsBackAction() {
        {
            // The inner block destroys this desk before the next one is built. Two windows open at
            // once would compete for activation, and the focused widget could belong to the wrong
            // one.
            Desk desk;
            reach(desk, QStringLiteral("scan result"));
            QVERIFY(desk.tabTo(QStringLiteral("scan-validate")));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QTRY_COMPARE(desk.navigator()->depth(), 0);
        }
        Desk login;
        reach(login, QStringLiteral("login PIN"));
        // Sent to the pad, which has the keyboard at the PIN step. Going back clears the selected
        // user and gives the keyboard to the tile that was pressed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        auto* screen = qobject_cast<LoginScreen*>(login.root->currentPage());
        QTRY_VERIFY(!screen->selectedUser().has_value());
        QCOMPARE(focusName(), QStringLiteral("user-Koffi"));
    }
};

// Creates the QApplication and runs the private slots as tests. The moc file is included after it
// because a Q_OBJECT class declared in a .cpp file needs its generated code in the same
// translation unit.
QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
