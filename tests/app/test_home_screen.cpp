/*
 * Puts the signed-in shell in a window, drives its home tab with synthetic clicks, wheel turns,
 * pulls and keystrokes, and compares the widgets with the controller, the session store and the
 * sync service. The tests build their own HomeFixture, which starts a local GitHub server, logs
 * the administrator in and only then creates the shell. A stay written straight to the store stays
 * unseen until the controller's revision moves or the home screen refreshes, and many tests rest
 * on that difference. Results of asynchronous work are awaited with the QTRY macros or
 * QCoro::waitFor; plain comparisons mark what must already hold when the call returns.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QToolButton>
#include <QtTest>

#include "app/home_screen.h"
#include "app/main_shell.h"
#include "app/session_sheet.h"
#include "app/sync_indicator.h"
#include "app/vehicle_tile.h"
#include "plaque/vehicle_entry_screen.h"
#include "support/app_fixture.h"
#include "support/app_look.h"
#include "support/gestures.h"
#include "support/github_server.h"
#include "support/page_window.h"
#include "sync/sync_config_store.h"
#include "tickets/printer_settings_screen.h"
#include "tickets/ticket_qr.h"
#include "tickets/ticket_scan_screen.h"
#include "ui/animation.h"
#include "ui/bottom_sheet.h"
#include "ui/icons.h"
#include "ui/kpi_tile.h"
#include "ui/message_bar.h"
#include "ui/page_navigator.h"
#include "ui/printer_status_dot.h"
#include "ui/session_tile.h"
#include "ui/tambelio_theme.h"

using namespace tambelio;
using namespace tambelio::testing;
using namespace std::chrono_literals;

// Lets the optional fault travel through QVariant, which addColumn and QFETCH need in the printer
// dot test. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<tambelio::PrinterFault>)

namespace {

// Selected by the fixture unless told otherwise, and selected by hand in
// printerWarningFollowsTheChoice.
const BtDevice kPos58{QStringLiteral("POS-58"), QStringLiteral("printer:POS-58")};
// The server is built with this repository and token, and the sync test saves the same pair, so
// both sides must keep using these constants.
const QString kRepo = QStringLiteral("owner/tambelio-data");
const QString kToken = QStringLiteral("github_pat_0123456789abcdefghij");

// Starts the server and returns its address in one expression, so that the fixture can do both in
// a member initialiser. A failed start aborts the whole run, since there is no address to return.
QString started(GitHubServer& server) {
    if (!server.start()) {
        qFatal("the GitHub server does not listen");
    }
    return server.baseUrl();
}

// The signed-in administrator's shell in a 560 × 940 window, on the home tab.
struct HomeFixture {
    // Member order matters: the initialiser of app calls started(server), so server must be
    // constructed first. Destruction runs the other way, so the window and its pages go before the
    // app they use, and the server goes last.
    GitHubServer server{kRepo, kToken.toLatin1()};
    AppFixture app{nullptr, started(server)};
    AppUser admin;
    std::unique_ptr<PageWindow> window;
    // Does not own the shell; it turns null once the shell is destroyed.
    QPointer<MainShell> shell;

    // Without a vehicles argument the installed parking keeps its own list of types. Passing false
    // for printerChosen leaves the app without a printer, which is what makes the home screen show
    // its warning.
    explicit HomeFixture(bool printerChosen = true,
                         std::optional<std::vector<VehicleType>> vehicles = std::nullopt) {
        // From here on the order counts: the vehicle types, the printer and the login are all
        // settled before the shell is created, so the home screen's first build already reflects
        // them.
        admin = app.installed();
        if (vehicles) {
            const Parking parking = *app.controller->activeParking();
            app.controller->saveParking(parking.copyWith(parking.name, parking.prices,
                                                         parking.helmetPrice,
                                                         parking.allowEmptyPlate, *vehicles));
        }
        app.side->printer.setRetryPause(20ms);
        if (printerChosen) {
            QCoro::waitFor(app.side->printer.select(kPos58));
        }
        QVERIFY(app.auth->login(admin, QStringLiteral("1234")));
        shell = new MainShell(*app.controller);
        window = std::make_unique<PageWindow>(shell);
    }

    // Null while another tab is shown. The shell replaces its body when the active parking
    // changes, so ask again after such a step instead of keeping the earlier pointer.
    HomeScreen* home() const { return qobject_cast<HomeScreen*>(shell->body()); }
    PageNavigator* navigator() const { return window->navigator; }

    // A stay stored directly, as another screen would.
    ParkingSession store(const LocalDateTime& enteredAt, VehicleType type = VehicleType::moto) {
        // Nothing here tells the controller, so the home screen keeps its old figures until a test
        // calls changed(), closes a page or refreshes. The returned copy carries the new id, which
        // is also the suffix of the tile's object name: id 3 gives "recent-3".
        ParkingSession s;
        s.vehicleType = type;
        s.ticketNumber = app.controller->sessions()->nextTicketBase();
        s.enteredAt = enteredAt;
        s.price = 100;
        s.id = app.controller->sessions()->save(s);
        return s;
    }
};

// Returns text, so that an absent tile fails a comparison with a readable "missing" against, say,
// "1" instead of crashing on a null pointer. It also lets QTRY_COMPARE go on polling while the
// tile does not exist yet.
QString figure(QWidget* root, const char* key) {
    auto* tile = root->findChild<KpiTile*>(QString::fromLatin1(key));
    return tile != nullptr ? QString::number(tile->value()) : QStringLiteral("missing");
}

// Same convention as figure(): an absent label reads "missing".
QString labelText(QWidget* root, const char* key) {
    auto* label = root->findChild<QLabel*>(QString::fromLatin1(key));
    return label != nullptr ? label->text() : QStringLiteral("missing");
}

// The title of the scan result shown; a replaced panel may still wait for its deletion.
QString scanTitle(QWidget* scan) {
    // isHidden() looks at the panel's own flag, so a panel counts as shown even when a parent is
    // not on screen, while a replaced one that was hidden is skipped.
    for (QWidget* panel : scan->findChildren<QWidget*>(QStringLiteral("scan-result"))) {
        if (!panel->isHidden()) {
            return labelText(panel, "result-title");
        }
    }
    return QStringLiteral("no result");
}

// Keeps the order of recent(), newest entry first, so callers can compare the whole list at once.
QStringList recentNumbers(HomeScreen* home) {
    QStringList numbers;
    for (const ParkingSession& s : home->recent()) {
        numbers << s.ticketNumber;
    }
    return numbers;
}

}  // namespace

// Qt Test runs the private slots in order of declaration. A slot ending in _data fills the table
// for the slot of the same name, which then runs once per row with a new fixture each time.
class TestHomeScreen : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other slots, so the look is in place before the first fixture creates a
    // widget.
    void initTestCase() { QVERIFY(applyAppLook()); }

    void headerAndTiles() {
        HomeFixture f(true, std::vector<VehicleType>{VehicleType::velo, VehicleType::moto});
        HomeScreen* home = f.home();
        QVERIFY(home != nullptr);
        QCOMPARE(child<QLabel>(home, QStringLiteral("home-parking"))->text(),
                 QStringLiteral("Parking Central"));
        QCOMPARE(child<QLabel>(home, QStringLiteral("home-greeting"))->text(),
                 QStringLiteral("Bonjour Awa · Administrateur"));
        // No sync configuration has been saved in this fixture, so the indicator has nothing to
        // report and stays hidden.
        QVERIFY(!child(home, QStringLiteral("sync-indicator"))->isVisible());
        QCOMPARE(child<QToolButton>(home, QStringLiteral("home-printer"))->toolTip(),
                 QStringLiteral("Imprimante"));

        // findChildren follows the object tree, not the layout. Sorting by y and then x gives
        // reading order, so a tile at (20, 100) comes before one at (280, 100), and index 0 is the
        // top left tile.
        QList<VehicleTile*> tiles = home->findChildren<VehicleTile*>();
        std::sort(tiles.begin(), tiles.end(), [](VehicleTile* a, VehicleTile* b) {
            return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
        });
        QCOMPARE(tiles.size(), 2);
        QCOMPARE(tiles[0]->objectName(), QStringLiteral("vehicle-velo"));
        QCOMPARE(tiles[0]->priceText(), QStringLiteral("50 FCFA"));
        QCOMPARE(tiles[1]->objectName(), QStringLiteral("vehicle-moto"));
        QVERIFY(tiles[1]->x() > tiles[0]->x());
        // The height follows from the width the layout gave the tile, rounded to whole pixels, so
        // the check holds at other window widths too.
        QCOMPARE(tiles[0]->height(), qRound(tiles[0]->width() / VehicleTile::kAspect));
        // The prices in the types' colours, dark enough to read on the white tiles.
        for (VehicleTile* tile : tiles) {
            // mid(8) drops the eight characters of "vehicle-": the tile "vehicle-velo" looks up
            // the colour pair "vehicle tile price, velo".
            const std::string pair =
                "vehicle tile price, " + tile->objectName().mid(8).toStdString();
            QCOMPARE(child<QLabel>(tile, QStringLiteral("vehicle-price"))
                         ->palette()
                         .color(QPalette::WindowText),
                     QColor::fromRgb(textPair(pair).foreground));
        }

        QVERIFY(child(home, QStringLiteral("recent-empty"))->isVisible());
        QCOMPARE(figure(home, "kpi-inside"), QStringLiteral("0"));
    }

    void headerSpansTheFullWidth_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("scrolls");
        // The two heights lie on either side of the point where the page needs to scroll; the
        // width is 560 in both rows.
        QTest::newRow("the page fits") << 940 << false;
        QTest::newRow("the page scrolls") << 560 << true;
    }
    void headerSpansTheFullWidth() {
        QFETCH(int, height);
        QFETCH(bool, scrolls);
        HomeFixture f(true, std::vector<VehicleType>{VehicleType::velo, VehicleType::moto});
        f.window->frame.resize(560, height);
        HomeScreen* home = f.home();
        QScrollArea* area = home->scrollArea();
        QWidget* header = child(home, QStringLiteral("home-header"));
        auto* bar = area->findChild<QScrollBar*>(QStringLiteral("overlay-scroll-bar"));
        QVERIFY(bar != nullptr);
        // The range of the area's own scroll bar tells whether the content overflows: a maximum of
        // 0 means that everything fits. It is polled because the resize takes effect through later
        // layout events.
        QTRY_COMPARE(area->verticalScrollBar()->maximum() > 0, scrolls);
        QTRY_COMPARE(bar->isVisible(), scrolls);
        // Once the area has laid itself out again, the header's gradient reaches both edges;
        // the bar floats over its right edge.
        QApplication::processEvents();
        // Handling the first batch of events can post further layout requests; the second pass
        // lets those settle before the widths are read.
        QApplication::processEvents();
        QCOMPARE(header->width(), area->width());
        QCOMPARE(header->mapTo(area, QPoint(0, 0)).x(), 0);
        if (!scrolls) {
            // With nothing to scroll, the wheel and the floating bar have no effect to check.
            return;
        }
        QCOMPARE(bar->geometry().right(), area->rect().right());
        // The wheel still scrolls the page, and the floating bar follows and leads.
        QWheelEvent wheel(QPointF(100, 100), area->viewport()->mapToGlobal(QPointF(100, 100)),
                          QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // An angle delta of -240 is two wheel notches of 120 towards the user, so the page moves
        // down and the value rises above 0. sendEvent delivers the event at once, so no wait is
        // needed.
        QApplication::sendEvent(area->viewport(), &wheel);
        QVERIFY(area->verticalScrollBar()->value() > 0);
        QCOMPARE(bar->value(), area->verticalScrollBar()->value());
        // The other direction: moving the floating bar has to move the area's real scroll bar with
        // it.
        bar->setValue(0);
        QCOMPARE(area->verticalScrollBar()->value(), 0);
    }

    void entryRecordedShowsWithoutManualRefresh() {
        HomeFixture f;
        QTest::mouseClick(child(f.home(), QStringLiteral("vehicle-velo")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<VehicleEntryScreen*>(f.navigator()->top()) != nullptr);
        auto* entry = qobject_cast<VehicleEntryScreen*>(f.navigator()->top());
        QTest::mouseClick(child(entry, QStringLiteral("save-print")), Qt::LeftButton);
        // Printing runs asynchronously, and the page is finished only after the client's ticket is
        // out.
        QTRY_VERIFY(entry->clientPrinted());
        QTest::mouseClick(child(entry, QStringLiteral("finish-no-print")), Qt::LeftButton);
        // Depth counts the pages stacked above the shell, so 0 means the entry page is gone and
        // the home tab is uncovered.
        QTRY_COMPARE(f.navigator()->depth(), 0);

        HomeScreen* home = f.home();
        // Nothing here calls refresh() or changed(); the figure can only rise because closing the
        // entry page made the home screen reload.
        QTRY_COMPARE(figure(home, "kpi-entries"), QStringLiteral("1"));
        QCOMPARE(figure(home, "kpi-inside"), QStringLiteral("1"));
        auto* revenue = child<KpiTile>(home, QStringLiteral("kpi-revenue"));
        // One velo at 50 FCFA with no helmet.
        QCOMPARE(revenue->value(), 50);
        QCOMPARE(recentNumbers(home), QStringList{QStringLiteral("PCA-000001")});
        QVERIFY(child<SessionTile>(home, QStringLiteral("recent-1")) != nullptr);
        // The empty notice may be either removed or just hidden once there is an entry, so both
        // are accepted.
        QVERIFY(child(home, QStringLiteral("recent-empty")) == nullptr ||
                !child(home, QStringLiteral("recent-empty"))->isVisible());

        // A recent entry opens its stay sheet.
        QWidget* recent = child(home, QStringLiteral("recent-1"));
        QVERIFY(recent->isVisible());
        // The recent list can lie below the visible part of the page; scrolling the tile into view
        // makes the click land on it.
        home->scrollArea()->ensureWidgetVisible(recent);
        QTest::mouseClick(recent, Qt::LeftButton);
        SessionSheet* sheet = nullptr;
        // The assignment sits inside the macro so that each poll searches again, and sheet holds
        // the found object afterwards. The search starts at the window's frame because the sheet
        // is not looked for inside the home screen.
        QTRY_VERIFY((sheet = f.window->frame.findChild<SessionSheet*>()) != nullptr);
        QCOMPARE(sheet->session().ticketNumber, QStringLiteral("PCA-000001"));
    }

    void closingAnEntryWithoutSavingStillReloads() {
        HomeFixture f;
        HomeScreen* home = f.home();
        const int before = f.app.controller->revision();
        // The home screen remembers the revision it last loaded; at the start it is level with the
        // controller.
        QCOMPARE(home->loadedRevision(), before);
        // Stored behind the home screen's back: only a reload can show it.
        f.store(f.app.clock.clock()());
        QTest::mouseClick(child(home, QStringLiteral("vehicle-moto")), Qt::LeftButton);
        QTRY_VERIFY(f.navigator()->top() != nullptr);
        QVERIFY(f.navigator()->top()->goBack());
        // Closing the page raises the revision by exactly one even though nothing was saved on it.
        QTRY_COMPARE(f.app.controller->revision(), before + 1);
        // No polling here: the home screen has already reloaded by the time the new revision can
        // be read.
        QCOMPARE(home->loadedRevision(), before + 1);
        QCOMPARE(home->recent().size(), std::size_t(1));
        QCOMPARE(figure(home, "kpi-entries"), QStringLiteral("1"));
    }

    void recentCoversTheLastTwoDays() {
        HomeFixture f;
        // Times are taken relative to the fixture's clock. Of the first two stays, 72 hours back
        // is outside the two days and 47 hours is just inside.
        const LocalDateTime now = f.app.clock.clock()();
        f.store(now - 72h);
        const ParkingSession yesterday = f.store(now - 47h);
        std::vector<ParkingSession> today;
        for (int i = 0; i < 6; ++i) {
            // Entries lie 50, 49, 48, 47, 46 and 45 minutes back, so the last one stored is also
            // the newest and has to come first in the list.
            today.push_back(f.store(now - std::chrono::minutes(50 - i)));
        }
        // The stays were stored silently; this announces a change and makes the home screen
        // reload.
        f.app.controller->changed();
        const QStringList shown = recentNumbers(f.home());
        // Seven stays fall within the two days but the list stops at five: the oldest of today's
        // six and the one from yesterday drop out.
        QCOMPARE(shown.size(), 5);
        QCOMPARE(shown.front(), today.back().ticketNumber);
        QVERIFY(!shown.contains(yesterday.ticketNumber));

        // A second fixture without today's stays separates the two limits: the 47 hour stay now
        // appears, so it was the cap of five that hid it above, while the 72 hour stay is still
        // left out by age.
        HomeFixture g;
        const LocalDateTime then = g.app.clock.clock()();
        g.store(then - 72h);
        const ParkingSession recent = g.store(then - 47h);
        g.app.controller->changed();
        QCOMPARE(recentNumbers(g.home()), QStringList{recent.ticketNumber});
    }

    void unreadableRecentStayIsLeftOutAndNamedOnce_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        // In the last two days as text, but not a time.
        QTest::newRow("entry at minute 61") << "entered_at"
                                            << "2025-03-14T06:61:00.000";
        // Here the entry time stays valid, so the stay still belongs to the last two days and only
        // its exit cannot be read.
        QTest::newRow("exit in words") << "exited_at"
                                       << "hier soir";
    }
    void unreadableRecentStayIsLeftOutAndNamedOnce() {
        QFETCH(QString, column);
        QFETCH(QString, value);
        HomeFixture f;
        const LocalDateTime now = f.app.clock.clock()();
        const ParkingSession older = f.store(now - 3h);
        const ParkingSession broken = f.store(now - 2h);
        const ParkingSession newer = f.store(now - 1h);
        // Written with plain SQL because a ParkingSession holds real times and could not carry
        // such text. A column name cannot be a bound parameter, so it is joined in from the test
        // row, while the value and the id are bound.
        SQLite::Statement spoil(*f.app.data.db, "UPDATE parking_sessions SET " +
                                                    column.toStdString() + " = ? WHERE id = ?");
        spoil.bind(1, value.toStdString());
        spoil.bind(2, static_cast<int64_t>(*broken.id));
        // exec() returns the number of rows changed; 1 shows that the id matched and that the stay
        // really was spoiled.
        QCOMPARE(spoil.exec(), 1);
        f.app.controller->changed();

        HomeScreen* home = f.home();
        // The spoiled stay lies between the two others, so the list must carry on past it, not
        // stop there: the older one still has to follow.
        QCOMPARE(recentNumbers(home), (QStringList{newer.ticketNumber, older.ticketNumber}));
        QVERIFY(child<SessionTile>(home, QStringLiteral("recent-%1").arg(*newer.id)) != nullptr);
        QVERIFY(child<SessionTile>(home, QStringLiteral("recent-%1").arg(*older.id)) != nullptr);
        QVERIFY(child(home, QStringLiteral("recent-%1").arg(*broken.id)) == nullptr);
        MessageBar* bar = MessageBar::current(home);
        QVERIFY(bar != nullptr);
        QCOMPARE(bar->text(),
                 QStringLiteral("Ticket %1 illisible\u00A0: non affiché").arg(broken.ticketNumber));
        QCOMPARE(bar->kind(), MessageKind::failure);

        // Told once: a refresh leaves it out again, silently.
        delete bar;
        // With the first bar deleted, a repeated notice would show up as a new current bar, so the
        // null check below can tell silence from a leftover message.
        home->refresh();
        QCOMPARE(recentNumbers(home), (QStringList{newer.ticketNumber, older.ticketNumber}));
        QVERIFY(MessageBar::current(home) == nullptr);
    }

    void pullingDownRefreshes_data() {
        QTest::addColumn<int>("distance");
        QTest::addColumn<QString>("entries");
        // The expected count is text because figure() returns text. At 60 the pull is too short to
        // trigger a refresh, so the stored stay remains unseen; at 400 it triggers one.
        QTest::newRow("short pull") << 60 << "0";
        QTest::newRow("long pull") << 400 << "1";
    }
    void pullingDownRefreshes() {
        QFETCH(int, distance);
        QFETCH(QString, entries);
        HomeFixture f;
        HomeScreen* home = f.home();
        // Stored behind the screen's back: only a refresh finds it.
        f.store(f.app.clock.clock()());
        QCOMPARE(figure(home, "kpi-entries"), QStringLiteral("0"));
        QWidget* viewport = home->scrollArea()->viewport();
        pullDown(viewport, QPoint(viewport->width() / 2, 200), distance);
        // The drag passes over the page's content, where a vehicle tile could take it for a click;
        // no entry page may open.
        QVERIFY(!f.window->frame.findChild<QWidget*>(QStringLiteral("vehicle-entry")));
        QTRY_COMPARE(figure(home, "kpi-entries"), entries);
        QCOMPARE(home->recent().size(), std::size_t(entries.toInt()));
        QVERIFY(f.navigator()->depth() == 0);
    }

    void printerWarningFollowsTheChoice() {
        HomeFixture f(false);
        HomeScreen* home = f.home();
        // The fixture was built without a printer, so the warning is up from the start.
        QVERIFY(child(home, QStringLiteral("printer-warning"))->isVisible());
        QTest::mouseClick(child(home, QStringLiteral("printer-choose")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<PrinterSettingsScreen*>(f.navigator()->top()) != nullptr);
        QCoro::waitFor(f.app.side->printer.select(kPos58));
        // The settings page is on top at this moment, so isVisible() could be false for that
        // reason alone. isVisibleTo(home) asks whether the warning itself is hidden within the
        // home screen.
        QVERIFY(!child(home, QStringLiteral("printer-warning"))->isVisibleTo(home));
        QVERIFY(f.navigator()->top()->goBack());
        QTRY_COMPARE(f.navigator()->depth(), 0);
        QVERIFY(!child(home, QStringLiteral("printer-warning"))->isVisible());
        // With a printer chosen and the warning gone, the header button is still a way to the
        // settings.
        QTest::mouseClick(child(home, QStringLiteral("home-printer")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<PrinterSettingsScreen*>(f.navigator()->top()) != nullptr);
    }

    void parkingPicker() {
        HomeFixture f;
        HomeScreen* home = f.home();
        // With a single parking there is nothing to choose: no arrow, and a click on the block
        // opens nothing.
        QVERIFY(!child(home, QStringLiteral("home-parking-arrow"))->isVisible());
        QTest::mouseClick(child(home, QStringLiteral("home-parking-block")), Qt::LeftButton);
        // The absence of a sheet cannot be polled for, so the test gives one 50 ms to appear
        // before looking.
        QTest::qWait(50);
        QVERIFY(home->findChild<BottomSheet*>() == nullptr);
        QVERIFY(f.window->frame.findChild<BottomSheet*>() == nullptr);

        // Creating a parking does not make it the active one; the arrow appears at once because
        // there are now two.
        const Parking second = f.app.controller->createParking(QStringLiteral("Marché"));
        QVERIFY(child(home, QStringLiteral("home-parking-arrow"))->isVisible());
        QTest::mouseClick(child(home, QStringLiteral("home-parking-block")), Qt::LeftButton);
        BottomSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = f.window->frame.findChild<BottomSheet*>()) != nullptr);
        QVERIFY(child(sheet, QStringLiteral("parking-active")) != nullptr);
        // In the sheet the parking in force is named "parking-active", while another one is named
        // after its id.
        QTest::mouseClick(child(sheet, QStringLiteral("parking-") + second.id), Qt::LeftButton);
        QTRY_COMPARE(f.app.controller->activeParking()->id, second.id);
        // A fresh home screen for the other parking.
        QTRY_COMPARE(f.shell->bodyKey(), QStringLiteral("tab-0-") + second.id);
        // The pointer taken at the start may belong to the replaced home screen, so home() is
        // asked again on each poll.
        QTRY_COMPARE(child<QLabel>(f.home(), QStringLiteral("home-parking"))->text(),
                     QStringLiteral("Marché"));
    }

    void guardsCannotPickParkings() {
        HomeFixture f;
        // With two parkings an administrator would see the arrow, so its absence below comes from
        // the guard's role and not from the number of parkings.
        f.app.controller->createParking(QStringLiteral("Marché"));
        const AppUser guard =
            f.app.addUser(QStringLiteral("Koffi"), QStringLiteral("5678"), UserRole::gardien);
        // The guard logs in over the administrator with no logout in between; the greeting is
        // polled until the shell has caught up.
        QVERIFY(f.app.auth->login(guard, QStringLiteral("5678")));
        QTRY_COMPARE(child<QLabel>(f.home(), QStringLiteral("home-greeting"))->text(),
                     QStringLiteral("Bonjour Koffi · Gardien"));
        QVERIFY(!child(f.home(), QStringLiteral("home-parking-arrow"))->isVisible());
    }

    void seeAllOpensHistoryAndSignOut() {
        HomeFixture f;
        QTest::mouseClick(child(f.home(), QStringLiteral("see-all")), Qt::LeftButton);
        QTRY_COMPARE(f.shell->selected(), 2);
        f.shell->selectTab(0);
        // home() is null while the history tab is the body, so wait for the home tab to be back
        // before using it.
        QTRY_VERIFY(f.home() != nullptr);
        QTest::mouseClick(child(f.home(), QStringLiteral("home-logout")), Qt::LeftButton);
        QVERIFY(!f.app.auth->currentUser().has_value());
    }

    // The pages keep the session store while the parking, its prices and the letter change
    // under them; what they record is what the parking in force says at the save.
    void pagesStayOpenWhileTheParkingChanges() {
        HomeFixture f;
        AppController& controller = *f.app.controller;
        // The call lasts as long as the page does, so it is detached; waiting for it here would
        // block the test. The entry page then opens on top, leaving the scan page beneath it.
        detach(f.home()->openScan());
        QTRY_VERIFY(qobject_cast<TicketScanScreen*>(f.navigator()->top()) != nullptr);
        auto* scan = qobject_cast<TicketScanScreen*>(f.navigator()->top());
        detach(f.home()->openEntry(VehicleType::moto));
        QTRY_VERIFY(qobject_cast<VehicleEntryScreen*>(f.navigator()->top()) != nullptr);
        QPointer<VehicleEntryScreen> entry =
            qobject_cast<VehicleEntryScreen*>(f.navigator()->top());
        QCOMPARE(labelText(entry, "vehicle-amount"), QStringLiteral("100 FCFA"));

        // A copy, not a reference: its fields remain those from before the save, whatever the
        // controller does next.
        const Parking central = *controller.activeParking();
        controller.saveParking(central.copyWith(central.name, PriceMap{{VehicleType::moto, 250}},
                                                75, true, central.vehicles));
        // Read without polling: the open page must have taken over the new price by the time
        // saveParking returns.
        QCOMPARE(labelText(entry, "vehicle-amount"), QStringLiteral("250 FCFA"));
        // Given in lower case; the ticket number further down, MNC-000001, shows it in capitals.
        controller.setDeviceLetter(QStringLiteral("c"));
        const Parking marche = controller.createParking(QStringLiteral("Marché Nord"));
        controller.saveParking(marche.copyWith(marche.name, PriceMap{{VehicleType::moto, 300}}, 50,
                                               false, marche.vehicles));
        // marche is the copy made before its prices were saved, yet the page must show 300 FCFA,
        // the price saved under that parking.
        controller.switchParking(marche);
        QCOMPARE(controller.activeParking()->id, marche.id);
        QCOMPARE(labelText(entry, "vehicle-amount"), QStringLiteral("300 FCFA"));

        QTest::mouseClick(child(entry, QStringLiteral("helmet-2")), Qt::LeftButton);
        // 300 for the moto plus two helmets at 50 makes 400; Parking Central's helmet price of 75
        // no longer plays a part.
        QCOMPARE(labelText(entry, "total-amount"), QStringLiteral("400 FCFA"));
        // Marché Nord requires a plate.
        QTest::mouseClick(child(entry, QStringLiteral("save-print")), Qt::LeftButton);
        QCOMPARE(
            entry->error(),
            std::optional<QString>(QStringLiteral("Immatriculation obligatoire dans ce parking.")));
        // Typed in lower case without spaces; the stored plate must come out as "11 AB 2345". The
        // refused save above uses up no number, as this stay still gets 000001.
        typeText(child(entry, QStringLiteral("plate-field")), QStringLiteral("11ab2345"));
        QTest::mouseClick(child(entry, QStringLiteral("save-print")), Qt::LeftButton);
        QTRY_VERIFY(entry->clientPrinted());
        const ParkingSession saved = *entry->savedSession();
        QCOMPARE(saved.ticketNumber, QStringLiteral("MNC-000001"));
        QCOMPARE(labelText(entry, "client-line"), QStringLiteral("MNC-000001-C · 400 FCFA"));
        // Read back from the store, so the checks cover what was written and not just what the
        // page remembers.
        const auto stored = controller.sessions()->findByTicket(saved.ticketNumber);
        QVERIFY(stored.has_value());
        QCOMPARE(stored->parkingId, std::optional<QString>(marche.id));
        // Price and helmets are kept apart: 300 + 2 × 50 = 400. The amount column queried below
        // holds the sum.
        QCOMPARE(stored->price + stored->helmetCount * stored->helmetPrice, Money{400});
        QCOMPARE(stored->licensePlate, QStringLiteral("11 AB 2345"));
        QCOMPARE(stored->enteredBy, std::optional<QString>(QStringLiteral("Awa")));
        QCOMPARE(f.app.data.count("SELECT amount FROM parking_sessions WHERE ticket_number = "
                                  "'MNC-000001'"),
                 std::int64_t{400});

        // Taken before the entry page closes, as the base for counting the pages closed from here
        // on.
        const int revision = controller.revision();
        QTest::mouseClick(child(entry, QStringLiteral("finish-no-print")), Qt::LeftButton);
        // Closing the entry page uncovers the scan page opened earlier, which is still the same
        // object.
        QTRY_COMPARE(f.navigator()->top(), static_cast<Page*>(scan));
        QTRY_COMPARE(controller.revision(), revision + 1);
        auto* field = child<QLineEdit>(scan, QStringLiteral("scan-field"));
        // The QR text is put into the field and sent with Return, so the scan goes through without
        // a camera.
        field->setText(TicketQr::encode(saved.ticketNumber + QStringLiteral("-C"), *stored));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(scanTitle(scan), QStringLiteral("Au parking"));
        QTest::mouseClick(child(scan, QStringLiteral("scan-validate")), Qt::LeftButton);
        QTRY_COMPARE(scanTitle(scan), QStringLiteral("Sortie validée"));
        const auto closed = controller.sessions()->findByTicket(saved.ticketNumber);
        // The exit time equals the clock's reading exactly, because the fixture's clock moves only
        // when a test advances it.
        QCOMPARE(closed->exitedAt, std::optional<LocalDateTime>(f.app.clock.clock()()));
        QCOMPARE(closed->exitedBy, std::optional<QString>(QStringLiteral("Awa")));
        // Each page closed bumps the revision, the scan page included.
        QVERIFY(scan->goBack());
        // One step for the entry page and one for the scan page; validating the exit adds none of
        // its own.
        QTRY_COMPARE(controller.revision(), revision + 2);
    }

    // A type the parking stops offering while its entry page is open cannot be recorded at
    // 0 F: the page says so and closes, nothing is stored.
    void entryOfAWithdrawnTypeCloses_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("type switched off") << QStringLiteral("off");
        QTest::newRow("parking switched") << QStringLiteral("switch");
    }
    void entryOfAWithdrawnTypeCloses() {
        QFETCH(QString, change);
        HomeFixture f;
        AppController& controller = *f.app.controller;
        detach(f.home()->openEntry(VehicleType::moto));
        QTRY_VERIFY(qobject_cast<VehicleEntryScreen*>(f.navigator()->top()) != nullptr);
        QPointer<VehicleEntryScreen> entry =
            qobject_cast<VehicleEntryScreen*>(f.navigator()->top());
        // A plate is filled in, so the entry is already under way when its type disappears.
        typeText(child(entry, QStringLiteral("plate-field")), QStringLiteral("11ab2345"));

        const Parking central = *controller.activeParking();
        if (change == u"off") {
            // The prices are passed on unchanged and only the list of types shrinks to voiture, so
            // it is the list that decides whether the entry may go on.
            controller.saveParking(central.copyWith(
                central.name, central.prices, central.helmetPrice, true, {VehicleType::voiture}));
        } else {
            const Parking cars = controller.createParking(QStringLiteral("Garage"));
            controller.saveParking(
                cars.copyWith(cars.name, cars.prices, 0, true, {VehicleType::voiture}));
            // Takes the new parking from the controller's list, so the copy passed on includes the
            // vehicle types just saved.
            controller.switchParking(controller.parkings().back());
        }
        // The closed page may already be deleted, which makes the QPointer null, or may only have
        // left the top of the stack; either counts as closed.
        QTRY_VERIFY(entry.isNull() || f.navigator()->top() != entry);
        // The message is looked up on the window's column, since one attached to the entry page
        // would vanish with it.
        MessageBar* bar = MessageBar::current(f.window->frame.column());
        QVERIFY(bar != nullptr);
        QCOMPARE(bar->kind(), MessageKind::failure);
        QCOMPARE(
            bar->text(),
            QStringLiteral(
                "«\u00A0Moto\u00A0» n'est plus proposé dans ce parking\u00A0: entrée annulée."));
        QCOMPARE(f.app.data.count("SELECT COUNT(*) FROM parking_sessions"), std::int64_t{0});

        // The home screen opens none either.
        QTRY_COMPARE(f.navigator()->depth(), 0);
        detach(f.home()->openEntry(VehicleType::moto));
        // As nothing is expected to open, there is no event to poll for; 50 ms leaves time for a
        // page to show up by mistake.
        QTest::qWait(50);
        QCOMPARE(f.navigator()->depth(), 0);
        // "n'est pas" instead of "n'est plus" shows that this is a new message from the refused
        // opening, not the earlier one still on display.
        QCOMPARE(MessageBar::current(f.window->frame.column())->text(),
                 QStringLiteral("«\u00A0Moto\u00A0» n'est pas proposé dans ce parking."));
    }

    void syncIndicatorFollowsTheService() {
        HomeFixture f;
        SyncPort& sync = *f.app.sync;
        auto* indicator = child<SyncIndicator>(f.home(), QStringLiteral("sync-indicator"));
        QVERIFY(indicator != nullptr);
        QVERIFY(!indicator->isVisible());
        // Gathers icon, colour and tool tip into one list, so a single comparison covers all
        // three. color() must stay opaque even during a pulse; the fading shows only in the
        // palette, which is checked separately.
        const auto shown = [indicator] {
            return QStringList{indicator->text(), indicator->color().name(QColor::HexArgb),
                               indicator->toolTip()};
        };
        const auto expected = [](char16_t icon, QRgb color, const QString& tip) {
            return QStringList{glyph(icon), QColor::fromRgb(color).name(QColor::HexArgb), tip};
        };

        QCoro::waitFor(sync.saveConfig(SyncConfig{kRepo, kToken}));
        QVERIFY(indicator->isVisible());
        QCOMPARE(shown(), expected(icons::kCloudDone, colors::kSyncDone, "Synchronisé"));

        // While a push runs: the amber cloud, fading in and out when animations play.
        f.server.setDelay(150ms);
        // Animations are switched on just for this stretch, since the pulse would not play
        // otherwise, and switched off again before the steady state is checked.
        anim::setInstant(false);
        // Detached so that the checks run while the push is still under way; the server's delay
        // keeps it in that state long enough.
        detach(pushIgnoringFailure(sync));
        QTRY_COMPARE(sync.state(), SyncState::syncing);
        // Icon and colour change during the push, but the tool tip keeps the text of the last
        // finished sync.
        QCOMPARE(shown(), expected(icons::kCloudSync, colors::kAmber, "Synchronisé"));
        QVERIFY(indicator->isPulsing());
        QTRY_VERIFY(indicator->palette().color(QPalette::WindowText).alphaF() < 0.8f);
        anim::setInstant(true);
        // Each delayed answer adds 150 ms, so this wait is allowed ten seconds, twice the default
        // of the QTRY macros.
        QTRY_COMPARE_WITH_TIMEOUT(sync.state(), SyncState::ok, 10000);
        QCOMPARE(shown(), expected(icons::kCloudDone, colors::kSyncDone, "Synchronisé"));
        QVERIFY(!indicator->isPulsing());
        QCOMPARE(indicator->palette().color(QPalette::WindowText).alphaF(), 1.0f);

        f.server.setDelay(0ms);
        f.server.setOutage(GitHubServer::Outage::serverError);
        // If nothing were due, the push might have no reason to contact the server and would then
        // never meet the outage.
        f.app.clock.advance(std::chrono::minutes(30));  // the live figures are due again
        QCoro::waitFor(pushIgnoringFailure(sync));
        QCOMPARE(sync.state(), SyncState::error);
        QVERIFY(sync.lastError().has_value());
        QCOMPARE(shown(), expected(icons::kCloudOff, colors::kSyncError, *sync.lastError()));

        // Removing the configuration hides the indicator entirely, in contrast to the unreadable
        // token below.
        QCoro::waitFor(sync.saveConfig(std::nullopt));
        QVERIFY(!indicator->isVisible());

        // A token this computer cannot open: switched off, and said so.
        f.app.data.store->setMeta(SyncConfigStore::repoKey(), kRepo);
        // Written directly to the stored settings, going round saveConfig, and picked up by load()
        // as it would be at a start.
        f.app.data.store->setMeta(SyncConfigStore::tokenKey(), QStringLiteral("enc1:AAAA"));
        sync.load();
        // The state is off, as it is without a configuration, yet the indicator stays visible, so
        // its visibility cannot be derived from the state alone.
        QCOMPARE(sync.state(), SyncState::off);
        QVERIFY(indicator->isVisible());
        QCOMPARE(shown(), expected(icons::kCloudOff, colors::kSyncError, unreadableTokenNotice()));
        QCOMPARE(indicator->accessibleName(), unreadableTokenNotice());
    }

    void scanPageClosedBumpsTheRevision() {
        HomeFixture f;
        const int before = f.app.controller->revision();
        QTest::mouseClick(child(f.home(), QStringLiteral("open-scan")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<TicketScanScreen*>(f.navigator()->top()) != nullptr);
        // Nothing was scanned; closing the page is enough to move the revision, just as for an
        // entry page closed without saving.
        QVERIFY(f.navigator()->top()->goBack());
        QTRY_COMPARE(f.app.controller->revision(), before + 1);
    }

    // What the printer reports shows on the header's dot: red, and said by the printer
    // button's tool tip and accessible name; a ready printer keeps the plain "Imprimante".
    void printerDotTellsTheFault_data() {
        QTest::addColumn<std::optional<PrinterFault>>("fault");
        QTest::addColumn<QString>("text");
        // An empty optional stands for a printer that reports no fault; the dot then has no tool
        // tip at all.
        QTest::newRow("ready") << std::optional<PrinterFault>() << QString();
        // Rows come from the application's own fault table, so a fault added there is tested
        // without a change here. Its label serves as row name and as expected text.
        for (const PrinterFaultInfo& info : kPrinterFaults) {
            const QString text = QString::fromUtf16(info.label);
            QTest::newRow(qPrintable(text)) << std::optional(info.value) << text;
        }
    }

    void printerDotTellsTheFault() {
        QFETCH(std::optional<PrinterFault>, fault);
        QFETCH(QString, text);
        HomeFixture f;
        // Casting to a reference throws std::bad_cast if the fixture's printer is not the scripted
        // one, so a wrong set-up cannot pass unnoticed.
        auto& api = dynamic_cast<ScriptedPrinterApi&>(f.app.side->printer.api());
        // A single scripted answer is enough, as the test asks for the status once.
        api.statuses = {fault ? PrinterStatus::faulty(*fault) : PrinterStatus::ready()};

        QCoro::waitFor(f.app.side->printer.checkStatus());

        HomeScreen* home = f.home();
        auto* dot = child<PrinterStatusDot>(home, QStringLiteral("home-printer-dot"));
        auto* button = child<QToolButton>(home, QStringLiteral("home-printer"));
        // A faulty printer still counts as connected; only fault() tells it apart from a ready
        // one.
        QCOMPARE(dot->state(), PrinterState::connected);
        QCOMPARE(dot->fault(), fault);
        QCOMPARE(dot->toolTip(), text);
        const QString expected =
            fault ? QStringLiteral("Imprimante · ") + text : QStringLiteral("Imprimante");
        QCOMPARE(button->toolTip(), expected);
        QCOMPARE(button->accessibleName(), expected);
        const QColor colour = QColor::fromRgb(fault ? colors::kDanger : colors::kSuccess);
        QCOMPARE(PrinterStatusDot::colorFor(dot->state(), dot->fault()), colour);
        // The dot is also checked as drawn. dotRect() is in logical pixels and the image in device
        // pixels, so the centre is scaled: (6, 6) at a ratio of 2 becomes (12, 12).
        const QImage shot = dot->grab().toImage();
        const QPoint centre = (dot->dotRect().center() * shot.devicePixelRatio()).toPoint();
        const QColor drawn = shot.pixelColor(centre);
        // Two steps per channel are allowed for rounding while drawing: an expected 200 passes
        // from 198 to 202.
        QVERIFY2(std::abs(drawn.red() - colour.red()) <= 2 &&
                     std::abs(drawn.green() - colour.green()) <= 2 &&
                     std::abs(drawn.blue() - colour.blue()) <= 2,
                 qPrintable(drawn.name()));
    }
};

// Supplies main() with a QApplication. The moc output is included below because the Q_OBJECT class
// is declared in a source file and not in a header.
QTEST_MAIN(TestHomeScreen)
#include "test_home_screen.moc"
