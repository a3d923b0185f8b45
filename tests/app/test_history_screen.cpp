/*
 * Drives the history screen through its own widgets, against a real database, and checks the list,
 * the summary, the messages and the exported files. A test builds a `History`, stores stays with
 * `enter`, then calls `show()`, which creates the screen and with it the first load; a stay
 * written later appears after a reload. Results are read back from the list's model, mostly
 * through `rows()`. Tests that write an export first build a `DocumentsHome`, which moves the home
 * folder and puts a recording object in place of the share plug-in.
 */
#include <SQLiteCpp/Database.h>

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "app/app_frame.h"
#include "app/history_screen.h"
#include "app/history_summary.h"
#include "app/session_sheet.h"
#include "pdf_reader.h"
#include "support/app_fixture.h"
#include "support/app_look.h"
#include "ui/animated_count.h"
#include "ui/date_range_picker.h"
#include "ui/dropdown.h"
#include "ui/empty_state.h"
#include "ui/message_bar.h"
#include "ui/overlay_dialog.h"
#include "ui/session_list_model.h"
#include "ui/session_list_view.h"
#include "ui/spinner.h"

using namespace tambelio;
using testing::at;
using testing::child;

namespace {

using RowKind = SessionListModel::RowKind;

// Stands in for the host's share plug-in: records the paths it is asked to show.
class RecordingShare : public QObject {
    Q_OBJECT
public:
    // Nothing here hands this object to the screen: its name and its place under the application
    // are what it can be found by.
    explicit RecordingShare(QObject* parent) : QObject(parent) {
        setObjectName(QStringLiteral("tambelio.plugin.share"));
    }
    // Invokable by name, so the caller needs no knowledge of this class. It answers at once and
    // emits the signal later.
    Q_INVOKABLE bool revealFile(const QString& path) {
        paths << path;
        // Queued, so that `revealed` arrives after the call has returned. With `this` as context,
        // the pending call is dropped if the object is deleted first.
        QMetaObject::invokeMethod(
            this, [this, path] { emit revealed(path, true); }, Qt::QueuedConnection);
        return true;
    }
    // One entry per call, in order, so a file shown twice would make the lists differ.
    QStringList paths;

signals:
    void revealed(const QString& path, bool byFileManager);
};

// The user's home in a temporary folder while the test runs, so that exports land there, and
// the share plug-in standing in for the host's.
struct DocumentsHome {
    QTemporaryDir home;
    // Read while the members are initialised, before the constructor's body puts the temporary
    // path in its place.
    QByteArray oldHome = qgetenv("HOME");
    // Owned by the application object, and so deleted by hand below: otherwise the next test would
    // have two objects of the same name.
    RecordingShare* share = new RecordingShare(qApp);

    DocumentsHome() {
        qputenv("HOME", QFile::encodeName(home.path()));
        // By the XDG convention, a file in this folder can send the documents folder elsewhere.
        // Unset, it defaults to .config under HOME, which is the empty temporary folder, so the
        // machine's own settings play no part.
        qunsetenv("XDG_CONFIG_HOME");
    }
    ~DocumentsHome() {
        delete share;
        qputenv("HOME", oldHome);
    }
};

// Filled by position, so the order of the fields matters to the callers. A row may stop after
// `enteredAt` and take a motorbike at 100 without helmets.
struct Stay {
    QString ticket;
    QString plate;
    const char* enteredAt;
    VehicleType type = VehicleType::moto;
    // The price without helmets, which `enter` stores at 50 each: 100 with two helmets counts as
    // 200 in the totals.
    Money price = 100;
    int helmets = 0;
};

// An installed parking with Awa signed in, the clock on Friday 14 March 2025 at 18:00, and
// the history screen in a 560 × 940 frame.
struct History {
    // Declared before the frame, so that the controller outlives the screen that refers to it.
    testing::AppFixture app;
    AppFrame frame;
    // Turns null by itself if the screen is destroyed.
    QPointer<HistoryScreen> screen;

    History() {
        // This time decides what "today" and the other periods mean, and it is the exit time given
        // to a stay let out during a test.
        app.clock.set(at("2025-03-14T18:00:00.000"));
        const AppUser admin = app.installed(QStringLiteral("Gare Routière"));
        app.auth->login(admin, QStringLiteral("1234"));
    }

    // Writes straight to the store without telling the controller, so a screen already open does
    // not follow. Returns the row's id.
    std::int64_t enter(const Stay& stay) {
        ParkingSession s;
        s.ticketNumber = stay.ticket;
        s.licensePlate = stay.plate;
        s.vehicleType = stay.type;
        s.enteredAt = at(stay.enteredAt);
        s.enteredBy = QStringLiteral("Awa");
        s.helmetCount = stay.helmets;
        s.helmetPrice = 50;
        s.price = stay.price;
        return app.controller->sessions()->save(s);
    }

    // Call it after the stays are entered: the first load is over when it returns, and tests read
    // the rows on the next line.
    void show() {
        screen = new HistoryScreen(*app.controller);
        frame.resize(560, 940);
        frame.setPage(screen);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
    }

    SessionListModel* model() const { return screen->model(); }
    // Looked up again at each call, as loads may add or remove it. Null means that no message is
    // in place.
    EmptyState* empty() const { return child<EmptyState>(screen, QStringLiteral("history-empty")); }
    QLineEdit* search() const { return screen->searchField(); }
    MessageBar* message() const { return MessageBar::current(frame.column()); }
    // Searched in the frame's column and not in the screen, since dialogs and messages lie over
    // the page.
    OverlayDialog* dialog() const {
        return child<OverlayDialog>(frame.column(), QStringLiteral("dialog"));
    }

    // The list as read top to bottom: "# date · summary" for a day's header, the ticket for a
    // stay, "note" for the closing note.
    QStringList rows() const {
        // Gives one string per row, so a test can compare order, grouping and totals at once, as
        // in "# 13/03/2025 · 1 · 200 F" followed by "GRA-000002".
        QStringList out;
        for (int r = 0; r < model()->rowCount(); ++r) {
            const QModelIndex index = model()->index(r, 0);
            switch (static_cast<RowKind>(index.data(SessionListModel::RowKindRole).toInt())) {
                case RowKind::dayHeader:
                    out << QStringLiteral("# ") +
                               index.data(SessionListModel::HeaderDateRole).toString() +
                               QStringLiteral(" · ") +
                               index.data(SessionListModel::HeaderSummaryRole).toString();
                    break;
                case RowKind::stay:
                    out << index.data(SessionListModel::TicketRole).toString();
                    break;
                case RowKind::note:
                    out << QStringLiteral("note");
                    break;
            }
        }
        return out;
    }

    void click(const QString& key) const {
        QWidget* target = child(frame.column(), key);
        QVERIFY2(target != nullptr, qPrintable(key));
        // A widget that exists but is hidden is refused here, with its key in the message, since a
        // user could not click it.
        QVERIFY2(target->isVisible(), qPrintable(key));
        QTest::mouseClick(target, Qt::LeftButton);
    }

    void choose(const QString& dropdown, const QString& key) const {
        auto* box = child<Dropdown>(screen, dropdown);
        QVERIFY(box != nullptr);
        // Looks the entry up by its key and not its label; -1 means that the list does not offer
        // it.
        const int index = box->findData(key);
        QVERIFY2(index >= 0, qPrintable(key));
        box->setCurrentIndex(index);
        // `setCurrentIndex` does not emit `activated`, which Qt keeps for a choice made by the
        // user, so it is emitted by hand.
        emit box->activated(index);
    }

    void exportAs(const QString& action) const {
        auto* menu = child<QMenu>(screen, QStringLiteral("history-export-menu"));
        QAction* item = menu->findChild<QAction*>(action);
        QVERIFY(item != nullptr);
        // Runs the entry without opening the menu; the menu itself has its own test.
        item->trigger();
    }
};

// `count` stays of the 14th, one a minute from midnight.
void enterMinutes(History& w, int count) {
    // One transaction around all the inserts. Without it SQLite would commit each stay on its own,
    // which is slow for hundreds of them.
    SQLite::Database& db = w.app.controller->sessions()->database();
    db.exec("BEGIN");
    for (int i = 0; i < count; ++i) {
        ParkingSession s;
        // Six digits padded with zeros: the first stay is GRA-000001 and the 620th is GRA-000620.
        s.ticketNumber = QStringLiteral("GRA-%1").arg(i + 1, 6, 10, QChar(u'0'));
        s.vehicleType = VehicleType::moto;
        // With 620 stays the last one falls at 10:19, still on the 14th and before the clock's
        // 18:00. A count above 1440 would run into the next day.
        s.enteredAt = at("2025-03-14T00:00:00.000") + std::chrono::minutes(i);
        s.price = 100;
        w.app.controller->sessions()->save(s);
    }
    db.exec("COMMIT");
}

// Three days of stays: two on the 14th, one on the 13th, one on the 8th.
void enterWeek(History& w) {
    // Entered oldest first while the list shows newest first, so the order cannot come from the
    // inserts. The days total 500, 200 and 150, which makes 850. The 8th is the earliest day a
    // week ending on the 14th can hold.
    w.enter({"GRA-000001", "AA 1111", "2025-03-08T09:00:00.000", VehicleType::voiture, 500});
    w.enter({"GRA-000002", "BB 2222", "2025-03-13T10:00:00.000", VehicleType::moto, 100, 2});
    w.enter({"GRA-000003", "", "2025-03-14T07:00:00.000", VehicleType::velo, 50});
    w.enter({"GRA-000004", "CC 3333", "2025-03-14T08:30:00.000", VehicleType::moto, 100});
}

}  // namespace

// Each test that needs the screen builds its own `History`, so the stays and filters of one do not
// reach another.
class TestHistoryScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(testing::applyAppLook()); }

    void presetDays_data() {
        QTest::addColumn<QString>("now");
        QTest::addColumn<PeriodPreset>("preset");
        QTest::addColumn<QString>("label");
        QTest::newRow("today") << "2025-03-14T18:00:00" << PeriodPreset::today << "14/03/2025";
        // Ten minutes past midnight on 1 March: yesterday is 28 February, as 2025 is not a leap
        // year.
        QTest::newRow("yesterday over a month's end")
            << "2025-03-01T00:10:00" << PeriodPreset::yesterday << "28/02/2025";
        // Seven days with today included: 14 - 6 = 8.
        QTest::newRow("7 days") << "2025-03-14T18:00:00" << PeriodPreset::week
                                << "08/03/2025 → 14/03/2025";
        // The month stops at today, not at its last day.
        QTest::newRow("this month")
            << "2025-03-14T18:00:00" << PeriodPreset::month << "01/03/2025 → 14/03/2025";
        // When both ends are the same day, the label gives one date and no arrow.
        QTest::newRow("this month on its first day")
            << "2025-03-01T09:00:00" << PeriodPreset::month << "01/03/2025";
        QTest::newRow("7 days over a year's end")
            << "2025-01-03T09:00:00" << PeriodPreset::week << "28/12/2024 → 03/01/2025";
    }
    void presetDays() {
        QFETCH(QString, now);
        QFETCH(PeriodPreset, preset);
        QFETCH(QString, label);
        const auto [first, last] =
            HistoryScreen::presetDays(preset, LocalDateTime::parseOrThrow(now));
        // `dayEnd` stretches the last day to 23:59:59.999, so that stays entered during it belong
        // to the period.
        const HistoryFilter filter = HistoryFilter::today(LocalDateTime::parseOrThrow(now))
                                         .copyWith(first, HistoryFilter::dayEnd(last));
        QCOMPARE(HistoryScreen::periodLabel(filter), label);
        // The period must start at midnight, or the first day's early stays would be left out.
        QCOMPARE(first, first.startOfDay());
    }

    void opensOnTodayAndGroupsByDay() {
        History w;
        enterWeek(w);
        w.show();
        QCOMPARE(w.screen->preset(), PeriodPreset::today);
        QVERIFY(child<QPushButton>(w.screen, QStringLiteral("preset-today"))->isChecked());
        // Equal revisions mean that the list was loaded from the controller's latest state.
        QCOMPARE(w.screen->loadedRevision(), w.app.controller->revision());
        // One day: no header, newest first.
        QCOMPARE(w.rows(), (QStringList{"GRA-000004", "GRA-000003"}));
        HistorySummary* summary = w.screen->summary();
        QCOMPARE(summary->period(), QStringLiteral("14/03/2025"));
        QCOMPARE(summary->count()->value(), 2);
        // 50 for the bicycle and 100 for the motorbike.
        QCOMPARE(summary->total()->value(), 150);

        // A week: a header per day, with its count and total.
        w.click(QStringLiteral("preset-week"));
        // The load is done when the click returns, so nothing is waited for.
        QCOMPARE(w.screen->preset(), PeriodPreset::week);
        QVERIFY(child<QPushButton>(w.screen, QStringLiteral("preset-week"))->isChecked());
        QVERIFY(!child<QPushButton>(w.screen, QStringLiteral("preset-today"))->isChecked());
        QCOMPARE(w.screen->filter().from, at("2025-03-08T00:00:00.000"));
        QCOMPARE(w.screen->filter().to, at("2025-03-14T23:59:59.999"));
        QCOMPARE(w.rows(), (QStringList{"# 14/03/2025 · 2 · 150 F", "GRA-000004", "GRA-000003",
                                        "# 13/03/2025 · 1 · 200 F", "GRA-000002",
                                        "# 08/03/2025 · 1 · 500 F", "GRA-000001"}));
        QCOMPARE(summary->period(), QStringLiteral("08/03/2025 → 14/03/2025"));
        QCOMPARE(summary->count()->value(), 4);
        // The sum of the three headers: 150 + 200 + 500.
        QCOMPARE(summary->total()->value(), 850);
        // Headers are not stays: a tap there opens nothing and the arrows skip them.
        QVERIFY(!(w.model()->flags(w.model()->index(0, 0)) & Qt::ItemIsEnabled));
        QVERIFY(w.screen->list()->tileRect(w.model()->index(0, 0)).isEmpty());
        // The first row under the header does have a tile, so the empty one above belongs to the
        // header and not to the whole list.
        QVERIFY(!w.screen->list()->tileRect(w.model()->index(1, 0)).isEmpty());
        QVERIFY(w.empty() == nullptr);
    }

    void hundredsOfStaysSayWhereTheyStop_data() {
        // The list stops at 500 rows. Whether it is cut depends on how many stays the period has,
        // not on how many could be shown.
        QTest::addColumn<int>("stays");
        QTest::addColumn<int>("unreadable");
        QTest::addColumn<int>("listed");
        QTest::addColumn<bool>("note");
        QTest::newRow("499") << 499 << 0 << 499 << false;
        // The whole period fits: nothing to tell.
        QTest::newRow("500") << 500 << 0 << 500 << false;
        QTest::newRow("501") << 501 << 0 << 500 << true;
        // A damaged row among the first 500 is left out, and the list is still cut.
        QTest::newRow("501, one unreadable") << 501 << 1 << 499 << true;
    }
    void hundredsOfStaysSayWhereTheyStop() {
        QFETCH(int, stays);
        QFETCH(int, unreadable);
        QFETCH(int, listed);
        QFETCH(bool, note);
        History w;
        enterMinutes(w, stays);
        for (int i = 0; i < unreadable; ++i) {
            // The text put in `exited_at` is not a date, so the row cannot be read back. With 501
            // stays the row is number 491, the eleventh from the newest, and therefore among the
            // 500 that are loaded.
            w.app.controller->sessions()->database().exec(
                "UPDATE parking_sessions SET exited_at = 'hier' WHERE id = " +
                std::to_string(stays - 10 - i));
        }
        w.show();
        const QStringList rows = w.rows();
        // All stays are of one day, so no header adds to the count and the note is the one
        // possible extra row.
        QCOMPARE(rows.size(), listed + (note ? 1 : 0));
        QCOMPARE(rows.last() == u"note", note);
        QCOMPARE(w.screen->isCut(), note);
        if (note) {
            QCOMPARE(
                w.model()->index(rows.size() - 1, 0).data(SessionListModel::NoteRole),
                QStringLiteral("500 premières entrées affichées\u00A0: réduisez la période pour "
                               "tout voir."));
        }
        // The summary counts the rows listed: 499 when one of them is unreadable.
        QCOMPARE(w.screen->summary()->count()->value(), listed);
    }

    // A load that fails with nothing shown says so, instead of reading as an empty period.
    void failedLoadIsAnErrorNotAnEmptyPeriod() {
        History w;
        enterWeek(w);
        // In place before `show()`, because the first load runs there.
        testing::FailingStatements failing(*w.app.data.db);
        w.show();
        // A value is set even when the load failed, so the screen does not pass for one that is
        // still loading; the hidden spinner below says the same.
        QVERIFY(w.screen->sessions().has_value());
        EmptyState* state = w.empty();
        QVERIFY(state != nullptr && state->isVisible());
        QCOMPARE(state->title(), QStringLiteral("Chargement impossible"));
        // SQLite's own words for a statement that was stopped, so the reason reaches the user and
        // is not replaced by a general phrase.
        QVERIFY2(state->message().contains(QStringLiteral("interrupted")),
                 qPrintable(state->message()));
        QVERIFY(!child(w.screen, QStringLiteral("history-spinner"))->isVisible());

        failing.release();
        // F5 is the way to try again; the error must give way to the day's two stays.
        QTest::keyClick(w.screen, Qt::Key_F5);
        QTRY_COMPARE(w.rows(), (QStringList{"GRA-000004", "GRA-000003"}));
        QVERIFY(w.empty() == nullptr || !w.empty()->isVisible());
    }

    void searchAppliesOnDemand() {
        History w;
        enterWeek(w);
        w.show();
        QCOMPARE(w.search()->placeholderText(),
                 QStringLiteral("Rechercher une plaque ou un ticket"));
        const int before = w.screen->model()->rowCount();
        QTest::keyClicks(w.search(), "cc 33");
        // Typing alone does not filter.
        QCOMPARE(w.screen->model()->rowCount(), before);
        QCOMPARE(w.screen->filter().query, QString());
        // Return applies the text. It matches the plate "CC 3333", so letter case does not count.
        QTest::keyClick(w.search(), Qt::Key_Return);
        QCOMPARE(w.screen->filter().query, QStringLiteral("cc 33"));
        QCOMPARE(w.rows(), QStringList{"GRA-000004"});

        // A query that finds nothing says so, and where it looked.
        w.search()->selectAll();
        // Typing over the selection replaces the former query.
        QTest::keyClicks(w.search(), "XYZ");
        // The button inside the field is the second way to start a search, and must do the same as
        // Return.
        QAction* go = w.search()->findChild<QAction*>(QStringLiteral("history-search-go"));
        QVERIFY(go != nullptr);
        go->trigger();
        QVERIFY(w.empty() != nullptr && w.empty()->isVisible());
        QCOMPARE(w.empty()->title(), QStringLiteral("Aucun résultat pour «\u00A0XYZ\u00A0»"));
        QCOMPARE(w.empty()->message(),
                 QStringLiteral("La recherche porte sur la période choisie."));

        // Emptying the field with the keyboard shows everything at once.
        w.search()->end(false);
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(w.search(), Qt::Key_Backspace);
        }
        // Unlike typing, emptying the field applies at once, without Return.
        QCOMPARE(w.screen->filter().query, QString());
        QCOMPARE(w.screen->model()->rowCount(), before);
        QVERIFY(w.empty() == nullptr);
    }

    void emptyPeriod() {
        History w;
        w.show();
        QVERIFY(w.empty() != nullptr && w.empty()->isVisible());
        QCOMPARE(w.empty()->title(), QStringLiteral("Aucune entrée sur cette période"));
        // No second line here, unlike a search without result, which says where it looked.
        QCOMPARE(w.empty()->message(), QString());
        QCOMPARE(w.screen->summary()->count()->value(), 0);
        QVERIFY(!child(w.screen, QStringLiteral("history-spinner"))->isVisible());
    }

    void dropdownsKeepTheOtherFilters() {
        History w;
        enterWeek(w);
        // Done before the screen opens, so the first load already sees this stay as gone.
        w.app.controller->sessions()->markExited(
            w.app.controller->sessions()->findByTicket(QStringLiteral("GRA-000002"))->id.value(),
            at("2025-03-13T12:00:00.000"));
        w.show();
        w.click(QStringLiteral("preset-week"));
        // All the tickets contain "GRA", so this query removes no row; it is there to be found
        // intact after each dropdown changes.
        QTest::keyClicks(w.search(), "GRA");
        QTest::keyClick(w.search(), Qt::Key_Return);

        auto* types = child<Dropdown>(w.screen, QStringLiteral("history-type"));
        QCOMPARE(types->itemText(0), QStringLiteral("Tous les véhicules"));
        // One entry for all vehicles, then one per type the parking accepts.
        QCOMPARE(types->count(),
                 1 + static_cast<int>(w.app.controller->activeParking()->vehicles.size()));
        w.choose(QStringLiteral("history-type"), code(VehicleType::moto));
        QCOMPARE(w.screen->filter().vehicleType, VehicleType::moto);
        QCOMPARE(w.screen->filter().query, QStringLiteral("GRA"));
        QCOMPARE(w.screen->filter().from, at("2025-03-08T00:00:00.000"));
        QCOMPARE(w.screen->preset(), PeriodPreset::week);
        // The car and the bicycle drop out, and the headers are worked out again from what is
        // left: the 14th falls from 150 to 100.
        QCOMPARE(w.rows(), (QStringList{"# 14/03/2025 · 1 · 100 F", "GRA-000004",
                                        "# 13/03/2025 · 1 · 200 F", "GRA-000002"}));

        auto* status = child<Dropdown>(w.screen, QStringLiteral("history-status"));
        QCOMPARE(status->itemText(0), QStringLiteral("Entrés et sortis"));
        QCOMPARE(status->itemText(1), QStringLiteral("Encore présents"));
        QCOMPARE(status->itemText(2), QStringLiteral("Sortis"));
        w.choose(QStringLiteral("history-status"), QStringLiteral("exited"));
        QCOMPARE(w.screen->filter().status, StatusFilter::exited);
        QCOMPARE(w.screen->filter().vehicleType, VehicleType::moto);
        // No header although the period is still a week: headers depend on the days found, and
        // here there is one.
        QCOMPARE(w.rows(), QStringList{"GRA-000002"});

        // An empty key stands for all vehicles and removes the type from the filter, leaving the
        // status and the query as they were.
        w.choose(QStringLiteral("history-type"), QString());
        QCOMPARE(w.screen->filter().vehicleType, std::nullopt);
        QCOMPARE(w.screen->filter().status, StatusFilter::exited);
        QCOMPARE(w.screen->filter().query, QStringLiteral("GRA"));
    }

    void customRange() {
        History w;
        enterWeek(w);
        w.show();
        w.click(QStringLiteral("preset-week"));
        const QStringList week = w.rows();

        // Dismissed: nothing changes, the former chip stays selected.
        w.click(QStringLiteral("preset-custom"));
        QVERIFY(w.dialog() != nullptr);
        auto* picker = child<DateRangeCalendar>(w.dialog(), QStringLiteral("date-range"));
        QVERIFY(picker != nullptr);
        // The current range is preselected, within 1 January 2024 and today.
        QCOMPARE(picker->range(), (DateRange{QDate(2025, 3, 8), QDate(2025, 3, 14)}));
        QCOMPARE(picker->calendar()->minimumDate(), QDate(2024, 1, 1));
        QCOMPARE(picker->calendar()->maximumDate(), QDate(2025, 3, 14));
        // Opening the dialog does not move the selection: the chip changes when a range is
        // accepted.
        QVERIFY(!child<QPushButton>(w.screen, QStringLiteral("preset-custom"))->isChecked());
        QTest::mouseClick(w.dialog()->button(QStringLiteral("range-cancel")), Qt::LeftButton);
        // The dialog may need a moment to go after the click, so its end is waited for.
        QTRY_VERIFY(w.dialog() == nullptr);
        QCOMPARE(w.screen->preset(), PeriodPreset::week);
        QVERIFY(child<QPushButton>(w.screen, QStringLiteral("preset-week"))->isChecked());
        QVERIFY(!child<QPushButton>(w.screen, QStringLiteral("preset-custom"))->isChecked());
        QCOMPARE(w.rows(), week);

        // Chosen: two taps give the range; the list and the label follow.
        w.click(QStringLiteral("preset-custom"));
        // The dialog is a new one, and the former pointer belonged to the one that was closed.
        picker = child<DateRangeCalendar>(w.dialog(), QStringLiteral("date-range"));
        // The first tap drops the preselected week and gives 13 to 13; the second extends it to 13
        // to 14.
        picker->choose(QDate(2025, 3, 13));
        picker->choose(QDate(2025, 3, 14));
        QTest::mouseClick(w.dialog()->button(QStringLiteral("range-ok")), Qt::LeftButton);
        QTRY_COMPARE(w.screen->preset(), PeriodPreset::custom);
        QVERIFY(child<QPushButton>(w.screen, QStringLiteral("preset-custom"))->isChecked());
        QCOMPARE(w.screen->filter().from, at("2025-03-13T00:00:00.000"));
        QCOMPARE(w.screen->filter().to, at("2025-03-14T23:59:59.999"));
        QCOMPARE(w.screen->summary()->period(), QStringLiteral("13/03/2025 → 14/03/2025"));
        // One stay on the 13th and two on the 14th.
        QCOMPARE(w.screen->summary()->count()->value(), 3);
    }

    void rangeCalendar_data() {
        QTest::addColumn<QList<QDate>>("taps");
        QTest::addColumn<DateRange>("range");
        const QDate d10(2025, 3, 10);
        const QDate d12(2025, 3, 12);
        // A single tap is already a full range of one day, so it can be accepted as it is.
        QTest::newRow("one tap") << QList<QDate>{d12} << DateRange{d12, d12};
        QTest::newRow("two taps") << QList<QDate>{d10, d12} << DateRange{d10, d12};
        QTest::newRow("second before first starts again")
            << QList<QDate>{d12, d10} << DateRange{d10, d10};
        QTest::newRow("third tap starts again")
            << QList<QDate>{d10, d12, d10} << DateRange{d10, d10};
        // The expected range is the one the calendar starts with, which shows that the tap changed
        // nothing.
        QTest::newRow("a day after today is refused")
            << QList<QDate>{QDate(2025, 3, 20)} << DateRange{QDate(2025, 3, 1), QDate(2025, 3, 2)};
    }
    void rangeCalendar() {
        QFETCH(QList<QDate>, taps);
        QFETCH(DateRange, range);
        // The range shown at first, then the earliest and latest days allowed. Today is the 14th
        // here.
        DateRangeCalendar calendar({QDate(2025, 3, 1), QDate(2025, 3, 2)}, QDate(2024, 1, 1),
                                   QDate(2025, 3, 14));
        for (const QDate& day : taps) {
            calendar.choose(day);
        }
        QCOMPARE(calendar.range(), range);
    }

    void reloadsAfterAnExitFromTheSheet() {
        History w;
        enterWeek(w);
        w.show();
        // The row is found through the stay's id, so the test does not depend on where the list
        // puts it.
        const QModelIndex index =
            w.model()->index(w.model()->rowOf(w.app.controller->sessions()
                                                  ->findByTicket(QStringLiteral("GRA-000004"))
                                                  ->id.value()),
                             0);
        QVERIFY(index.data(SessionListModel::InsideRole).toBool());
        // Item views receive the mouse on their viewport, and `tileRect` is in its coordinates.
        QTest::mouseClick(w.screen->list()->viewport(), Qt::LeftButton, {},
                          w.screen->list()->tileRect(index).center());
        QVERIFY(child<SessionSheet>(w.frame.column(), QStringLiteral("session-sheet")) != nullptr);
        // The sheet asks for confirmation first, so the exit is recorded after the second click.
        w.click(QStringLiteral("sheet-exit"));
        QTest::mouseClick(w.dialog()->button(QStringLiteral("confirm")), Qt::LeftButton);
        // No F5 here: the screen reloads by itself. The row stays first, as the list is ordered by
        // entry and not by exit.
        QTRY_VERIFY(!w.model()->index(0, 0).data(SessionListModel::InsideRole).toBool());
        QCOMPARE(w.screen->loadedRevision(), w.app.controller->revision());
        // The exit takes the clock's time, 18:00.
        QCOMPARE(w.model()->session(0).exitedAt, at("2025-03-14T18:00:00.000"));
    }

    void f5ReadsAgain() {
        History w;
        w.show();
        QVERIFY(w.empty() != nullptr);
        // Written behind the controller's back: only a reload shows it.
        w.enter({"GRA-000009", "DD 4444", "2025-03-14T09:00:00.000"});
        w.app.controller->sessions();
        QCOMPARE(w.rows(), QStringList{});
        // The key is pressed in the list, which has the focus, and must still reach the screen.
        w.screen->list()->setFocus();
        QTest::keyClick(w.screen->list(), Qt::Key_F5);
        QCOMPARE(w.rows(), QStringList{"GRA-000009"});
        QVERIFY(w.empty() == nullptr);
    }

    void exportsToTheDocumentsFolder_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("magic");
        // The parking's name loses its accent and its space in the file name: "Gare Routière"
        // becomes "Gare-Routiere".
        QTest::newRow("pdf") << "export-pdf"
                             << "TAMBELIO_Gare-Routiere_2025-03-14.pdf" << QByteArray("%PDF-");
        // An xlsx file is a ZIP archive, and those begin with "PK".
        QTest::newRow("xlsx") << "export-xlsx"
                              << "TAMBELIO_Gare-Routiere_2025-03-14.xlsx" << QByteArray("PK");
    }
    void exportsToTheDocumentsFolder() {
        QFETCH(QString, action);
        QFETCH(QString, file);
        QFETCH(QByteArray, magic);
        // Built before `History`, so HOME is already moved when the screen is created, and it is
        // put back after the screen is gone.
        DocumentsHome documents;
        const QTemporaryDir& home = documents.home;
        RecordingShare* share = documents.share;
        History w;
        enterWeek(w);
        w.show();
        // Connected before the export starts, or the first signal would be missed.
        QSignalSpy exporting(w.screen.data(), &HistoryScreen::exportingChanged);
        w.exportAs(action);
        // The spinner and how far it got take the export button's place while it runs.
        QCOMPARE(exporting.value(0).value(0).toBool(), true);
        auto* progress = child<QLabel>(w.screen, QStringLiteral("history-export-progress"));
        // Visible as soon as the call returns, so the export goes on while the window stays
        // usable.
        QVERIFY(progress->isVisible());
        QVERIFY2(progress->text().endsWith(QStringLiteral("\u202F%")),
                 qPrintable(progress->text()));
        QTRY_VERIFY(!w.screen->isExporting());
        QVERIFY(child(w.screen, QStringLiteral("history-export"))->isVisible());
        QVERIFY(!child(w.screen, QStringLiteral("history-export-spinner"))->isVisible());
        QVERIFY(!progress->isVisible());

        // The temporary home starts empty, so both folders of this path are made by the export.
        const QString path = home.path() + QStringLiteral("/Documents/TAMBELIO/") + file;
        QFile saved(path);
        QVERIFY2(saved.open(QIODevice::ReadOnly), qPrintable(path));
        QVERIFY(saved.readAll().startsWith(magic));
        // The share object is asked once, with the path of the finished file.
        QCOMPARE(share->paths, QStringList{path});
        QVERIFY(w.message() != nullptr);
        QCOMPARE(w.message()->kind(), MessageKind::success);
        QCOMPARE(w.message()->text(), QStringLiteral("Enregistré\u00A0: ") + path);
    }

    // The list stops at 500; the report of the period holds every stay of it.
    void exportHoldsThePeriodNotTheList() {
        DocumentsHome documents;
        RecordingShare* share = documents.share;
        History w;
        // Above the list's limit of 500, so the list and the report must differ.
        enterMinutes(w, 620);
        w.show();
        QVERIFY(w.screen->isCut());
        w.exportAs(QStringLiteral("export-pdf"));
        // Given 30 seconds instead of the usual five, as this report is far longer than the
        // others.
        QTRY_VERIFY_WITH_TIMEOUT(!w.screen->isExporting(), 30000);
        QCOMPARE(share->paths.size(), 1);
        QFile saved(share->paths.front());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const testing::PdfReading pdf = testing::readPdf(saved.readAll());
        QVERIFY2(pdf.failure.isEmpty(), qPrintable(pdf.failure));
        // The first page carries the totals of the whole period: 620 stays at 100 make 62 000.
        QVERIFY2(pdf.pages.value(0).contains(
                     QRegularExpression(QStringLiteral("\\b620\\s+62 000 FCFA"))),
                 qPrintable(pdf.pages.value(0).left(1200)));
        const QString all = pdf.pages.join(u'\n');
        // The oldest stay. The list shows the newest 500, from GRA-000121 up, so finding this one
        // shows that the report was not made from the list.
        QVERIFY(all.contains(QStringLiteral("GRA-000001")));
        QVERIFY(all.contains(QStringLiteral("GRA-000620")));
    }

    void exportToAFolderThatCannotBeMade() {
        DocumentsHome documents;
        const QTemporaryDir& home = documents.home;
        // A file where the documents folder should be: nothing can be written under it.
        QFile blocker(home.path() + QStringLiteral("/Documents"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        History w;
        enterWeek(w);
        w.show();
        w.exportAs(QStringLiteral("export-xlsx"));
        QTRY_VERIFY(!w.screen->isExporting());
        QVERIFY(w.message() != nullptr);
        QCOMPARE(w.message()->kind(), MessageKind::failure);
        QVERIFY2(w.message()->text().startsWith(QStringLiteral("Export impossible\u00A0: ")),
                 qPrintable(w.message()->text()));
        // The one file left is the blocker: the failed export leaves nothing beside it.
        QVERIFY(QDir(home.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size() == 1);
        QVERIFY(!QFile::exists(home.path() + QStringLiteral("/Documents/TAMBELIO")));
    }

    void exportMenu() {
        History w;
        w.show();
        auto* button = child<QToolButton>(w.screen, QStringLiteral("history-export"));
        QCOMPARE(button->toolTip(), QStringLiteral("Exporter"));
        auto* menu = child<QMenu>(w.screen, QStringLiteral("history-export-menu"));
        const QList<QAction*> items = menu->actions();
        // The number is checked before the entries are read by position.
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0]->text(), QStringLiteral("Exporter en PDF"));
        QCOMPARE(items[1]->text(), QStringLiteral("Exporter en Excel"));
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(menu->isVisible());
        // Closed by hand so that the popup is gone before the window under it is destroyed.
        menu->close();
    }
};

// The classes with `Q_OBJECT` are defined in this source and not in a header, so their generated
// code is included below.
QTEST_MAIN(TestHistoryScreen)
#include "test_history_screen.moc"
