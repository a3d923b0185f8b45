/*
 * Checks the text side of the parking history: the column titles, the text cells built for one
 * stay, the wording of the period, and the figures added up over a list of stays. Each
 * table-driven slot takes its cases from the slot of the same name ending in _data, and Qt Test
 * runs it once per data row. Stays and periods come from the shared fixtures, and the present time
 * is a constant, so durations of open stays come out the same on each run.
 */
#include <QtTest>

#include "export/history_report.h"
#include "report_fixtures.h"

using namespace tambelio;
using namespace tambelio::testing;

Q_DECLARE_METATYPE(tambelio::ParkingSession)
Q_DECLARE_METATYPE(tambelio::HistoryFilter)

namespace {

// Open stays are measured up to this moment, so moving it changes expected durations: 16:25 to
// 18:30 gives 2 h 05, and 08:00 to 18:30 gives 10 h 30.
const LocalDateTime kNow = at("2025-03-14T18:30:00.000");

QStringList cells(const HistoryCells& row) {
    return QStringList(row.begin(), row.end());
}

}  // namespace

class TestHistoryReport : public QObject {
    Q_OBJECT

private slots:
    void columnTitles();
    void row_data();
    void row();
    void periodText_data();
    void periodText();
    void figuresKeepTypesInOrderOfFirstAppearance();
    void figuresOfNoStays();
};

void TestHistoryReport::columnTitles() {
    QCOMPARE(cells(historyColumnTitles()),
             QStringList({"Ticket", "Véhicule", "Plaque", "Entrée", "Sortie", "Durée", "Casques",
                          "Montant", "Gardien"}));
}

// Each row names only the fields that matter to it; the fixture fills in the others. The expected
// cells show its defaults: a Moto entered on 14/03/2025 at 08:00, no exit, no helmets, price 200,
// guard Moussa. Changing a default therefore breaks many rows at once.
void TestHistoryReport::row_data() {
    QTest::addColumn<ParkingSession>("stay");
    QTest::addColumn<QStringList>("expected");

    // Durations are cut down to whole minutes, not rounded: one millisecond short of an hour still
    // shows 59 min. The next row adds that millisecond and switches to the hour form, with minutes
    // padded to two digits.
    QTest::newRow("59 min") << stay({.exitedAt = "2025-03-14T08:59:59.999"})
                            << QStringList({"PGA-000001", "Moto", "AB 123 CD", "14/03/2025 08:00",
                                            "14/03/2025 08:59", "59 min", "0", "200", "Moussa"});
    QTest::newRow("60 min") << stay({.exitedAt = "2025-03-14T09:00:00.000"})
                            << QStringList({"PGA-000001", "Moto", "AB 123 CD", "14/03/2025 08:00",
                                            "14/03/2025 09:00", "1 h 00", "0", "200", "Moussa"});
    QTest::newRow("25 h 03, no day unit")
        << stay({.type = VehicleType::voiture,
                 .enteredAt = "2025-03-12T17:10:00.000",
                 .exitedAt = "2025-03-13T18:13:30.000",
                 .price = 300})
        << QStringList({"PGA-000001", "Voiture", "AB 123 CD", "12/03/2025 17:10",
                        "13/03/2025 18:13", "25 h 03", "0", "300", "Moussa"});
    QTest::newRow("still inside: counted to now")
        << stay({.enteredAt = "2025-03-14T16:25:00.000"})
        << QStringList({"PGA-000001", "Moto", "AB 123 CD", "14/03/2025 16:25", "Au parking",
                        "2 h 05", "0", "200", "Moussa"});
    QTest::newRow("plate of spaces")
        << stay({.type = VehicleType::velo, .plate = QStringLiteral("   "), .price = 50})
        << QStringList({"PGA-000001", "Vélo", "-", "14/03/2025 08:00", "Au parking", "10 h 30", "0",
                        "50", "Moussa"});
    // Only a plate made up of nothing but spaces turns into a dash. One with any other character
    // keeps its case and outer spaces, and a missing guard gives an empty cell.
    QTest::newRow("plate kept as recorded, no guard")
        << stay({.type = VehicleType::tricycle,
                 .plate = QStringLiteral(" lt 42 "),
                 .exitedAt = "2025-03-14T08:45:00.000",
                 .enteredBy = std::nullopt})
        << QStringList({"PGA-000001", "Tricycle", " lt 42 ", "14/03/2025 08:00", "14/03/2025 08:45",
                        "45 min", "0", "200", ""});
    // The amount is the price plus helmets times helmet price: 1,500,000 + 3 * 1,000,000 =
    // 4,500,000, written without separators.
    QTest::newRow("amount: price and helmets, plain digits")
        << stay({.ticket = QStringLiteral("PGB-123456"),
                 .exitedAt = "2025-03-14T10:00:00.000",
                 .helmets = 3,
                 .price = 1'500'000,
                 .helmetPrice = 1'000'000})
        << QStringList({"PGB-123456", "Moto", "AB 123 CD", "14/03/2025 08:00", "14/03/2025 10:00",
                        "2 h 00", "3", "4500000", "Moussa"});
}

void TestHistoryReport::row() {
    QFETCH(ParkingSession, stay);
    QFETCH(QStringList, expected);

    QCOMPARE(cells(historyRow(stay, kNow)), expected);
}

void TestHistoryReport::periodText_data() {
    QTest::addColumn<HistoryFilter>("filter");
    QTest::addColumn<QString>("text");

    // A period that starts and ends on the same day collapses to a single date.
    QTest::newRow("one day") << period("2025-03-14", "2025-03-14") << QStringLiteral("14/03/2025");
    QTest::newRow("two days") << period("2025-03-13", "2025-03-14")
                              << QStringLiteral("13/03/2025 au 14/03/2025");
    QTest::newRow("across a year")
        << period("2024-12-25", "2025-01-07") << QStringLiteral("25/12/2024 au 07/01/2025");
}

void TestHistoryReport::periodText() {
    QFETCH(HistoryFilter, filter);
    QFETCH(QString, text);

    QCOMPARE(historyPeriod(filter), text);
}

// The two voiture stays are apart in the list yet share one entry, which keeps the place of the
// first. Inside counts stays without an exit, here the first and the last. The moto brings in 200
// + 2 * 100 = 400, so revenue is 1050.
void TestHistoryReport::figuresKeepTypesInOrderOfFirstAppearance() {
    const std::vector<ParkingSession> stays{
        stay({.type = VehicleType::voiture, .price = 300}),
        stay({.type = VehicleType::velo,
              .exitedAt = "2025-03-14T09:00:00.000",
              .price = 50,
              .helmetPrice = 0}),
        stay({.type = VehicleType::voiture, .exitedAt = "2025-03-14T09:00:00.000", .price = 300}),
        stay({.type = VehicleType::moto, .helmets = 2, .price = 200, .helmetPrice = 100}),
    };

    const HistoryFigures figures = historyFigures(stays);

    QCOMPARE(figures.count, 4);
    QCOMPARE(figures.revenue, 300 + 50 + 300 + 400);
    QCOMPARE(figures.inside, 2);
    const std::vector<TypeFigures> expected{
        {VehicleType::voiture, 2, 600}, {VehicleType::velo, 1, 50}, {VehicleType::moto, 1, 400}};
    QVERIFY(figures.byType == expected);
}

void TestHistoryReport::figuresOfNoStays() {
    QVERIFY(historyFigures({}) == HistoryFigures{});
}

QTEST_APPLESS_MAIN(TestHistoryReport)
#include "test_history_report.moc"
