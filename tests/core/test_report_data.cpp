/*
 * Checks the figures of the revenue report, first the arithmetic on hand-made lists and then whole
 * reports loaded from a database. The table-driven tests cover adding parkings together, merging
 * the splits by vehicle type and the daily average. The others record stays through TwoParkings,
 * whose clock stands still, and load the report for the active parking or for all of them.
 * ReportStores picks the stores to read, and loadReport() turns them into days, months, types and
 * guards. Since the dates are fixed, each expected total can be worked out by hand from the stays
 * entered.
 */
#include <QtTest>
#include <memory>

#include "core/app_controller.h"
#include "core/auth.h"
#include "core/park_session_store.h"
#include "core/report_data.h"
#include "support/controller_services.h"
#include "support/test_database.h"
#include "support/test_sync.h"

using namespace tambelio;
using testing::at;

// Lets these types be used as columns of the test tables. The macro specialises a Qt template, so
// it has to stay outside any namespace and come before the first use.
Q_DECLARE_METATYPE(std::vector<tambelio::RevenuePoint>)
Q_DECLARE_METATYPE(std::vector<std::vector<tambelio::RevenuePoint>>)
Q_DECLARE_METATYPE(tambelio::TypeSplit)
Q_DECLARE_METATYPE(std::vector<tambelio::TypeSplit>)

namespace {

// Takes a plain day or a full date and time, since at() reads both.
RevenuePoint point(const char* date, std::int64_t count, Money total) {
    return {at(date), count, total};
}

// Two parkings on a real file, the clock on Friday 14 March 2025 at 18:00.
struct TwoParkings {
    // The order of the members matters: they are built from top to bottom, and side needs the
    // folder of data and the clock of time. They are destroyed in reverse, so the controller goes
    // before the services and the database it was given.
    testing::TestDatabase data;
    testing::FixedClock time{at("2025-03-14T18:00:00.000")};
    testing::ControllerServices side{data.dir.path(), time.clock()};
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<SyncService> sync;
    std::unique_ptr<AppController> controller;
    Parking first;
    Parking second;

    TwoParkings() {
        // The controller is handed the objects behind auth and sync, so both must be made before
        // it.
        auth = std::make_unique<AuthService>(*data.store, time.clock());
        sync = testing::makeSyncService(*data.store, data.dir.path(), time.clock());
        controller = std::make_unique<AppController>(*auth, side.ocr, side.photos, side.printer,
                                                     *data.store, *sync, time.clock());
        controller->load();
        // This parking has to be created first: the tests expect it to be the active one, and so
        // the one a report on a single parking reads.
        first = controller->createParking(QStringLiteral("Gare Routière"));
        second = controller->createParking(QStringLiteral("Marché Central"));
    }

    // Records a stay directly through the session store, with a date of its own choosing, because
    // the controller's clock is fixed. Without a name in by, the stay belongs to no user.
    void enter(const Parking& parking, const char* when, Money price,
               VehicleType type = VehicleType::moto, std::optional<QString> by = std::nullopt) {
        // A new store for each stay, because the parking and the user are set when the store is
        // built.
        ParkSessionStore store(*data.db, parking, controller->deviceId(), QStringLiteral("A"),
                               std::move(by));
        ParkingSession s;
        s.enteredAt = at(when);
        s.price = price;
        s.vehicleType = type;
        s.ticketNumber = store.nextTicketBase();
        store.save(s);
    }

    // The year chooses the months and the yearly split; the current time chooses the days, today
    // and the current month. With all set to false, only the active parking is read.
    ReportData load(bool all, int year) {
        ReportStores stores(*controller, all);
        // The second pair of parentheses calls the clock: clock() returns a function, and that
        // function gives the time.
        return loadReport(stores.stores(), year, time.clock()());
    }
};

}  // namespace

class TestReportData : public QObject {
    Q_OBJECT

private slots:
    void sumAddsPointByPoint_data() {
        QTest::addColumn<std::vector<std::vector<RevenuePoint>>>("lists");
        QTest::addColumn<std::vector<RevenuePoint>>("sum");
        // No parking at all gives an empty list, not a list of zeros.
        QTest::newRow("none") << std::vector<std::vector<RevenuePoint>>{}
                              << std::vector<RevenuePoint>{};
        QTest::newRow("one list") << std::vector<std::vector<RevenuePoint>>{{
                                         point("2025-03-13", 2, 300),
                                         point("2025-03-14", 0, 0),
                                     }}
                                  << std::vector<RevenuePoint>{point("2025-03-13", 2, 300),
                                                               point("2025-03-14", 0, 0)};
        // The dates are the first list's, whatever the others carry.
        QTest::newRow("three parkings")
            << std::vector<std::vector<RevenuePoint>>{
                   {point("2025-03-13", 2, 300), point("2025-03-14", 0, 0)},
                   {point("2025-01-01", 1, 500), point("2025-01-02", 4, 1000)},
                   {point("2025-03-13", 0, 0), point("2025-03-14", 1, 200)},
               }
            << std::vector<RevenuePoint>{point("2025-03-13", 3, 800),
                                         point("2025-03-14", 5, 1200)};
        // As long as the first list: a shorter or longer one adds what it has.
        QTest::newRow("uneven lengths")
            << std::vector<std::vector<RevenuePoint>>{
                   {point("2025-03-13", 1, 100), point("2025-03-14", 1, 100)},
                   {point("2025-03-13", 1, 50)},
                   {point("2025-03-13", 1, 10), point("2025-03-14", 1, 10),
                    point("2025-03-15", 9, 900)},
               }
            << std::vector<RevenuePoint>{point("2025-03-13", 3, 160),
                                         point("2025-03-14", 2, 110)};
    }
    void sumAddsPointByPoint() {
        QFETCH(std::vector<std::vector<RevenuePoint>>, lists);
        QFETCH(std::vector<RevenuePoint>, sum);
        // Points are added by position, without comparing dates. In the row of three parkings the
        // first day is 300 + 500 + 0 = 800 for 2 + 1 + 0 = 3 stays, although the second list is
        // dated January. In the uneven row the first day is 100 + 50 + 10 = 160, and the 900 of
        // the third day is dropped.
        QCOMPARE(sumRevenue(lists), sum);
    }

    void mergeKeepsFirstMetOrder_data() {
        QTest::addColumn<std::vector<TypeSplit>>("splits");
        QTest::addColumn<TypeSplit>("merged");
        QTest::newRow("none") << std::vector<TypeSplit>{} << TypeSplit{};
        QTest::newRow("all empty") << std::vector<TypeSplit>{{}, {}} << TypeSplit{};
        // Types in the order first met; the date is the last point added's.
        QTest::newRow("three parkings")
            << std::vector<TypeSplit>{
                   {{VehicleType::voiture, point("2025-01-01", 2, 1000)}},
                   {{VehicleType::moto, point("2025-02-01", 3, 300)},
                    {VehicleType::voiture, point("2025-02-01", 1, 500)}},
                   {{VehicleType::velo, point("2025-03-01", 1, 50)},
                    {VehicleType::moto, point("2025-03-01", 1, 100)}},
               }
            << TypeSplit{{VehicleType::voiture, point("2025-02-01", 3, 1500)},
                         {VehicleType::moto, point("2025-03-01", 4, 400)},
                         {VehicleType::velo, point("2025-03-01", 1, 50)}};
    }
    void mergeKeepsFirstMetOrder() {
        QFETCH(std::vector<TypeSplit>, splits);
        QFETCH(TypeSplit, merged);
        // In the row of three parkings, cars add up to 1000 + 500 = 1500 for 3 stays and take the
        // date of the second parking. Motorbikes add up to 300 + 100 = 400 for 4 stays and take
        // the date of the third.
        QCOMPARE(mergeRevenue(splits), merged);
    }

    void averageCountsDaysWithStays_data() {
        QTest::addColumn<std::vector<RevenuePoint>>("days");
        QTest::addColumn<qint64>("average");
        std::vector<RevenuePoint> empty(14);
        // With no stay there is no day to divide by, and the average has to be 0.
        QTest::newRow("no stay") << empty << qint64(0);
        std::vector<RevenuePoint> two = empty;
        two[3] = point("2025-03-04", 1, 1000);
        two[13] = point("2025-03-14", 3, 2000);
        QTest::newRow("3 000 over 2 days") << two << qint64(1500);
        std::vector<RevenuePoint> truncated = empty;
        truncated[0] = point("2025-03-01", 1, 100);
        truncated[1] = point("2025-03-02", 1, 100);
        truncated[2] = point("2025-03-03", 1, 101);
        // 301 over 3 days is 100.33, and the fraction is dropped.
        QTest::newRow("truncated") << truncated << qint64(100);
        // Free stays count as days with stays.
        std::vector<RevenuePoint> free = empty;
        free[0] = point("2025-03-01", 2, 0);
        free[1] = point("2025-03-02", 1, 900);
        // The number of stays decides whether a day counts, not the money: 900 over 2 days gives
        // 450, where skipping the free day would give 900.
        QTest::newRow("free day") << free << qint64(450);
    }
    void averageCountsDaysWithStays() {
        QFETCH(std::vector<RevenuePoint>, days);
        QFETCH(qint64, average);
        QCOMPARE(dailyAverage(days), average);
    }

    void loadsOneOrEveryParking() {
        TwoParkings f;
        // The active parking is the first one created.
        QCOMPARE(f.controller->activeParking()->id, f.first.id);
        f.enter(f.first, "2025-03-14T09:00:00.000", 200, VehicleType::moto);
        f.enter(f.first, "2025-03-01T09:00:00.000", 1000, VehicleType::voiture);
        // One second before March: it belongs to February and to the year, but not to the month or
        // the 14 days.
        f.enter(f.first, "2025-02-28T23:59:59.000", 300, VehicleType::moto);
        // Just outside the 14 days.
        f.enter(f.first, "2025-02-28T10:00:00.000", 700, VehicleType::tricycle);
        f.enter(f.second, "2025-03-14T07:00:00.000", 500, VehicleType::velo);
        f.enter(f.second, "2025-03-12T07:00:00.000", 100, VehicleType::moto);
        // The last hour of 2024, which must stay out of every figure for 2025.
        f.enter(f.second, "2024-12-31T23:00:00.000", 9000, VehicleType::voiture);

        const ReportData one = f.load(false, 2025);
        QCOMPARE(one.days.size(), std::size_t(14));
        // The 14 days end today and include it, so from 14 March they go back to the 1st.
        QCOMPARE(one.days.front().date, at("2025-03-01T00:00:00.000"));
        QCOMPARE(one.days.back().date, at("2025-03-14T00:00:00.000"));
        QCOMPARE(todayTotal(one), Money(200));
        // 200 + 1000 in March. February below has 300 + 700, including the stay that is too old
        // for the 14 days, so the months do not depend on the days.
        QCOMPARE(monthTotal(one, 3), Money(1200));
        QCOMPARE(monthTotal(one, 2), Money(1000));
        QCOMPARE(yearTotal(one), Money(2200));
        // 1200 over the 2 days that had stays, 1 and 14 March.
        QCOMPARE(dailyAverage(one.days), Money(600));
        // The date of each entry is the start of the period, here 1 March, and not the day of the
        // stay.
        QCOMPARE(one.byTypeMonth,
                 (TypeSplit{{VehicleType::moto, point("2025-03-01", 1, 200)},
                            {VehicleType::voiture, point("2025-03-01", 1, 1000)}}));

        const ReportData all = f.load(true, 2025);
        QCOMPARE(todayTotal(all), Money(700));
        // The list starts on 1 March, so index 11 is 12 March, where only the second parking has a
        // stay.
        QCOMPARE(all.days[11].count, std::int64_t(1));
        QCOMPARE(all.days[11].total, Money(100));
        // The 1200 of the first parking plus 500 and 100 from the second.
        QCOMPARE(monthTotal(all, 3), Money(1800));
        QCOMPARE(yearTotal(all), Money(2800));
        // 1 800 over 3 days with stays.
        QCOMPARE(dailyAverage(all.days), Money(600));
        // Motorbikes from both parkings are merged: 200 + 300 + 100 = 600 for 3 stays. The bicycle
        // comes last because only the second parking has one.
        QCOMPARE(all.byTypeYear, (TypeSplit{{VehicleType::moto, point("2025-01-01", 3, 600)},
                                            {VehicleType::voiture, point("2025-01-01", 1, 1000)},
                                            {VehicleType::tricycle, point("2025-01-01", 1, 700)},
                                            {VehicleType::velo, point("2025-01-01", 1, 500)}}));

        // A past year: its months and split; the days stay the last 14.
        const ReportData past = f.load(true, 2024);
        QCOMPARE(yearTotal(past), Money(9000));
        QCOMPARE(monthTotal(past, 12), Money(9000));
        QCOMPARE(monthTotal(past, 3), Money(0));
        QCOMPARE(past.months.front().date, at("2024-01-01T00:00:00.000"));
        QCOMPARE(todayTotal(past), Money(700));
        QCOMPARE(past.byTypeYear,
                 (TypeSplit{{VehicleType::voiture, point("2024-01-01", 1, 9000)}}));
        // The split by type for the month follows the clock, not the year asked for, so it is
        // still that of March 2025.
        QCOMPARE(past.byTypeMonth, all.byTypeMonth);
    }

    void splitsTheStaysByUser() {
        TwoParkings f;
        const auto moto = VehicleType::moto;
        const QString koffi = QStringLiteral("Koffi");
        const QString ama = QStringLiteral("Ama");
        // Midnight exactly already counts as today.
        f.enter(f.first, "2025-03-14T00:00:00.000", 200, moto, koffi);
        f.enter(f.first, "2025-03-14T17:59:00.000", 500, moto, koffi);
        f.enter(f.first, "2025-03-14T12:00:00.000", 300, moto, ama);
        // Yesterday's last millisecond and the first of the month: the month only.
        f.enter(f.first, "2025-03-13T23:59:59.999", 1000, moto, ama);
        f.enter(f.first, "2025-03-01T00:00:00.000", 100, moto, koffi);
        // February, and a stay recorded by nobody.
        f.enter(f.first, "2025-02-28T23:59:59.999", 4000, moto, koffi);
        f.enter(f.first, "2025-03-02T08:00:00.000", 50);
        // The other parking counts only with every parking.
        f.enter(f.second, "2025-03-14T09:00:00.000", 700, moto, koffi);

        const ReportData one = f.load(false, 2025);
        // Koffi has 200 + 500 = 700 and comes before Ama with 300: the largest takings are listed
        // first.
        QCOMPARE(one.byGuardToday,
                 (std::vector<GuardTakings>{{koffi, 2, 0, 700}, {ama, 1, 0, 300}}));
        // Ama now leads with 300 + 1000 = 1300 for 2 stays, ahead of Koffi's 200 + 500 + 100 = 800
        // for 3, so the order follows the money and not the number of stays. The stay without a
        // user is kept under an empty name, so the lines still add up to the month's total.
        QCOMPARE(one.byGuardMonth,
                 (std::vector<GuardTakings>{
                     {ama, 2, 0, 1300}, {koffi, 3, 0, 800}, {QString(), 1, 0, 50}}));
        const ReportData all = f.load(true, 2025);
        QCOMPARE(all.byGuardToday,
                 (std::vector<GuardTakings>{{koffi, 3, 0, 1400}, {ama, 1, 0, 300}}));
        // With the 700 from the other parking Koffi reaches 1500 and passes Ama's 1300. The
        // sorting therefore has to come after the parkings are added together.
        QCOMPARE(all.byGuardMonth.front(), (GuardTakings{koffi, 4, 0, 1500}));
    }

    void everyParkingWithoutParkingsIsEmpty() {
        testing::TestDatabase data;
        testing::FixedClock time{at("2025-03-14T18:00:00.000")};
        testing::ControllerServices side{data.dir.path(), time.clock()};
        AuthService auth(*data.store, time.clock());
        const auto sync = testing::makeSyncService(*data.store, data.dir.path(), time.clock());
        // Built by hand because TwoParkings would create parkings, and this test needs a
        // controller that has none.
        AppController controller(auth, side.ocr, side.photos, side.printer, *data.store, *sync,
                                 time.clock());
        controller.load();
        // With no active parking the list of stores is empty; it must not hold a store for a
        // parking that does not exist.
        QVERIFY(ReportStores(controller, false).stores().empty());
        QVERIFY(ReportStores(controller, true).stores().empty());
        // An empty list of stores still gives a report that can be read, with every total at 0.
        const ReportData data0 = loadReport({}, 2025, time.clock()());
        QCOMPARE(todayTotal(data0), Money(0));
        QCOMPARE(yearTotal(data0), Money(0));
        QCOMPARE(dailyAverage(data0.days), Money(0));
    }
};

QTEST_GUILESS_MAIN(TestReportData)
#include "test_report_data.moc"
