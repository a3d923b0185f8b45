/*
 * Drives the screen of the stays still in the parking through its real widgets, with taps, keys
 * and drags, and reads the results back from widgets, painted pixels and the database. A test
 * builds an Inside, stores stays with enter(), calls show(), then acts and checks; the helpers
 * that look into the screen need show() to have run. Stays stored before show() come with the
 * first load, while those stored later stay unseen until something reloads the list, which is how
 * tests tell a reload from a redraw. Expected durations and exit times count from a fixture clock
 * that stands at 08:00 on 14 March 2025.
 */
#include <SQLiteCpp/Database.h>

#include <QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QScroller>
#include <QToolButton>
#include <QtTest>

#include "app/app_frame.h"
#include "app/inside_screen.h"
#include "app/session_sheet.h"
#include "escpos_reader.h"
#include "support/app_fixture.h"
#include "support/app_look.h"
#include "support/beside_message.h"
#include "support/gestures.h"
#include "tickets/bluetooth_printer.h"
#include "tickets/ticket_qr.h"
#include "tickets/ticket_scan_service.h"
#include "tickets/ticket_sheet.h"
#include "tickets/ticket_view.h"
#include "ui/bottom_sheet.h"
#include "ui/empty_state.h"
#include "ui/icons.h"
#include "ui/message_bar.h"
#include "ui/overlay_dialog.h"
#include "ui/session_list_model.h"
#include "ui/session_list_view.h"
#include "ui/spinner.h"
#include "ui/tambelio_theme.h"
#include "ui/title_bar.h"

using namespace tambelio;
using testing::at;
using testing::child;

namespace {

// Selected by the reprint test that expects paper; the other tests select no printer, which the
// "Aucune imprimante choisie" test relies on.
const BtDevice kPos58{QStringLiteral("POS-58"), QStringLiteral("printer:POS-58")};

// An aggregate filled by position, as in {"PCA-000044", "BB 22", VehicleType::moto}: what is left
// out keeps its default, and reordering the fields would change the meaning of every brace list
// below.
struct Stay {
    QString ticket;
    QString plate;
    VehicleType type = VehicleType::moto;
    // Borrowed text, not a copy: the characters must live until enter() has parsed them. The
    // default is one hour before the fixture's 08:00.
    const char* enteredAt = "2025-03-14T07:00:00.000";
    int helmets = 0;
    Money price = 100;
};

// An installed parking with Awa signed in, and the inside screen in a 560 × 940 frame.
struct Inside {
    // Declared before the frame so that it is destroyed after it: the screen is built on a
    // reference to the controller held here.
    testing::AppFixture app;
    AppFrame frame;
    // Null until show() has run, and null again once the widget is deleted.
    QPointer<InsideScreen> screen;

    // Signing in comes before any enter(), because enter() stamps each stay with the store's user
    // name and the sheet tests expect to read that name beside the entry time.
    Inside() {
        const AppUser admin = app.installed();
        app.auth->login(admin, QStringLiteral("1234"));
    }

    // Writes straight to the session store and does not call changed(), so a screen already on
    // show is not told about the new stay. Returns the id under which the stay was saved, which
    // row(), openSheet() and exitedAt() take.
    std::int64_t enter(const Stay& stay) {
        ParkingSession s;
        s.ticketNumber = stay.ticket;
        s.licensePlate = stay.plate;
        s.vehicleType = stay.type;
        s.enteredAt = at(stay.enteredAt);
        s.enteredBy = app.controller->sessions()->userName();
        s.helmetCount = stay.helmets;
        s.price = stay.price;
        return app.controller->sessions()->save(s);
    }

    // Builds the screen at this point and not in the constructor, so that stays entered or spoiled
    // beforehand are part of its first load. Callers read the rows right after it returns, without
    // waiting.
    void show() {
        screen = new InsideScreen(*app.controller);
        frame.resize(560, 940);
        frame.setPage(screen);
        frame.show();
        // A failed check returns from this helper alone; the calling test is marked as failed but
        // runs on.
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
    }

    QString title() const { return screen->findChild<TitleBar*>()->title(); }
    QLineEdit* search() const { return child<QLineEdit>(screen, QStringLiteral("inside-search")); }
    EmptyState* empty() const { return child<EmptyState>(screen, QStringLiteral("inside-empty")); }
    SessionListView* list() const {
        return child<SessionListView>(screen, QStringLiteral("inside-list"));
    }
    // The row of the stay with this id, invalid when it is not listed.
    QModelIndex row(std::int64_t id) const {
        // The row number comes from the screen's model and is used in the view's model, so both
        // must number the rows alike; a sorting proxy between them would break this lookup.
        return list()->model()->index(screen->model()->rowOf(id), 0);
    }

    // The tickets of the rows shown, top to bottom: listed by the view, one below the other.
    QStringList shown() const {
        QStringList tickets;
        SessionListView* view = list();
        // A hidden list counts as showing nothing, whatever rows its model still holds.
        if (view == nullptr || !view->isVisible()) {
            return tickets;
        }
        // Starts at -1 so that a first tile at top 0 passes. A tile scrolled above the viewport
        // has a negative top and is reported, so the list must be at its top when this is called.
        int bottom = -1;
        for (int r = 0; r < view->model()->rowCount(); ++r) {
            const QModelIndex index = view->model()->index(r, 0);
            const QRect tile = view->tileRect(index);
            // QRect::bottom() is the last pixel inside the tile: a tile at top 0 that is 10 high
            // has bottom 9, so the next one may start at 10 and touching tiles pass.
            if (tile.isEmpty() || tile.top() <= bottom) {
                // Returned in place of the tickets, so that the caller's QCOMPARE fails and prints
                // which row is misplaced.
                return {QStringLiteral("row %1 is not laid out below the previous one").arg(r)};
            }
            bottom = tile.bottom();
            tickets << index.data(SessionListModel::TicketRole).toString();
        }
        return tickets;
    }

    // Looks through the frame's whole column, where sheets and dialogs live too, and not just
    // inside the screen.
    void click(const QString& key) const {
        QWidget* target = child(frame.column(), key);
        QVERIFY2(target != nullptr, qPrintable(key));
        // Some buttons stay in the tree while hidden, such as "sheet-exit" after an exit; this
        // names the key instead of letting the click go nowhere.
        QVERIFY2(target->isVisible(), qPrintable(key));
        QTest::mouseClick(target, Qt::LeftButton);
    }

    // Taps the stay's row, where the tile is drawn.
    SessionSheet* openSheet(std::int64_t id) {
        const QModelIndex index = row(id);
        if (!index.isValid()) {
            return nullptr;
        }
        // Scrolls first, since a tap can land only on a tile inside the viewport; tileRect() is
        // then asked again because scrolling moves the tile.
        list()->scrollTo(index);
        // The event goes to the viewport, which receives the mouse in a scroll area and whose
        // coordinates tileRect() uses.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->tileRect(index).center());
        // Looked up without waiting: the sheet must exist as soon as the tap has been handled, and
        // the result is null when the tap opened none.
        auto* sheet = child<SessionSheet>(frame.column(), QStringLiteral("session-sheet"));
        return sheet;
    }

    OverlayDialog* dialog() const {
        return child<OverlayDialog>(frame.column(), QStringLiteral("dialog"));
    }

    // Null while no bar is up, which tests use both to wait for a message and to check that none
    // came.
    MessageBar* message() const { return MessageBar::current(frame.column()); }

    // Writes `value` as it is into a column of the stay's row, as another program could.
    void spoil(std::int64_t id, const char* column, const QString& value) {
        // The column name is joined into the SQL because a parameter can stand for a value but not
        // for an identifier; callers pass literals. The value itself is bound, so it is stored
        // exactly as given.
        SQLite::Statement q(*app.data.db, std::string("UPDATE parking_sessions SET ") + column +
                                              " = ? WHERE id = ?");
        q.bind(1, value.toStdString());
        q.bind(2, static_cast<int64_t>(id));
        // exec() returns the number of rows changed, so 1 confirms that the id named a stored
        // stay.
        QCOMPARE(q.exec(), 1);
    }

    // Reads the column itself, past the controller and the widgets. An empty optional means NULL,
    // a stay still inside; the id must belong to a stored row, since getColumn() throws when the
    // step found none.
    std::optional<QString> exitedAt(std::int64_t id) {
        SQLite::Statement q(*app.data.db, "SELECT exited_at FROM parking_sessions WHERE id = ?");
        q.bind(1, static_cast<int64_t>(id));
        q.executeStep();
        if (q.getColumn(0).isNull()) {
            return std::nullopt;
        }
        return QString::fromStdString(q.getColumn(0).getString());
    }
};

// Three stays: a moto with plate, a car with plate entered first, a bicycle without plate
// entered last.
struct ThreeStays {
    // Members are initialised in the order declared here, so the stays are saved as moto, car,
    // bicycle. None of the three sort orders gives that sequence, so a list left in saving order
    // fails every sort check.
    std::int64_t moto;
    std::int64_t car;
    std::int64_t bike;

    explicit ThreeStays(Inside& w)
        : moto(w.enter({"PCA-000001", "11 AB 2345", VehicleType::moto, "2025-03-14T07:00:00.000"})),
          car(w.enter({"PCA-000042", "AA 1111", VehicleType::voiture, "2025-03-14T06:00:00.000"})),
          bike(w.enter({"PCA-000043", "", VehicleType::velo, "2025-03-14T07:30:00.000"})) {}
};

// Paints the chip and reads one pixel at mid height, 6 pixels from the right edge, to get its
// background rather than its icon or text. Width and height are logical sizes used as image
// coordinates, so this needs a device pixel ratio of 1.
QColor fillOf(QWidget* chip) {
    return chip->grab().toImage().pixelColor(chip->width() - 6, chip->height() / 2);
}

}  // namespace

// QtTest runs the private slots in the order declared, and a slot ending in _data supplies the
// rows for the slot of the same name. Each test has its own Inside, so no stay, revision or
// message carries over to the next.
class TestInsideScreen : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other tests, so that widgets are created with the application's look;
    // if it fails, QtTest runs none of the tests.
    void initTestCase() { QVERIFY(testing::applyAppLook()); }

    void listsTheStaysInsideOldestFirst() {
        Inside w;
        ThreeStays stays(w);
        // A stay that left is not listed.
        const std::int64_t gone = w.enter({"PCA-000044", "BB 22", VehicleType::moto});
        // Closes the stay in the store before the screen exists: four are saved, and the title
        // must say 3.
        w.app.controller->sessions()->markExited(gone, at("2025-03-14T07:45:00.000"));
        w.show();
        // Checked with no wait, as are the rows and the spinner: the first load has to be over
        // when show() returns.
        QCOMPARE(w.title(), QStringLiteral("Au parking · 3"));
        QCOMPARE(w.shown(), (QStringList{"PCA-000042", "PCA-000001", "PCA-000043"}));
        QVERIFY(!child(w.screen, QStringLiteral("inside-spinner"))->isVisible());
        QVERIFY(w.empty() == nullptr);
        QCOMPARE(w.search()->placeholderText(), QStringLiteral("Plaque ou n° de ticket"));
        // The loaded revision is the mark of a reload that later tests compare; it must equal the
        // controller's after the first load.
        QCOMPARE(w.screen->loadedRevision(), w.app.controller->revision());
        // One card draws the frame; the rows sit flat in it, an indented line between them.
        SessionListView* list = w.list();
        // The tile rectangles are in viewport coordinates, so they index straight into this image.
        const QImage shot = list->viewport()->grab().toImage();
        const QRect first = list->tileRect(w.row(stays.car));
        const QRect second = list->tileRect(w.row(stays.moto));
        const QColor hairline = QColor::fromRgb(colors::kHairline);
        // Five pixels above the first tile lies the card's own top border, so the tiles do not
        // reach the card's edge there.
        QCOMPARE(shot.pixelColor(first.center().x(), first.top() - 5), hairline);  // card's top
        // This and the next check read the same pixel row, just above the second tile: white at 20
        // pixels from the left and hairline at 80, so the divider has to begin between the two.
        QCOMPARE(shot.pixelColor(first.left() + 20, second.top() - 1), QColor(Qt::white));
        QCOMPARE(shot.pixelColor(first.left() + 80, second.top() - 1), hairline);   // divider
        QCOMPARE(shot.pixelColor(first.left() - 1, first.center().y()), hairline);  // card's side
    }

    void search_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("tickets");
        // Case and spaces are dropped on both sides: "11 ab" becomes 11AB, which is found in
        // 11AB2345 but not in the car's AA1111.
        QTest::newRow("plate, lower case with spaces") << "11 ab" << QStringList{"PCA-000001"};
        QTest::newRow("plate, squeezed") << "ab2345" << QStringList{"PCA-000001"};
        // The digits match inside the ticket number, without its "PCA-" prefix.
        QTest::newRow("ticket digits") << "000042" << QStringList{"PCA-000042"};
        // The part typed is common to PCA-000042 and PCA-000043, while PCA-000001 differs at the
        // fifth digit.
        QTest::newRow("ticket prefix") << "pca-00004" << QStringList{"PCA-000042", "PCA-000043"};
        QTest::newRow("nothing") << "ZZ 99" << QStringList{};
    }
    void search() {
        QFETCH(QString, typed);
        QFETCH(QStringList, tickets);
        Inside w;
        ThreeStays stays(w);
        w.show();
        // The text arrives one key at a time through the field, and the rows are read right after
        // the last key, so filtering must not lag behind typing.
        QTest::keyClicks(w.search(), typed);
        // The query keeps the text as typed; the folding of case and spaces belongs to the
        // matching.
        QCOMPARE(w.screen->query(), typed);
        QCOMPARE(w.shown(), tickets);
        // The count ignores the search.
        QCOMPARE(w.title(), QStringLiteral("Au parking · 3"));
        if (tickets.isEmpty()) {
            QVERIFY(w.empty() != nullptr && w.empty()->isVisible());
            QCOMPARE(w.empty()->title(), QStringLiteral("Aucun véhicule au parking"));
            QCOMPARE(w.empty()->message(), QStringLiteral("Tous les véhicules sont sortis."));
        } else {
            QVERIFY(w.empty() == nullptr);
        }
        // Clearing the search shows every stay again, without reloading.
        w.search()->clear();
        QCOMPARE(w.shown().size(), 3);
        QVERIFY(w.empty() == nullptr);
    }

    void emptyParking() {
        Inside w;
        w.show();
        QCOMPARE(w.title(), QStringLiteral("Au parking · 0"));
        QVERIFY(w.empty() != nullptr && w.empty()->isVisible());
        // The list view is still there with an empty model, so list() can be used even when the
        // empty state is what shows.
        QCOMPARE(w.list()->model()->rowCount(), 0);
    }

    void sortMenu_data() {
        // The object name of the menu's action, by which the test finds it; the label is checked
        // apart.
        QTest::addColumn<QString>("item");
        QTest::addColumn<InsideSort>("sort");
        QTest::addColumn<QStringList>("tickets");
        QTest::newRow("oldest") << "sort-oldest" << InsideSort::oldest
                                << QStringList{"PCA-000042", "PCA-000001", "PCA-000043"};
        QTest::newRow("newest") << "sort-newest" << InsideSort::newest
                                << QStringList{"PCA-000043", "PCA-000001", "PCA-000042"};
        // The bicycle has no plate: it comes first.
        QTest::newRow("plate") << "sort-plate" << InsideSort::plate
                               << QStringList{"PCA-000043", "PCA-000001", "PCA-000042"};
    }
    void sortMenu() {
        QFETCH(QString, item);
        QFETCH(InsideSort, sort);
        QFETCH(QStringList, tickets);
        Inside w;
        ThreeStays stays(w);
        w.show();
        auto* button = child<QToolButton>(w.screen, QStringLiteral("inside-sort"));
        QCOMPARE(button->toolTip(), QStringLiteral("Trier"));
        // Away from the current order first, so that every row changes something.
        w.screen->setSort(sort == InsideSort::newest ? InsideSort::plate : InsideSort::newest);
        // Compared again at the end: sorting rearranges the stays already loaded and must not read
        // the store again.
        const int revision = w.screen->loadedRevision();

        QTest::mouseClick(button, Qt::LeftButton);
        auto* menu = child<QMenu>(w.screen, QStringLiteral("inside-sort-menu"));
        // The menu has to be up before the tap below, which aims at the place where the action is
        // drawn.
        QTRY_VERIFY(menu->isVisible());
        QStringList texts;
        for (const QAction* action : menu->actions()) {
            texts << action->text();
        }
        QCOMPARE(texts, (QStringList{"Les plus anciens d'abord", "Les plus récents d'abord",
                                     "Par plaque"}));
        QAction* action = menu->findChild<QAction*>(item);
        // Taps the action's rectangle instead of triggering the action, so that the menu also has
        // to close by itself.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        QTRY_VERIFY(!menu->isVisible());
        // For the "newest" row this and the check mark carry the proof: with these stays the plate
        // order set beforehand lists the same tickets.
        QCOMPARE(w.screen->sort(), sort);
        QCOMPARE(w.shown(), tickets);
        // The current order is the one marked.
        for (const QAction* other : menu->actions()) {
            // Checks every action, so two marks at once fail as surely as none.
            QCOMPARE(other->isChecked(), other == action);
        }
        QCOMPARE(w.screen->loadedRevision(), revision);
    }

    void sortAppliesToTheSearchResult() {
        // The lambda is called on the spot so that the vector can be const once filled. No screen
        // is needed, since visible() works on a plain list of stays.
        const std::vector<ParkingSession> sessions = [] {
            std::vector<ParkingSession> list(3);
            list[0].ticketNumber = QStringLiteral("PCA-000010");
            list[0].licensePlate = QStringLiteral("ZZ 10");
            list[0].enteredAt = at("2025-03-14T06:00:00.000");
            list[1].ticketNumber = QStringLiteral("PCA-000011");
            list[1].licensePlate = QStringLiteral("AA 10");
            list[1].enteredAt = at("2025-03-14T06:00:00.000");
            list[2].ticketNumber = QStringLiteral("PCA-000012");
            list[2].licensePlate = QStringLiteral("AA 20");
            list[2].enteredAt = at("2025-03-14T05:00:00.000");
            return list;
        }();
        auto tickets = [](const std::vector<ParkingSession>& list) {
            QStringList out;
            for (const auto& s : list) {
                out << s.ticketNumber;
            }
            return out;
        };
        // The spaces in " 1 0" vanish, leaving "10", which is in the plates ZZ10 and AA10 but in
        // neither the plate nor the ticket of the third stay. By plate, AA 10 then comes before ZZ
        // 10, the reverse of their order in the input.
        QCOMPARE(
            tickets(InsideScreen::visible(sessions, QStringLiteral(" 1 0"), InsideSort::plate)),
            (QStringList{"PCA-000011", "PCA-000010"}));
        // Equal entry times keep the store's order.
        QCOMPARE(tickets(InsideScreen::visible(sessions, {}, InsideSort::oldest)),
                 (QStringList{"PCA-000012", "PCA-000010", "PCA-000011"}));
        // Newest first is not the oldest order reversed: that would give 12, 11, 10 read backwards
        // as 11, 10, 12. The two stays of 06:00 must keep 10 before 11 here too.
        QCOMPARE(tickets(InsideScreen::visible(sessions, {}, InsideSort::newest)),
                 (QStringList{"PCA-000010", "PCA-000011", "PCA-000012"}));
    }

    void entryDateFromTwentyHours_data() {
        QTest::addColumn<QString>("enteredAt");
        QTest::addColumn<bool>("dated");
        QTest::addColumn<QString>("subtitle");
        // From 12:01 on the 13th to 08:00 on the 14th is 19 h 59, one minute short of the limit,
        // so the time stands alone.
        QTest::newRow("19 h 59") << "2025-03-13T12:01:00.000" << false
                                 << QStringLiteral("Entrée 12:01 · 19 h 59");
        // Exactly 20 hours already counts as long, so the limit is inclusive and the date takes
        // the place of "Entrée".
        QTest::newRow("20 h") << "2025-03-13T12:00:00.000" << true
                              << QStringLiteral("13/03/2025 12:00 · 20 h 00");
        // Three days and one hour, 73 hours in all, are written in days and hours, without
        // minutes.
        QTest::newRow("3 days") << "2025-03-11T07:00:00.000" << true
                                << QStringLiteral("11/03/2025 07:00 · 3 j 1 h");
    }
    void entryDateFromTwentyHours() {
        QFETCH(QString, enteredAt);
        QFETCH(bool, dated);
        QFETCH(QString, subtitle);
        Inside w;
        // The bytes made by qPrintable() live until the end of this whole statement, which covers
        // the call that parses them.
        const std::int64_t id =
            w.enter({"PCA-000001", "11 AB 2345", VehicleType::moto, qPrintable(enteredAt)});
        w.show();
        const QModelIndex row = w.row(id);
        QVERIFY(row.isValid());
        // The flag and the text are separate roles of the row, so both are checked to agree.
        QCOMPARE(row.data(SessionListModel::ShowDateRole).toBool(), dated);
        QCOMPARE(row.data(SessionListModel::SubtitleRole).toString(), subtitle);
    }

    void chipsFilterByTypeAndReload() {
        Inside w;
        ThreeStays stays(w);
        w.show();
        QStringList keys;
        // findChildren() follows the order of the child objects, so the comparison below fixes the
        // order of the chips as well as their presence.
        for (auto* chip :
             child(w.screen, QStringLiteral("inside-chips"))->findChildren<QPushButton*>()) {
            keys << chip->objectName();
        }
        QCOMPARE(keys, (QStringList{"chip-all", "chip-moto", "chip-voiture", "chip-tricycle",
                                    "chip-velo"}));
        auto* all = child<QPushButton>(w.screen, QStringLiteral("chip-all"));
        auto* car = child<QPushButton>(w.screen, QStringLiteral("chip-voiture"));
        QCOMPARE(all->text(), QStringLiteral("Tous"));
        QCOMPARE(car->text(), QStringLiteral("Voiture"));
        QVERIFY(!car->icon().isNull());
        QVERIFY(all->isChecked());
        // An unselected chip is white; the same pixel must take the vehicle's colour once the chip
        // is selected.
        QCOMPARE(fillOf(car), QColor(Qt::white));

        // A car entered meanwhile shows up: a chip change reloads.
        w.enter({"PCA-000050", "CC 50", VehicleType::voiture, "2025-03-14T07:50:00.000"});
        // One tap must do two things: narrow the list to cars and read the store again, or
        // PCA-000050 would be missing.
        QTest::mouseClick(car, Qt::LeftButton);
        QCOMPARE(w.screen->vehicleFilter(), std::optional(VehicleType::voiture));
        QCOMPARE(w.shown(), (QStringList{"PCA-000042", "PCA-000050"}));
        // The chip changes the count, two cars out of four stays, whereas a search leaves it
        // alone.
        QCOMPARE(w.title(), QStringLiteral("Au parking · 2"));
        QVERIFY(car->isChecked());
        QVERIFY(!all->isChecked());
        QCOMPARE(fillOf(car), vehicleColor(VehicleType::voiture));

        // Tapping the selected chip keeps it.
        QTest::mouseClick(car, Qt::LeftButton);
        QVERIFY(car->isChecked());
        QCOMPARE(w.screen->vehicleFilter(), std::optional(VehicleType::voiture));

        QTest::mouseClick(all, Qt::LeftButton);
        // An empty optional stands for every type; there is no separate value for "Tous".
        QVERIFY(!w.screen->vehicleFilter());
        QVERIFY(all->isChecked());
        QVERIFY(!car->isChecked());
        QCOMPARE(w.shown().size(), 4);
        QCOMPARE(w.title(), QStringLiteral("Au parking · 4"));
    }

    void chipsFollowTheParkingsTypes() {
        Inside w;
        ThreeStays stays(w);
        w.show();
        // Selects the type that is about to be taken away, so that the screen is left holding a
        // filter without a chip.
        QTest::mouseClick(child(w.screen, QStringLiteral("chip-velo")), Qt::LeftButton);
        QCOMPARE(w.shown(), QStringList{"PCA-000043"});
        const Parking parking = *w.app.controller->activeParking();
        // Car is given before moto on purpose for the check below: the chips follow the parking's
        // own order of types, not a fixed one.
        w.app.controller->saveParking(parking.copyWith(parking.name, parking.prices, 0, true,
                                                       {VehicleType::voiture, VehicleType::moto}));
        QStringList keys;
        for (auto* chip :
             child(w.screen, QStringLiteral("inside-chips"))->findChildren<QPushButton*>()) {
            keys << chip->objectName();
        }
        QCOMPARE(keys, (QStringList{"chip-all", "chip-voiture", "chip-moto"}));
        // The bicycle chip is gone: every type is shown again.
        QVERIFY(!w.screen->vehicleFilter());
        QVERIFY(child<QPushButton>(w.screen, QStringLiteral("chip-all"))->isChecked());
        // The bicycle's stay is listed although the parking no longer takes bicycles; removing a
        // type must not hide vehicles that are still inside.
        QCOMPARE(w.shown().size(), 3);
    }

    // The list shows stored stays, not the figures: a refresh of the figures alone neither
    // reloads nor redraws it; a new revision does.
    void figuresAloneLeaveTheListAlone() {
        Inside w;
        w.enter({"PCA-000001", "11 AB 2345"});
        w.show();
        // The guarded pointer turns null if the view is destroyed, which a plain lookup by name
        // would miss when a new view has taken the same name.
        QPointer<QWidget> list = child(w.screen, QStringLiteral("inside-list"));
        QVERIFY(list != nullptr);
        // Stored behind the screen's back: only a reload would show it.
        w.enter({"PCA-000002", "AA 1111", VehicleType::voiture});
        w.app.controller->refreshStats();
        // Carries out pending deleteLater() calls at once. Without it a replaced view would still
        // be alive here and the check on the pointer would prove nothing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The figures did see the second stay, so the single row below shows that the list was
        // left alone, not that nothing was refreshed.
        QCOMPARE(w.app.controller->stats().inside, std::int64_t{2});
        QVERIFY(list != nullptr);
        QCOMPARE(child(w.screen, QStringLiteral("inside-list")), list.data());
        QCOMPARE(w.shown(), QStringList{"PCA-000001"});

        // Announces a new revision, and the list must have reloaded by the time the call returns.
        w.app.controller->changed();
        QCOMPARE(w.shown(), (QStringList{"PCA-000001", "PCA-000002"}));
        QCOMPARE(w.title(), QStringLiteral("Au parking · 2"));
    }

    void sheetShowsTheStay() {
        Inside w;
        // The last two values are the helmets and the price, which the sheet must show as "2" and
        // as 1500 with its thousands apart.
        const std::int64_t id = w.enter({"PCA-000007", "11 AB 2345", VehicleType::tricycle,
                                         "2025-03-14T06:55:00.000", 2, 1500});
        w.show();
        SessionSheet* sheet = w.openSheet(id);
        QVERIFY(sheet != nullptr);
        QCOMPARE(sheet->session().id, std::optional(id));
        QCOMPARE(child<QLabel>(sheet, QStringLiteral("sheet-type"))->text(),
                 QStringLiteral("Tricycle"));
        QCOMPARE(child<QLabel>(sheet, QStringLiteral("sheet-ticket"))->text(),
                 QStringLiteral("PCA-000007"));
        QVERIFY(child(sheet, QStringLiteral("sheet-plate")) != nullptr);
        QCOMPARE(sheet->value(QStringLiteral("Entrée")), QStringLiteral("14/03/2025 06:55 · Awa"));
        QCOMPARE(sheet->value(QStringLiteral("Sortie")), QStringLiteral("Encore au parking"));
        // From 06:55 to the fixture's 08:00, as the stay is still open and its duration runs to
        // the present.
        QCOMPARE(sheet->value(QStringLiteral("Durée")), QStringLiteral("1 h 05"));
        QCOMPARE(sheet->value(QStringLiteral("Casques")), QStringLiteral("2"));
        // The thousands are parted by a narrow no-break space, U+202F; an ordinary space would
        // fail the comparison.
        QCOMPARE(sheet->value(QStringLiteral("Payé")), QStringLiteral("1\u202F500 FCFA"));
        QCOMPARE(child<QLabel>(sheet, QStringLiteral("sheet-Payé"))->text(),
                 QStringLiteral("1\u202F500 FCFA"));
        QVERIFY(child(sheet, QStringLiteral("sheet-reprint"))->isVisible());
        QVERIFY(child(sheet, QStringLiteral("sheet-exit"))->isVisible());
        // The mark exists from the start and is merely hidden, so tests wait for it to be visible,
        // not for it to appear in the tree.
        QVERIFY(!child(sheet, QStringLiteral("sheet-exited"))->isVisible());
    }

    // The stay sheet shows the client ticket of its stay on screen, inside or gone; Escape
    // closes the ticket and leaves the stay sheet open.
    void sheetShowsTheClientTicket_data() {
        QTest::addColumn<bool>("exited");
        QTest::newRow("inside") << false;
        QTest::newRow("gone") << true;
    }
    void sheetShowsTheClientTicket() {
        QFETCH(bool, exited);
        Inside w;
        const std::int64_t id = w.enter({"PCA-000007", "11 AB 2345", VehicleType::tricycle,
                                         "2025-03-14T06:55:00.000", 2, 1500});
        w.show();
        SessionSheet* sheet = w.openSheet(id);
        QVERIFY(sheet != nullptr);
        if (exited) {
            w.click(QStringLiteral("sheet-exit"));
            QTRY_VERIFY(w.dialog() != nullptr);
            QTest::mouseClick(w.dialog()->button(QStringLiteral("confirm")), Qt::LeftButton);
            // The exit finishes after the click returns; the ticket must be asked for once the
            // sheet holds the closed stay.
            QTRY_VERIFY(child(sheet, QStringLiteral("sheet-exited"))->isVisible());
        }
        auto* show = child<QPushButton>(sheet, QStringLiteral("sheet-show-ticket"));
        QVERIFY(show != nullptr);
        QCOMPARE(show->text(), QStringLiteral("Afficher le ticket"));
        w.click(QStringLiteral("sheet-show-ticket"));

        // Assigned inside the macro below, which evaluates its expression again at each try; the
        // pointer keeps the sheet that was found last.
        TicketSheet* ticket = nullptr;
        QTRY_VERIFY((ticket = child<TicketSheet>(w.frame.column(),
                                                 QStringLiteral("ticket-sheet"))) != nullptr);
        // Built from the stay as the sheet holds it now, so in the "gone" row the comparison
        // covers the stay with its exit.
        const TicketDocument expected =
            TicketBuilder(w.app.controller->activeParking()->toSettings())
                .buildClient(sheet->session());
        QCOMPARE(ticket->ticket()->document().number, QStringLiteral("PCA-000007-C"));
        QCOMPARE(ticket->ticket()->document(), expected);
        // Escape is sent to whatever has the focus, so the ticket must have taken it first;
        // otherwise the key would reach the sheet underneath.
        QTRY_VERIFY(ticket->findChild<QPushButton*>(QStringLiteral("ticket-close"))->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(child<TicketSheet>(w.frame.column(), QStringLiteral("ticket-sheet")) ==
                    nullptr);
        QVERIFY(sheet->isVisible());
        // The focus goes back to the button that opened the ticket, so the keyboard carries on
        // where it was.
        QTRY_VERIFY(show->hasFocus());
    }

    void sheetWithoutPlateNorHelmets() {
        Inside w;
        // Two spaces count as no plate, and the helmets keep their default of 0; in both cases the
        // sheet leaves the row out instead of showing it blank.
        const std::int64_t id = w.enter({"PCA-000008", "  ", VehicleType::velo});
        w.show();
        SessionSheet* sheet = w.openSheet(id);
        QVERIFY(child(sheet, QStringLiteral("sheet-plate")) == nullptr);
        QVERIFY(child(sheet, QStringLiteral("sheet-Casques")) == nullptr);
        // Asking for a caption that is not on the sheet gives an empty string.
        QCOMPARE(sheet->value(QStringLiteral("Casques")), QString());
        QCOMPARE(sheet->value(QStringLiteral("Payé")), QStringLiteral("100 FCFA"));
    }

    void exitFromTheSheet() {
        Inside w;
        ThreeStays stays(w);
        w.show();
        const int revision = w.app.controller->revision();
        SessionSheet* sheet = w.openSheet(stays.moto);
        // Tells whether the sheet survived the exit; the raw pointer alone could not be tested
        // once the object was deleted.
        QPointer<SessionSheet> guard(sheet);

        w.click(QStringLiteral("sheet-exit"));
        // The dialog is up as soon as the click returns, and nothing is written before it is
        // answered.
        OverlayDialog* dialog = w.dialog();
        QVERIFY(dialog != nullptr);
        QCOMPARE(child<QLabel>(dialog, QStringLiteral("dialog-title"))->text(),
                 QStringLiteral("Valider la sortie\u00A0?"));
        QCOMPARE(
            child<QLabel>(dialog, QStringLiteral("dialog-message"))->text(),
            QStringLiteral("Sans scanner le ticket PCA-000001. Vérifiez la plaque du véhicule."));
        QCOMPARE(dialog->button(QStringLiteral("cancel"))->text(), QStringLiteral("Annuler"));
        QCOMPARE(dialog->button(QStringLiteral("confirm"))->text(), QStringLiteral("Valider"));
        QTest::mouseClick(dialog->button(QStringLiteral("confirm")), Qt::LeftButton);

        // Looks the mark up again at each try, since the exit is completed after the click on
        // "Valider" returns.
        QTRY_VERIFY(child(w.frame.column(), QStringLiteral("sheet-exited")) != nullptr &&
                    child(w.frame.column(), QStringLiteral("sheet-exited"))->isVisible());
        QCOMPARE(w.exitedAt(stays.moto), QStringLiteral("2025-03-14T08:00:00.000"));
        // One exit raises the revision by exactly one; a second announcement would make every
        // listener reload twice.
        QCOMPARE(w.app.controller->revision(), revision + 1);
        // The sheet stays open and shows the exit.
        QVERIFY(guard);
        QVERIFY(!sheet->isBusy());
        QVERIFY(!sheet->session().isInside());
        QCOMPARE(sheet->session().exitedBy, std::optional(QStringLiteral("Awa")));
        QCOMPARE(sheet->value(QStringLiteral("Sortie")), QStringLiteral("14/03/2025 08:00 · Awa"));
        QCOMPARE(sheet->value(QStringLiteral("Durée")), QStringLiteral("1 h 00"));
        QCOMPARE(child<ExitedMark>(sheet, QStringLiteral("sheet-exited"))->text(),
                 QStringLiteral("Sorti"));
        QCOMPARE(child<ExitedMark>(sheet, QStringLiteral("sheet-exited"))->progress(), 1.0);
        QVERIFY(!child(sheet, QStringLiteral("sheet-exit"))->isVisible());
        QVERIFY(child(sheet, QStringLiteral("sheet-reprint"))->isEnabled());
        // The sheet grew with its content: every row keeps its full height.
        QWidget* panel = w.frame.findChild<BottomSheet*>()->panel();
        // The height may take a few passes of the event loop to settle, so it is waited for. A
        // panel shorter than its heightForWidth() would squeeze its rows.
        QTRY_COMPARE(panel->height(), panel->heightForWidth(panel->width()));
        // The panel grows upwards: its lower edge stays on the column's.
        QCOMPARE(panel->geometry().bottom(), w.frame.column()->rect().bottom());
        // The list reloaded through the revision.
        QCOMPARE(w.screen->loadedRevision(), revision + 1);
        QVERIFY(!w.row(stays.moto).isValid());
        QCOMPARE(w.shown(), (QStringList{"PCA-000042", "PCA-000043"}));
        QCOMPARE(w.title(), QStringLiteral("Au parking · 2"));
    }

    // The sheet left open while a scan at the gate closes the same stay: its "Valider la
    // sortie" keeps the scan's exit and shows it.
    void exitFromASheetLeftOpen() {
        Inside w;
        ThreeStays stays(w);
        w.show();
        SessionSheet* sheet = w.openSheet(stays.moto);
        QVERIFY(sheet->session().isInside());

        // A second store on the same database, with its own device and user, writes past the
        // controller. The open sheet is therefore not told and goes on holding a stay that it
        // takes to be inside.
        ParkSessionStore gate(*w.app.data.db, *w.app.controller->activeParking(),
                              QStringLiteral("dev12345"), QStringLiteral("A"),
                              QStringLiteral("Moussa"));
        // The gate's clock says 07:50 and the application's 08:00, so the recorded time shows
        // which of the two exits was kept.
        TicketScanService scan(gate, [] { return at("2025-03-14T07:50:00.000"); });
        const ScanResult found = scan.lookup(QStringLiteral("PCA-000001"));
        QCOMPARE(found.status, ScanStatus::inside);
        // True because this call is the one that closed the stay.
        QVERIFY(scan.validateExit(*found.session).closedNow);

        w.click(QStringLiteral("sheet-exit"));
        QTest::mouseClick(w.dialog()->button(QStringLiteral("confirm")), Qt::LeftButton);
        QTRY_VERIFY(!sheet->session().isInside());
        QTRY_VERIFY(child(sheet, QStringLiteral("sheet-exited"))->isVisible());
        QVERIFY(!sheet->isBusy());
        // Time and user are both those of the gate: the first exit stands, and the sheet shows
        // what is stored and not what it tried to write.
        QCOMPARE(sheet->value(QStringLiteral("Sortie")),
                 QStringLiteral("14/03/2025 07:50 · Moussa"));
        QCOMPARE(sheet->session().exitedBy, std::optional(QStringLiteral("Moussa")));
        QVERIFY(!child(sheet, QStringLiteral("sheet-exit"))->isVisible());
        QCOMPARE(w.exitedAt(stays.moto), QStringLiteral("2025-03-14T07:50:00.000"));
        QCOMPARE(w.app.data.count("SELECT COUNT(*) FROM parking_sessions WHERE exited_by = "
                                  "'Moussa'"),
                 std::int64_t{1});
        // The stay leaves the list through the late confirmation, as the scan itself did not
        // announce a change.
        QTRY_VERIFY(!w.row(stays.moto).isValid());
    }

    void exitNotConfirmedChangesNothing_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("Annuler") << "cancel";
        QTest::newRow("dismissed") << "escape";
    }
    void exitNotConfirmedChangesNothing() {
        QFETCH(QString, answer);
        Inside w;
        ThreeStays stays(w);
        w.show();
        const int revision = w.app.controller->revision();
        SessionSheet* sheet = w.openSheet(stays.car);
        w.click(QStringLiteral("sheet-exit"));
        // Guarded so that the test can wait for the dialog's destruction, which comes after the
        // answer.
        QPointer<OverlayDialog> dialog = w.dialog();
        if (answer == u"cancel") {
            QTest::mouseClick(dialog->button(QStringLiteral("cancel")), Qt::LeftButton);
        } else {
            // The key goes to the dialog itself; the sheet below must stay open, as the checks
            // after it read from it.
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
        QTRY_VERIFY(dialog.isNull());
        // An empty optional: the column is still NULL, so nothing was written.
        QVERIFY(!w.exitedAt(stays.car));
        // Backing out is not a change, so no listener is made to reload.
        QCOMPARE(w.app.controller->revision(), revision);
        QVERIFY(sheet->session().isInside());
        QVERIFY(!sheet->isBusy());
        QCOMPARE(sheet->value(QStringLiteral("Sortie")), QStringLiteral("Encore au parking"));
        QVERIFY(child(sheet, QStringLiteral("sheet-exit"))->isVisible());
        QVERIFY(child(sheet, QStringLiteral("sheet-exit"))->isEnabled());
        QVERIFY(!child(sheet, QStringLiteral("sheet-exited"))->isVisible());
        QCOMPARE(w.shown().size(), 3);
    }

    void exitWithTheDatabaseLocked() {
        Inside w;
        ThreeStays stays(w);
        w.show();
        const int revision = w.app.controller->revision();
        SessionSheet* sheet = w.openSheet(stays.bike);
        // Another connection holds the file: the write fails with SQLite's own message.
        SQLite::Database other(w.app.data.path().toStdString(), SQLite::OPEN_READWRITE);
        // Takes the lock at once, without waiting for a write of its own, so the exit confirmed
        // next finds the file held.
        other.exec("BEGIN EXCLUSIVE");
        w.click(QStringLiteral("sheet-exit"));
        QTest::mouseClick(w.dialog()->button(QStringLiteral("confirm")), Qt::LeftButton);
        // Allows more than the default wait of QTRY, because a connection may keep trying for its
        // busy timeout before it reports the failure.
        QTRY_VERIFY_WITH_TIMEOUT(w.message() != nullptr, 10000);
        QCOMPARE(w.message()->text(), QStringLiteral("database is locked"));
        QCOMPARE(w.message()->kind(), MessageKind::failure);
        // After a failure the sheet must return to its state before the tap, with the stay inside
        // and both buttons enabled, since the second attempt below uses the same sheet.
        QVERIFY(!sheet->isBusy());
        QVERIFY(sheet->session().isInside());
        QVERIFY(child(sheet, QStringLiteral("sheet-exit"))->isEnabled());
        QVERIFY(child(sheet, QStringLiteral("sheet-reprint"))->isEnabled());
        QCOMPARE(w.app.controller->revision(), revision);
        // Ends the transaction and with it the lock.
        other.exec("COMMIT");

        // Once the file is free, the same sheet closes the stay.
        w.click(QStringLiteral("sheet-exit"));
        QTest::mouseClick(w.dialog()->button(QStringLiteral("confirm")), Qt::LeftButton);
        QTRY_VERIFY(!sheet->session().isInside());
        QVERIFY(w.exitedAt(stays.bike).has_value());
        QVERIFY(!w.row(stays.bike).isValid());
    }

    // A first load that fails stops the spinner and says why; F5 reads again once it can.
    void failedFirstLoadShowsTheError() {
        Inside w;
        ThreeStays stays(w);
        // Created after the stays are saved and before show(), so the entries succeed and the load
        // is what fails; statements on this connection go through again after release().
        testing::FailingStatements failing(*w.app.data.db);
        w.show();
        QVERIFY(!child(w.screen, QStringLiteral("inside-spinner"))->isVisible());
        QVERIFY(w.empty() != nullptr && w.empty()->isVisible());
        QCOMPARE(w.empty()->title(), QStringLiteral("Chargement impossible"));
        // The empty state passes on SQLite's own word for a stopped statement, so the user sees
        // the cause.
        QVERIFY2(w.empty()->message().contains(QStringLiteral("interrupted")),
                 qPrintable(w.empty()->message()));
        failing.release();
        QTest::keyClick(w.screen, Qt::Key_F5);
        QTRY_COMPARE(w.shown().size(), 3);
        // Either outcome will do: the empty state removed, or kept and hidden.
        QVERIFY(w.empty() == nullptr || !w.empty()->isVisible());
    }

    void reprintWithoutPrinter() {
        Inside w;
        ThreeStays stays(w);
        w.show();
        SessionSheet* sheet = w.openSheet(stays.moto);
        w.click(QStringLiteral("sheet-reprint"));
        QTRY_VERIFY(w.message() != nullptr);
        QCOMPARE(w.message()->text(),
                 QStringLiteral("Aucune imprimante choisie. Ouvrez Réglages › Imprimante."));
        QCOMPARE(w.message()->kind(), MessageKind::failure);
        // Waited for apart from the message, since the sheet may still be busy for a moment when
        // the bar appears.
        QTRY_VERIFY(!sheet->isBusy());
        QVERIFY(child(sheet, QStringLiteral("sheet-reprint"))->isEnabled());
        QVERIFY(child(sheet, QStringLiteral("sheet-exit"))->isEnabled());
        // The message sits above the sheet's buttons, which stay in sight and under the mouse.
        const auto covered = [&] {
            // Measured again at each call, because the bar can still be moving; the text it
            // returns names what is covered and becomes the failure message.
            return testing::coveredBy(
                w.message(), {child<QAbstractButton>(sheet, QStringLiteral("sheet-reprint")),
                              child<QAbstractButton>(sheet, QStringLiteral("sheet-exit"))});
        };
        QTRY_VERIFY2(covered().isEmpty(), qPrintable(covered()));
    }

    void reprintSendsTheClientTicket() {
        Inside w;
        ThreeStays stays(w);
        BluetoothThermalPrinter& printer = w.app.side->printer;
        // Selecting a printer is a coroutine; waitFor() runs an event loop until it is done, so
        // the printer is chosen before the screen opens.
        QCoro::waitFor(printer.select(kPos58));
        auto& api = static_cast<testing::ScriptedPrinterApi&>(printer.api());
        // Drops whatever selecting the printer sent, so that the count of 1 below is about the
        // reprint alone.
        api.written.clear();
        w.show();
        SessionSheet* sheet = w.openSheet(stays.moto);
        QList<bool> busy;
        // Records each change in order: the sheet has to go busy once and be free again, with no
        // flicker in between.
        connect(sheet, &SessionSheet::busyChanged, this, [&busy](bool b) { busy << b; });
        w.click(QStringLiteral("sheet-reprint"));
        QTRY_VERIFY(w.message() != nullptr);
        QCOMPARE(w.message()->text(), QStringLiteral("Ticket client réimprimé"));
        QCOMPARE(w.message()->kind(), MessageKind::success);
        QCOMPARE(busy, (QList<bool>{true, false}));

        // The whole ticket leaves in one write, which the reader then decodes as a single job.
        QCOMPARE(api.written.size(), std::size_t(1));
        const testing::EscPosReading reading = testing::readEscPos(api.written.front());
        QVERIFY2(reading.ok(), qPrintable(reading.error));
        QCOMPARE(reading.jobs.size(), std::size_t(1));
        const testing::EscPosJob& job = reading.jobs.front();
        QStringList rows;
        for (const auto& row : job.rows) {
            rows << row.text;
        }
        QVERIFY2(rows.join(u'\n').contains(QStringLiteral("PCA-000001-C")),
                 qPrintable(rows.join(u'\n')));
        QVERIFY2(rows.join(u'\n').contains(QStringLiteral("TICKET CLIENT")),
                 qPrintable(rows.join(u'\n')));
        // One symbol on the ticket, the QR code that the gate scans.
        QCOMPARE(job.symbols.size(), std::size_t(1));
        // The payload printed at entry: number with "-C", plate without spaces, entry minute.
        QCOMPARE(job.symbols.front().data,
                 QByteArray("TMB1|PCA-000001-C|11AB2345|2025-03-14T07:00"));
        // Reads the payload back as a scan would: "-C" is split off, leaving PCA-000001 as the
        // stay's number and the client kind beside it.
        const auto qr = TicketQr::tryParse(QString::fromLatin1(job.symbols.front().data));
        QVERIFY(qr.has_value());
        QCOMPARE(qr->baseNumber, QStringLiteral("PCA-000001"));
        QCOMPARE(qr->kind, TicketKind::client);
    }

    void unreadableStayIsLeftOutAndNamedOnce() {
        Inside w;
        ThreeStays stays(w);
        const std::int64_t broken =
            w.enter({"PCA-000050", "EE 50", VehicleType::moto, "2025-03-14T06:30:00.000"});
        // A day-first date in place of the ISO form that the store writes. At 06:30 the stay would
        // have been second in the list, so its absence is seen in the middle and not at an end.
        w.spoil(broken, "entered_at", QStringLiteral("14/03/2025 06:30"));
        w.show();
        // Every other stay shows, counted, and the spinner has stopped.
        QCOMPARE(w.shown(), (QStringList{"PCA-000042", "PCA-000001", "PCA-000043"}));
        // The count covers the stays that could be read, three out of the four stored.
        QCOMPARE(w.title(), QStringLiteral("Au parking · 3"));
        QVERIFY(!child(w.screen, QStringLiteral("inside-spinner"))->isVisible());
        QVERIFY(!child<Spinner>(w.screen, QStringLiteral("inside-spinner"))->isSpinning());
        QVERIFY(w.empty() == nullptr);
        QVERIFY(w.message() != nullptr);
        QCOMPARE(w.message()->text(),
                 QStringLiteral("Ticket PCA-000050 illisible\u00A0: non affiché"));
        QCOMPARE(w.message()->kind(), MessageKind::failure);

        // Told once: reloading leaves it out again without a second bar.
        delete w.message();
        // Two reloads of different origin, F5 and a chip, both meet the unreadable stay again;
        // neither may bring the bar back.
        QTest::keyClick(w.search(), Qt::Key_F5);
        QTest::mouseClick(child(w.screen, QStringLiteral("chip-moto")), Qt::LeftButton);
        QCOMPARE(w.shown(), QStringList{"PCA-000001"});
        QCOMPARE(w.title(), QStringLiteral("Au parking · 1"));
        QVERIFY(w.message() == nullptr);

        // Another unreadable stay is told when it comes.
        const std::int64_t other =
            w.enter({"PCA-000051", "FF 51", VehicleType::moto, "2025-03-14T07:40:00.000"});
        // The moto chip is still selected, and this stay is a moto, so the reload that follows
        // does read it.
        w.spoil(other, "entered_at", QStringLiteral("demain"));
        w.app.controller->changed();
        QVERIFY(w.message() != nullptr);
        // Names the new ticket alone; PCA-000050 is still unreadable but has been told already.
        QCOMPARE(w.message()->text(),
                 QStringLiteral("Ticket PCA-000051 illisible\u00A0: non affiché"));
        QCOMPARE(w.shown(), QStringList{"PCA-000001"});
    }

    void enterOpensTheCurrentStay() {
        Inside w;
        ThreeStays stays(w);
        w.show();
        SessionListView* list = w.list();
        list->setFocus(Qt::TabFocusReason);
        // One press moves from the car's row to the moto's, so the first row was already current
        // when the list took the focus.
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex(), w.row(stays.moto));
        // The row the keyboard is on wears the focus ring.
        const QRect tile = list->tileRect(w.row(stays.moto));
        const QImage shot = list->viewport()->grab().toImage();
        // Two pixels inside the tile's left edge is where the ring is drawn; the next check reads
        // the same column on the car's row, which must not have it.
        QCOMPARE(shot.pixelColor(tile.left() + 2, tile.center().y()),
                 QColor::fromRgb(colors::kAmber));
        QVERIFY(shot.pixelColor(tile.left() + 2, list->tileRect(w.row(stays.car)).center().y()) !=
                QColor::fromRgb(colors::kAmber));

        // Return opens the same sheet as a tap, for the row that is current.
        QTest::keyClick(list, Qt::Key_Return);
        auto* sheet = child<SessionSheet>(w.frame.column(), QStringLiteral("session-sheet"));
        QVERIFY(sheet != nullptr);
        QCOMPARE(sheet->session().id, std::optional(stays.moto));
    }

    void longListsPaintRowsWithoutAWidgetEach() {
        Inside w;
        constexpr int kStays = 200;
        // Holds the text of the times, since a Stay keeps just a pointer to it.
        std::vector<QByteArray> times;
        for (int i = 0; i < kStays; ++i) {
            // Entries 50 seconds apart: the last is 199 × 50 = 9950 seconds after 04:00, at
            // 06:45:50, so all lie before the fixture's 08:00 and none share a time.
            times.push_back((at("2025-03-14T04:00:00.000") + std::chrono::seconds(50 * i))
                                .toIsoString()
                                .toLatin1());
        }
        for (int i = 0; i < kStays; ++i) {
            // The number is padded to six digits in base ten, from PCA-000001 to PCA-000200.
            w.enter({QStringLiteral("PCA-%1").arg(i + 1, 6, 10, QChar(u'0')),
                     QStringLiteral("AB %1").arg(1000 + i), VehicleType::moto,
                     times[i].constData()});
        }
        w.show();
        QCOMPARE(w.title(), QStringLiteral("Au parking · %1").arg(kStays));
        // Also proves that rows far below the window have a place of their own, since shown()
        // checks the tile of each one.
        QCOMPARE(w.shown().size(), kStays);
        SessionListView* list = w.list();
        // The bound covers the view's own parts, such as viewport and scroll bars; one widget per
        // row would give at least 200.
        QVERIFY2(list->findChildren<QWidget*>().size() < 20,
                 qPrintable(QString::number(list->findChildren<QWidget*>().size())));

        // Beside the card, a tap opens nothing.
        const QModelIndex first = list->model()->index(0, 0);
        // Eight pixels left of the tile is beyond the card's side, which is drawn one pixel from
        // it.
        QTest::mouseClick(
            list->viewport(), Qt::LeftButton, {},
            QPoint(list->tileRect(first).left() - 8, list->tileRect(first).center().y()));
        QVERIFY(child(w.frame.column(), QStringLiteral("session-sheet")) == nullptr);

        // Scrolled to the end, the last stays are drawn in place and open as the first one
        // would. (The tap stays in the top of the window: the offscreen screen, 600 px high,
        // finds no window below it for the replayed press.)
        list->scrollToBottom();
        QCOMPARE(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
        const QModelIndex last = list->model()->index(kStays - 1, 0);
        // The last tile must fit whole in the viewport, so nothing of it is cut off at the end of
        // the scroll.
        QVERIFY(list->viewport()->rect().contains(list->tileRect(last)));
        const QModelIndex near = list->indexAt(QPoint(list->viewport()->width() / 2, 300));
        // Rows 191 to 199 pass, which shows that indexAt() takes the scroll position into account.
        QVERIFY(near.row() > kStays - 10);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->tileRect(near).center());
        auto* sheet = child<SessionSheet>(w.frame.column(), QStringLiteral("session-sheet"));
        QVERIFY(sheet != nullptr);
        // The sheet must be that of the row under the tap; a hit test that ignored scrolling would
        // open one of the first stays.
        QCOMPARE(sheet->session().ticketNumber, near.data(SessionListModel::TicketRole).toString());
    }

    void pullDownReloads_data() {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("long pull") << "pull-far" << true;
        QTest::newRow("short pull") << "pull-short" << false;
        QTest::newRow("F5") << "f5" << true;
    }
    void pullDownReloads() {
        QFETCH(QString, gesture);
        QFETCH(bool, reloads);
        Inside w;
        ThreeStays stays(w);
        w.show();
        // Stored without telling the controller: only a reload finds it.
        w.enter({"PCA-000060", "DD 60", VehicleType::moto, "2025-03-14T07:55:00.000"});
        QCOMPARE(w.shown().size(), 3);
        // F5 is sent to the search field, so the shortcut has to work while the user is typing
        // there.
        if (gesture == u"f5") {
            QTest::keyClick(w.search(), Qt::Key_F5);
        } else {
            QWidget* viewport = w.list()->viewport();
            // 400 pixels must pass the distance that triggers a reload and 60 must fall short of
            // it.
            const int distance = gesture == u"pull-far" ? 400 : 60;
            // The drag starts near the top of the viewport with the list unscrolled, so pulling
            // down goes beyond its beginning.
            testing::pullDown(viewport, QPoint(viewport->width() / 2, 40), distance);
        }
        if (reloads) {
            // The reload may come after the gesture has ended, so the fourth row is waited for.
            QTRY_COMPARE(w.shown().size(), 4);
            QCOMPARE(w.title(), QStringLiteral("Au parking · 4"));
        } else {
            QCOMPARE(w.shown().size(), 3);
        }
    }
};

// Supplies main() with a QApplication, which widgets need. The include after it brings in the
// meta-object code, needed here because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestInsideScreen)
#include "test_inside_screen.moc"
