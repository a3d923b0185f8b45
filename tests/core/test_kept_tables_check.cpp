/*
 * Checks that repairKeptTables() recounts ticket_prefix_counts and revenue_month_sums when they no
 * longer agree with parking_sessions. Triggers normally keep both in step, so the main test
 * changes the file through a second connection in ways they miss, repairs it, and compares the
 * figures with a full recount. The result lists the tables that were mended and is empty when
 * nothing was wrong. Other tests cover the application's own connection, the background variant
 * and a missing file.
 */
#include <SQLiteCpp/Database.h>

#include <QtTest>

#include "core/kept_tables_check.h"
#include "core/park_session_store.h"
#include "support/revenue_reference.h"
#include "support/test_database.h"

using namespace tambelio;
using namespace tambelio::testing;

namespace {

// Stops at VALUES so that callers append one or more rows in this column order.
constexpr char kInsert[] =
    "INSERT INTO parking_sessions (id, ticket_number, vehicle_type, entered_at, amount, "
    "parking_id) VALUES ";

// The stays of March 2025: 100 + 300 + 4 600 F, and April's 50 F.
void enterMonth(SQLite::Database& db, const QString& parkingId) {
    const std::string p = parkingId.toStdString();
    // The sums are kept by parking, month and vehicle type: March has MOTO 100 + 4600 = 4700 from
    // two stays and VOITURE 300, April has VELO 50. The ticket counts add up to 4.
    db.exec(std::string(kInsert) + "(1, 'PGA-000001', 'MOTO', '2025-03-01T09:00:00.000', 100, '" +
            p + "'), (2, 'PGA-000002', 'VOITURE', '2025-03-02T09:00:00.000', 300, '" + p +
            "'), (3, 'PGA-000003', 'MOTO', '2025-03-03T09:00:00.000', 4600, '" + p +
            "'), (4, 'PGA-000004', 'VELO', '2025-04-01T09:00:00.000', 50, '" + p + "')");
}

// Added up over all prefixes, the counts must equal the number of stays. SUM gives NULL on an
// empty table, which COALESCE turns into 0.
std::int64_t prefixCount(SQLite::Database& db) {
    return db.execAndGet("SELECT COALESCE(SUM(n), 0) FROM ticket_prefix_counts").getInt64();
}

}  // namespace

class TestKeptTablesCheck : public QObject {
    Q_OBJECT

private slots:
    // What another program can do to the file while the triggers cannot follow: SQLite's
    // default (recursive_triggers off) fires no delete trigger for a replaced row.
    void outsideWritesAreRecountedAtStart_data() {
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<QStringList>("repaired");
        const QStringList both{"ticket_prefix_counts", "revenue_month_sums"};
        const QStringList sums{"revenue_month_sums"};
        // The old stay 3 goes without its delete trigger while the new one is still added. March
        // MOTO then stands at 4700 + 4500 = 9200 where the stays give 100 + 4500 = 4600, and the
        // ticket counts say 5 for 4 stays.
        QTest::newRow("INSERT OR REPLACE of a stay")
            << QByteArray(
                   "INSERT OR REPLACE INTO parking_sessions (id, ticket_number, "
                   "vehicle_type, entered_at, amount, parking_id) SELECT 3, "
                   "'PGA-000003', 'MOTO', '2025-03-03T09:00:00.000', 4500, parking_id "
                   "FROM parking_sessions WHERE id = 3")
            << both;
        QTest::newRow("REPLACE of a stay")
            << QByteArray(
                   "REPLACE INTO parking_sessions (id, ticket_number, vehicle_type, "
                   "entered_at, amount, parking_id) SELECT id, ticket_number, "
                   "vehicle_type, entered_at, 4500, parking_id FROM parking_sessions "
                   "WHERE id = 3")
            << both;
        // Stay 2, the VOITURE of 300, disappears unseen by the triggers: three stays are left
        // while the counts still say 4 and March still includes its 300.
        QTest::newRow("UPDATE OR REPLACE onto another stay's id")
            << QByteArray("UPDATE OR REPLACE parking_sessions SET id = 2 WHERE id = 3") << both;
        QTest::newRow("a negative month typed by hand")
            << QByteArray("UPDATE revenue_month_sums SET total = -5000 WHERE month = '2025-04'")
            << sums;
        QTest::newRow("a month larger than its year")
            << QByteArray(
                   "UPDATE revenue_month_sums SET total = total + 9999999, n = n + 7 "
                   "WHERE month = '2025-03' AND vehicle_type = 'MOTO'")
            << sums;
        QTest::newRow("a month that has no stays")
            << QByteArray(
                   "INSERT INTO revenue_month_sums VALUES ('elsewhere', '2025-05', "
                   "'MOTO', 1, 100)")
            << sums;
        QTest::newRow("ticket counts lowered by hand")
            << QByteArray("UPDATE ticket_prefix_counts SET n = 1")
            << QStringList{"ticket_prefix_counts"};
        // The trigger for the ticket counts still runs, so only the sums fall behind. The repair
        // also has to put the dropped trigger back, which the insert at the end of the test relies
        // on.
        QTest::newRow("a trigger dropped, then a stay entered")
            << QByteArray(
                   "DROP TRIGGER revenue_month_sum_insert; INSERT INTO parking_sessions "
                   "(ticket_number, vehicle_type, entered_at, amount, parking_id) SELECT "
                   "'PGA-000005', 'MOTO', '2025-03-09T09:00:00.000', 100, parking_id "
                   "FROM parking_sessions WHERE id = 1")
            << sums;
        // Guards against a repair that reports tables which were already right.
        QTest::newRow("nothing changed") << QByteArray() << QStringList{};
    }

    void outsideWritesAreRecountedAtStart() {
        QFETCH(QByteArray, sql);
        QFETCH(QStringList, repaired);
        TestDatabase data;
        const Parking parking =
            data.store->createParking(QStringLiteral("Gare"), at("2025-01-01T00:00:00.000"));
        enterMonth(*data.db, parking.id);
        if (!sql.isEmpty()) {
            // As the sqlite3 tool would: a plain connection with SQLite's defaults.
            SQLite::Database outside(data.path().toStdString(), SQLite::OPEN_READWRITE);
            // The connection closes with this block, so the change is in the file before the
            // repair starts.
            outside.exec(sql.toStdString());
        }
        // Counted after the change, because some statements add or remove a stay: 3 are left after
        // the UPDATE OR REPLACE, 5 after the dropped trigger.
        const std::int64_t stays = data.count("SELECT COUNT(*) FROM parking_sessions");

        QCOMPARE(repairKeptTables(data.path()), repaired);
        // A second look finds nothing left to mend.
        QCOMPARE(repairKeptTables(data.path()), QStringList{});

        const ParkSessionStore store(*data.db, parking, QStringLiteral("dev12345"),
                                     QStringLiteral("A"), std::nullopt);
        const ParkSessionStore::YearRevenue read = store.yearRevenue(2025);
        QCOMPARE(read.months, revenueByMonthRecount(store, 2025));
        for (const RevenuePoint& month : read.months) {
            QVERIFY2(month.total >= 0, qPrintable(QString::number(month.total)));
        }
        QCOMPARE(prefixCount(*data.db), stays);
        // The invented row belongs to another parking, so the revenue read above would not show
        // it; the table has to be asked directly.
        QCOMPARE(data.count("SELECT COUNT(*) FROM revenue_month_sums WHERE parking_id = "
                            "'elsewhere'"),
                 std::int64_t{0});
        // The triggers are all there again for the writes that follow.
        data.db->exec(std::string(kInsert) +
                      "(NULL, 'PGA-000009', 'MOTO', '2025-03-20T09:00:00.000', 700, '" +
                      parking.id.toStdString() + "')");
        // No repair runs after this insert, so only working triggers can have brought the 700 into
        // the sums and the ticket into the counts.
        QCOMPARE(store.yearRevenue(2025).months, revenueByMonthRecount(store, 2025));
        QCOMPARE(prefixCount(*data.db), stays + 1);
    }

    // The application's own connection keeps the figures right through a REPLACE too.
    void ownReplaceKeepsTheSums() {
        TestDatabase data;
        const Parking parking =
            data.store->createParking(QStringLiteral("Gare"), at("2025-01-01T00:00:00.000"));
        enterMonth(*data.db, parking.id);
        data.db->exec(
            "REPLACE INTO parking_sessions (id, ticket_number, vehicle_type, "
            "entered_at, amount, parking_id) SELECT id, ticket_number, vehicle_type, "
            "entered_at, 4500, parking_id FROM parking_sessions WHERE id = 3");
        // An empty list means the tables already agreed: the triggers took March MOTO from 4700 to
        // 4600 and left the ticket counts at 4.
        QCOMPARE(repairKeptTables(data.path()), QStringList{});
    }

    // Run off the caller's thread: the event loop goes on while it recounts.
    void backgroundCheckLeavesTheEventLoopRunning() {
        TestDatabase data;
        const Parking parking =
            data.store->createParking(QStringLiteral("Gare"), at("2025-01-01T00:00:00.000"));
        enterMonth(*data.db, parking.id);
        data.db->exec("UPDATE ticket_prefix_counts SET n = 0");
        std::optional<QStringList> result;
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        // An interval of 0 fires on each pass of the event loop. Had the recount run on this
        // thread before the loop started, ticks would still be 0 when the result arrived.
        ticker.start(0);
        // Kept in a named variable because a coroutine reaches its captures through the lambda
        // object; a temporary one would be gone when the co_await resumes.
        auto run = [&]() -> QCoro::Task<void> {
            QCoro::Task<QStringList> check = repairKeptTablesInBackground(data.path());
            result = co_await std::move(check);
        };
        QCoro::Task<void> running = run();
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, QStringList{"ticket_prefix_counts"});
        QVERIFY(ticks > 0);
        QCOMPARE(prefixCount(*data.db), std::int64_t{4});
    }

    void missingFileFails() {
        QTemporaryDir dir;
        QVERIFY_THROWS_EXCEPTION(SQLite::Exception,
                                 repairKeptTables(dir.filePath(QStringLiteral("absent.db"))));
        // SQLite can create a missing file on opening; the repair has to fail and leave no empty
        // database behind.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("absent.db"))));
    }
};

QTEST_GUILESS_MAIN(TestKeptTablesCheck)
#include "test_kept_tables_check.moc"
