/*
 * Drives the reports screen in a real window over a seeded database and checks its tiles, chart,
 * detail lines and breakdown by vehicle type. A test builds the fixture, writes stays with
 * enter(), then calls show(), which creates the screen and waits for its first load. After that it
 * acts through clicks or setters and reads the widgets back by object name. loads() tells a fresh
 * read of the database from a mere redraw. Two data-driven tests check the breakdown widget alone,
 * without database or screen.
 */
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "app/app_frame.h"
#include "app/reports_screen.h"
#include "app/revenue_detail_list.h"
#include "app/vehicle_breakdown.h"
#include "core/park_session_store.h"
#include "support/app_fixture.h"
#include "support/app_look.h"
#include "ui/animated_count.h"
#include "ui/elided_label.h"
#include "ui/empty_state.h"
#include "ui/kpi_tile.h"
#include "ui/revenue_bar_chart.h"
#include "ui/section_label.h"
#include "ui/segmented_choice.h"
#include "ui/spinner.h"
#include "ui/tambelio_theme.h"

using namespace tambelio;
using testing::at;
using testing::child;

// Lets a TypeSplit travel through QVariant, which QTest::addColumn and QFETCH need. The macro has
// to stand outside any namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(tambelio::TypeSplit)

namespace {

// An installed parking "Gare Routière" with Awa signed in, the clock on Friday 14 March 2025
// at 18:00, and the reports screen in a 560 × 940 frame.
struct Reports {
    // Declared before the frame so that it is destroyed after it: the screen is built on a
    // reference to this fixture's controller.
    testing::AppFixture app;
    AppFrame frame;
    // Stays null until show() or the test creates the screen, and turns null again if the widget
    // is destroyed. The fixture itself does not delete it.
    QPointer<ReportsScreen> screen;
    Parking first;

    Reports() {
        // Set before the installation and the sign-in, so that whatever reads the clock in those
        // steps already sees the fixed time. The expected dates, labels and windows all follow
        // from this value.
        app.clock.set(at("2025-03-14T18:00:00.000"));
        const AppUser admin = app.installed(QStringLiteral("Gare Routière"));
        app.auth->login(admin, QStringLiteral("1234"));
        first = *app.controller->activeParking();
    }

    // Saves a stay with a fixed price straight through a store of its own, not through the
    // controller. Stays entered before show() are part of the first load; after it, the test has
    // to call controller->changed() for the screen to read them, as reloadsAfterAnEntry() does.
    void enter(const Parking& parking, const char* when, Money price,
               VehicleType type = VehicleType::moto) {
        ParkSessionStore store(app.data.store->database(), parking, app.controller->deviceId(),
                               QStringLiteral("A"), std::nullopt);
        ParkingSession s;
        // Taken from the store for each stay, so that several stays in one parking get their
        // numbers from the same sequence.
        s.ticketNumber = store.nextTicketBase();
        s.vehicleType = type;
        s.enteredAt = at(when);
        s.price = price;
        store.save(s);
    }

    // Call it once the stays are entered. It returns after the first load has delivered its data,
    // so a test can compare figures at once. It cannot serve when the load is meant to fail,
    // because settle() would wait for data that never comes.
    void show() {
        screen = new ReportsScreen(*app.controller);
        frame.resize(560, 940);
        frame.setPage(screen);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        settle();
    }

    // Lets a pending load run.
    void settle() const {
        // Really waits only while there is no data, as during the first load. If older data is
        // still held, the condition is true at once and the single pass of the event loop below
        // does the work. A check that may come too early then polls its own figure with
        // QTRY_COMPARE.
        QTRY_VERIFY(screen->data().has_value());
        QCoreApplication::processEvents();
    }

    // Finds the button by object name under the frame's column. The checks come before the click
    // because a disabled button ignores the mouse, and the test would go on with an unchanged
    // screen. One pass of the event loop follows, so direct reactions are done on return.
    void click(const QString& key) const {
        QWidget* target = child(frame.column(), key);
        QVERIFY2(target != nullptr, qPrintable(key));
        QVERIFY2(target->isVisible(), qPrintable(key));
        QVERIFY2(target->isEnabled(), qPrintable(key));
        QTest::mouseClick(target, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    KpiTile* tile(const char* key) const { return child<KpiTile>(screen, QLatin1String(key)); }
    // Narrowed to int so that QCOMPARE, which wants the same type on both sides, accepts plain
    // literals.
    int figure(const char* key) const { return static_cast<int>(tile(key)->value()); }
    QString tileLabel(const char* key) const { return tile(key)->label()->text(); }

    QWidget* line(int index) const {
        return child(screen, QStringLiteral("detail-line-%1").arg(index));
    }
    QString lineText(int index, const char* part) const {
        return child<QLabel>(line(index), QLatin1String(part))->text();
    }
    // Returns the types in the order shown, as text codes, so that a failed comparison prints
    // readable names.
    QStringList breakdown() const {
        QStringList out;
        for (VehicleType type : screen->breakdown()->types()) {
            out << code(type);
        }
        return out;
    }
};

}  // namespace

// Each test that needs the screen builds its own Reports, so stays and load counts do not carry
// over from one test to the next.
class TestReportsScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(testing::applyAppLook()); }

    void oneParkingHidesTheSelector() {
        Reports r;
        r.enter(r.first, "2025-03-14T09:00:00.000", 200);
        r.enter(r.first, "2025-03-10T09:00:00.000", 1000, VehicleType::voiture);
        r.enter(r.first, "2025-01-05T09:00:00.000", 500);
        r.show();
        // The selector exists even with one parking and is only hidden, so the lookup succeeds and
        // visibility is what counts.
        QVERIFY(!child(r.screen, QStringLiteral("reports-parking-choice"))->isVisible());
        QVERIFY(!r.screen->findChild<Spinner*>()->isVisible());
        QCOMPARE(r.screen->loads(), 1);

        QCOMPARE(r.tileLabel("kpi-today"), QStringLiteral("Aujourd'hui"));
        QCOMPARE(r.tileLabel("kpi-month"), QStringLiteral("Ce mois (mars)"));
        QCOMPARE(r.tileLabel("kpi-year"), QStringLiteral("Année 2025"));
        QCOMPARE(r.tileLabel("kpi-average"), QStringLiteral("Moyenne / jour (14 j)"));
        QCOMPARE(r.figure("kpi-today"), 200);
        QCOMPARE(r.figure("kpi-month"), 1200);
        QCOMPARE(r.figure("kpi-year"), 1700);
        // The average divides by the days that have entries, not by 14: 200 on the 14th and 1000
        // on the 10th give 1200 / 2 = 600. The January stay lies outside the 14 days and counts
        // only in the year, 1200 + 500 = 1700.
        QCOMPARE(r.figure("kpi-average"), 600);
        QCOMPARE(r.tile("kpi-today")->iconColor(), QColor(0x16, 0xA3, 0x4A));
        QCOMPARE(r.tile("kpi-month")->iconColor(), QColor(0x0E, 0x3A, 0x5B));
        QCOMPARE(r.tile("kpi-year")->iconColor(), QColor(0x7C, 0x3A, 0xED));
        QCOMPARE(r.tile("kpi-average")->iconColor(), QColor(0xF9, 0x73, 0x16));

        // Daily: 14 bars, today's highlighted, labelled by the day of the month.
        RevenueBarChart* chart = r.screen->chart();
        QCOMPARE(chart->points().size(), std::size_t(14));
        // Points run from oldest to newest, from 1 to 14 March, so index 13 is today.
        QCOMPARE(chart->label(13), QStringLiteral("14"));
        QCOMPARE(chart->label(0), QStringLiteral("1"));
        QVERIFY(chart->highlighted(13));
        QVERIFY(!chart->highlighted(12));
        QVERIFY(!child(r.screen, QStringLiteral("reports-year"))->isVisible());
    }

    void dayWithoutStaysReadsZeroInGrey() {
        Reports r;
        r.enter(r.first, "2025-03-14T09:00:00.000", 200);
        r.enter(r.first, "2025-03-14T10:00:00.000", 1300);
        r.enter(r.first, "2025-03-12T10:00:00.000", 100);
        r.show();
        QCOMPARE(child<SectionLabel>(r.screen, QStringLiteral("reports-detail-title"))->text(),
                 QStringLiteral("Détail des 14 derniers jours").toUpper());
        QCOMPARE(r.screen->findChild<RevenueDetailList*>()->lineCount(), 14);
        // Newest first.
        QCOMPARE(r.lineText(0, "detail-date"), QStringLiteral("14/03/2025"));
        QCOMPARE(r.lineText(0, "detail-count"), QStringLiteral("2 entrées"));
        // 200 + 1300 for the day. The thousands separator is the narrow no-break space U+202F, and
        // an ordinary space would not compare equal.
        QCOMPARE(r.lineText(0, "detail-amount"), QStringLiteral("1\u202F500 FCFA"));
        QCOMPARE(r.lineText(2, "detail-count"), QStringLiteral("1 entrée"));
        QCOMPARE(r.lineText(13, "detail-date"), QStringLiteral("01/03/2025"));
        // The 13th: no stay, still a bar (of height 0) and a grey line.
        QCOMPARE(r.lineText(1, "detail-date"), QStringLiteral("13/03/2025"));
        // Zero takes the singular, as French does; the plural starts at two.
        QCOMPARE(r.lineText(1, "detail-count"), QStringLiteral("0 entrée"));
        QCOMPARE(r.lineText(1, "detail-amount"), QStringLiteral("0 FCFA"));
        const auto* zero = child<QLabel>(r.line(1), QStringLiteral("detail-amount"));
        const auto* some = child<QLabel>(r.line(0), QStringLiteral("detail-amount"));
        QCOMPARE(zero->palette().color(QPalette::WindowText),
                 QColor::fromRgb(colors::kNeutralText));
        QCOMPARE(some->palette().color(QPalette::WindowText), QColor::fromRgb(colors::kInk));
        RevenueBarChart* chart = r.screen->chart();
        QCOMPARE(chart->points()[12].total, Money(0));
        QCOMPARE(chart->barRect(12).height(), qreal(0));
        QVERIFY(chart->barRect(13).height() > 0);
    }

    void twoParkingsSumOnDemand() {
        Reports r;
        // Creating a second parking leaves the first one active, which is why the screen opens on
        // 200 and not on the sum.
        const Parking second = r.app.controller->createParking(QStringLiteral("Marché Central"));
        r.enter(r.first, "2025-03-14T09:00:00.000", 200);
        r.enter(second, "2025-03-14T09:30:00.000", 300, VehicleType::voiture);
        r.enter(second, "2025-02-02T09:30:00.000", 1000, VehicleType::tricycle);
        r.show();
        auto* choice = child<SegmentedChoice>(r.screen, QStringLiteral("reports-parking-choice"));
        QVERIFY(choice->isVisible());
        QCOMPARE(choice->segment(0)->text(), QStringLiteral("Gare Routière"));
        QCOMPARE(choice->segment(1)->text(), QStringLiteral("Tous mes parkings"));
        QCOMPARE(choice->chosen(), std::optional<int>(0));
        QCOMPARE(r.figure("kpi-today"), 200);
        QCOMPARE(r.figure("kpi-year"), 200);

        r.click(QStringLiteral("reports-all-parkings"));
        // The choice of parkings needs a new read, hence the load count of 2 below.
        r.settle();
        QVERIFY(r.screen->allParkings());
        QCOMPARE(choice->chosen(), std::optional<int>(1));
        QCOMPARE(r.screen->loads(), 2);
        QCOMPARE(r.figure("kpi-today"), 500);
        QCOMPARE(r.figure("kpi-month"), 500);
        // Both parkings over the year: 200 + 300 in March and 1000 in February. The average stays
        // at 500, since only one of the last 14 days has entries.
        QCOMPARE(r.figure("kpi-year"), 1500);
        QCOMPARE(r.figure("kpi-average"), 500);
        QCOMPARE(r.screen->chart()->points().back().count, std::int64_t(2));
        // The daily view breaks down the current month, so the February tricycle is absent:
        // voiture 300, then moto 200. The monthly view covers the year and puts the tricycle first
        // with 1000.
        QCOMPARE(r.breakdown(), (QStringList{"VOITURE", "MOTO"}));

        // Switching between day and month reads nothing again.
        r.click(QStringLiteral("reports-monthly"));
        QCOMPARE(r.screen->loads(), 2);
        QCOMPARE(r.breakdown(), (QStringList{"TRICYCLE", "VOITURE", "MOTO"}));

        r.click(QStringLiteral("reports-active-parking"));
        r.settle();
        // Polled, because settle() can return while the sum of both parkings is still held.
        QTRY_COMPARE(r.figure("kpi-year"), 200);
    }

    void yearArrowsShowPastYears() {
        Reports r;
        r.enter(r.first, "2025-03-14T09:00:00.000", 200);
        r.enter(r.first, "2024-03-20T09:00:00.000", 700);
        r.enter(r.first, "2024-11-20T09:00:00.000", 4000, VehicleType::voiture);
        r.show();
        r.click(QStringLiteral("reports-monthly"));
        QVERIFY(r.screen->monthly());
        auto* year = child<QLabel>(r.screen, QStringLiteral("reports-year"));
        auto* next = child<QToolButton>(r.screen, QStringLiteral("reports-next-year"));
        QVERIFY(year->isVisible());
        QCOMPARE(year->text(), QStringLiteral("2025"));
        // The current year is the last one that can be chosen, so the arrow forward is off until
        // the user has gone back.
        QVERIFY(!next->isEnabled());
        QCOMPARE(child<SectionLabel>(r.screen, QStringLiteral("reports-detail-title"))->text(),
                 QStringLiteral("Détail par mois · 2025").toUpper());
        // Monthly: 12 bars from January, this month highlighted.
        RevenueBarChart* chart = r.screen->chart();
        QCOMPARE(chart->points().size(), std::size_t(12));
        QCOMPARE(chart->label(0), QStringLiteral("Jan"));
        QCOMPARE(chart->label(1), QStringLiteral("Fév"));
        // Months are indexed from 0, so 2 is March.
        QVERIFY(chart->highlighted(2));
        QCOMPARE(r.lineText(0, "detail-date"), QStringLiteral("Janvier"));
        QCOMPARE(r.lineText(11, "detail-date"), QStringLiteral("Décembre"));

        r.click(QStringLiteral("reports-previous-year"));
        r.settle();
        QCOMPARE(r.screen->year(), 2024);
        QCOMPARE(year->text(), QStringLiteral("2024"));
        QVERIFY(next->isEnabled());
        // A new chart for the other year, with nothing highlighted.
        QVERIFY(r.screen->chart() != chart);
        chart = r.screen->chart();
        QVERIFY(!chart->highlighted(2));
        // Index 10 is November. With the 700 of March 2024 the year comes to 4700.
        QCOMPARE(chart->points()[10].total, Money(4000));
        QCOMPARE(r.tileLabel("kpi-year"), QStringLiteral("Année 2024"));
        QCOMPARE(r.figure("kpi-year"), 4700);
        // That year's March, under this month's name.
        QCOMPARE(r.tileLabel("kpi-month"), QStringLiteral("Ce mois (mars)"));
        QCOMPARE(r.figure("kpi-month"), 700);
        // The days stay the last 14.
        QCOMPARE(r.figure("kpi-today"), 200);
        QCOMPARE(child<SectionLabel>(r.screen, QStringLiteral("reports-breakdown-title"))->text(),
                 QStringLiteral("Par type de véhicule · 2024").toUpper());
        QCOMPARE(r.breakdown(), (QStringList{"VOITURE", "MOTO"}));

        r.click(QStringLiteral("reports-previous-year"));
        r.settle();
        QCOMPARE(r.screen->year(), 2023);
        // There is no settle() between the two clicks: both must count, taking 2023 to 2025.
        r.click(QStringLiteral("reports-next-year"));
        r.click(QStringLiteral("reports-next-year"));
        r.settle();
        QCOMPARE(r.screen->year(), 2025);
        QVERIFY(!next->isEnabled());
        QCOMPARE(r.figure("kpi-year"), 200);

        // Back to days: a new chart too; the year stays chosen.
        chart = r.screen->chart();
        r.click(QStringLiteral("reports-daily"));
        QVERIFY(r.screen->chart() != chart);
        QVERIFY(!year->isVisible());
    }

    // Each entry holds a type with its start, number of stays and total. The start is the same
    // throughout, so it cannot influence the order.
    void breakdownOrder_data() {
        QTest::addColumn<TypeSplit>("split");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<bool>("empty");
        const LocalDateTime day = at("2025-03-01T00:00:00.000");
        // The total decides, not the number of stays: voiture with 2 stays and 1000 comes before
        // moto with 9 stays and 900.
        QTest::newRow("by total") << TypeSplit{{VehicleType::moto, {day, 9, 900}},
                                               {VehicleType::voiture, {day, 2, 1000}},
                                               {VehicleType::velo, {day, 1, 50}}}
                                  << QStringList{"VOITURE", "MOTO", "VELO"} << false;
        // Equal totals keep the order of the input, even though moto has more stays, so the sort
        // has to be stable.
        QTest::newRow("ties keep their order")
            << TypeSplit{{VehicleType::velo, {day, 1, 500}}, {VehicleType::moto, {day, 5, 500}}}
            << QStringList{"VELO", "MOTO"} << false;
        QTest::newRow("nothing") << TypeSplit{} << QStringList{} << true;
        // A total of 0 drops a type whatever its number of stays. When no type is left, the
        // placeholder appears as it does for an empty split.
        QTest::newRow("free stays only")
            << TypeSplit{{VehicleType::moto, {day, 3, 0}}, {VehicleType::velo, {day, 1, 0}}}
            << QStringList{} << true;
    }
    void breakdownOrder() {
        QFETCH(TypeSplit, split);
        QFETCH(QStringList, order);
        QFETCH(bool, empty);
        VehicleBreakdown view(split);
        view.resize(500, 400);
        view.show();
        QStringList shown;
        for (VehicleType type : view.types()) {
            shown << code(type);
        }
        QCOMPARE(shown, order);
        auto* placeholder = view.findChild<EmptyState*>();
        QCOMPARE(placeholder != nullptr, empty);
        if (empty) {
            QCOMPARE(placeholder->title(), QStringLiteral("Pas encore de recettes"));
            // The checks below read bars[0] and bars[1], so a data row that is not empty needs at
            // least two types.
            return;
        }
        const auto bars = view.findChildren<FillBar*>(QStringLiteral("breakdown-bar"));
        QCOMPARE(bars.size(), order.size());
        // The fill time grows with the row: 820 ms for the first bar and 940 ms for the second,
        // 120 ms more.
        QCOMPARE(bars[0]->fillMs(), 820);
        QCOMPARE(bars[1]->fillMs(), 940);
        QCOMPARE(VehicleBreakdown::fadeDelayMs(1), 80);
    }

    void breakdownColoursFollowTheTypes_data() {
        QTest::addColumn<VehicleType>("type");
        QTest::addColumn<QColor>("color");
        QTest::newRow("moto") << VehicleType::moto << QColor(0xF9, 0x73, 0x16);
        QTest::newRow("voiture") << VehicleType::voiture << QColor(0x25, 0x63, 0xEB);
        QTest::newRow("tricycle") << VehicleType::tricycle << QColor(0x7C, 0x3A, 0xED);
        QTest::newRow("velo") << VehicleType::velo << QColor(0x05, 0x96, 0x69);
    }
    void breakdownColoursFollowTheTypes() {
        QFETCH(VehicleType, type);
        QFETCH(QColor, color);
        QCOMPARE(VehicleBreakdown::barColor(type), color);
        // The tested type comes second in the input with the larger total, so it must be sorted to
        // the front before its colour is read. In the velo row the same type appears twice, and
        // the two entries must stay separate for the share below to hold.
        VehicleBreakdown view(TypeSplit{{VehicleType::velo, {at("2025-03-01"), 1, 100}},
                                        {type, {at("2025-03-01"), 1, 300}}});
        view.show();
        const auto bars = view.findChildren<FillBar*>(QStringLiteral("breakdown-bar"));
        QCOMPARE(bars.front()->color(), color);
        // The bar shows the share of the sum, 300 / (100 + 300) = 0.75. Measured against the
        // largest total it would be 1.
        QCOMPARE(bars.front()->shown(), 0.75);
    }

    void emptyMonthShowsNoRevenue() {
        Reports r;
        // Falls before both the current month and the 14-day window, which starts on 1 March, but
        // inside the year. The daily view is therefore empty, and the monthly one still lists
        // moto.
        r.enter(r.first, "2025-02-14T09:00:00.000", 200);
        r.show();
        QCOMPARE(child<SectionLabel>(r.screen, QStringLiteral("reports-breakdown-title"))->text(),
                 QStringLiteral("Par type de véhicule · ce mois").toUpper());
        auto* empty = r.screen->breakdown()->findChild<EmptyState*>();
        QVERIFY(empty != nullptr);
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->title(), QStringLiteral("Pas encore de recettes"));
        // With no day to divide by, the average is 0.
        QCOMPARE(r.figure("kpi-average"), 0);
        r.click(QStringLiteral("reports-monthly"));
        QCOMPARE(r.breakdown(), (QStringList{"MOTO"}));
    }

    void reloadsAfterAnEntry() {
        Reports r;
        r.show();
        QCOMPARE(r.screen->loads(), 1);
        QCOMPARE(r.figure("kpi-today"), 0);
        // A display with nothing changed reads nothing again.
        r.screen->hide();
        r.screen->show();
        QCoreApplication::processEvents();
        QCOMPARE(r.screen->loads(), 1);

        // Written behind the controller's back, so changed() is what tells the screen that its
        // figures are out of date. The reload comes later from the event loop, hence the polling
        // of loads().
        r.enter(r.first, "2025-03-14T17:00:00.000", 400);
        r.app.controller->changed();
        QTRY_COMPARE(r.screen->loads(), 2);
        QCOMPARE(r.figure("kpi-today"), 400);
        QCOMPARE(r.lineText(0, "detail-count"), QStringLiteral("1 entrée"));
        // New figures do not grow the chart again: same chart, new points.
        QCOMPARE(r.screen->chart()->points().back().total, Money(400));
    }

    // A first load that fails stops the spinner and says why; F5 reads again once it can.
    void failedFirstLoadShowsTheError() {
        Reports w;
        w.enter(w.first, "2025-03-14T08:00:00.000", 300);
        // Created after the stay is saved, because from here until release() the database
        // statements fail. The steps of show() are repeated by hand below, without its wait for
        // data.
        testing::FailingStatements failing(*w.app.data.db);
        w.screen = new ReportsScreen(*w.app.controller);
        w.frame.resize(560, 940);
        w.frame.setPage(w.screen);
        w.frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.frame));
        QWidget* failure = child(w.screen, QStringLiteral("reports-failure"));
        // Allows 10 seconds instead of the 5 that QTRY_VERIFY gives by default.
        QTRY_VERIFY_WITH_TIMEOUT(failure->isVisible(), 10000);
        QVERIFY(!child(w.screen, QStringLiteral("reports-spinner"))->isVisible());
        auto* state = failure->findChild<EmptyState*>();
        QVERIFY(state != nullptr);
        QCOMPARE(state->title(), QStringLiteral("Chargement impossible"));
        QVERIFY2(state->message().contains(QStringLiteral("interrupted")),
                 qPrintable(state->message()));
        // A failed first load leaves the data unset rather than zero, which lets settle() really
        // wait for the second attempt after F5.
        QVERIFY(!w.screen->data().has_value());

        failing.release();
        QTest::keyClick(w.screen, Qt::Key_F5);
        w.settle();
        QVERIFY(!failure->isVisible());
        QCOMPARE(w.figure("kpi-today"), 300);
    }

    void onlyTheLatestRequestLoads() {
        Reports r;
        r.enter(r.first, "2025-03-14T17:00:00.000", 400);
        r.show();
        // Baseline for the count at the end: the first load is already included.
        QCOMPARE(r.screen->loads(), 1);
        // Three changes before the event loop runs: one load, of the last state.
        r.screen->setMonthly(true);
        r.screen->setYear(2024);
        r.screen->setYear(2023);
        r.screen->setYear(2022);
        QTRY_COMPARE(r.screen->year(), 2022);
        // Leaves time for any surplus load still queued to run and be counted. Without this pause,
        // loads() could read 2 just before a third one.
        QTest::qWait(20);
        QCOMPARE(r.screen->loads(), 2);
        QCOMPARE(r.tileLabel("kpi-year"), QStringLiteral("Année 2022"));
        QCOMPARE(r.figure("kpi-year"), 0);
        QCOMPARE(r.screen->chart()->property("year").toInt(), 2022);
    }
};

// Supplies main() with the application object that widgets need. The moc output is included after
// it because a class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(TestReportsScreen)
#include "test_reports_screen.moc"
