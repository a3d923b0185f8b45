// Ticket numbering kept by counts in the file: every answer must equal the plain LIKE count
// over the stays, whoever wrote them and however.

#include <QtTest>
#include <random>

#include "core/park_session_store.h"
#include "core/ticket_counter.h"
#include "support/test_database.h"

using namespace tambelio;
using testing::at;

namespace {

// The reference the kept counts are measured against. The prefix goes into the pattern unescaped,
// so an underscore or percent sign in it stays a wildcard, and SQLite's LIKE ignores case for
// ASCII letters only. COUNT returns one row even for an empty table, so the column can be read
// after a single step.
std::int64_t likeCount(SQLite::Database& db, const QString& prefix) {
    SQLite::Statement count(db, "SELECT COUNT(*) FROM parking_sessions WHERE ticket_number LIKE ?");
    count.bind(1, (prefix + QStringLiteral("-%")).toStdString());
    count.executeStep();
    return count.getColumn(0).getInt64();
}

// Writes a stay with plain SQL, bypassing ParkSessionStore, so any ticket text can be stored. The
// connection is a parameter because several tests write through a second one.
void insertTicket(SQLite::Database& db, const QString& ticket,
                  const QString& parkingId = QStringLiteral("p1")) {
    SQLite::Statement insert(db,
                             "INSERT INTO parking_sessions (ticket_number, vehicle_type, "
                             "entered_at, parking_id) VALUES (?, 'MOTO', "
                             "'2025-03-14T08:00:00.000', ?)");
    insert.bind(1, ticket.toStdString());
    insert.bind(2, parkingId.toStdString());
    insert.exec();
}

// Pads to six digits, so 1 under PGA gives PGA-000001. A longer number is kept whole, since
// rightJustified does not truncate by default.
QString numbered(const QString& prefix, std::int64_t n) {
    return prefix + u'-' + QString::number(n).rightJustified(6, u'0');
}

}  // namespace

class TestTicketCounter : public QObject {
    Q_OBJECT

private slots:
    void countsLikeTheStays_data() {
        QTest::addColumn<QStringList>("tickets");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<qint64>("expected");
        // Covers the edges of the pattern: a prefix without a dash, a longer prefix, a letter in
        // front, nothing after the dash, two dashes, a stored underscore and nothing before the
        // dash.
        const QStringList mixed{"PGA-000001", "pga-000002", "PgA-000003", "PGB-000001",
                                "PGA",        "PGAB-1",     "XPGA-1",     "PGA-",
                                "PG-A-1",     "P_A-1",      "-7"};
        // The fourth match is the ticket that ends in its dash, because the percent sign also
        // matches nothing. PGA without a dash does not count.
        QTest::newRow("letter cases count as one") << mixed << "PGA" << qint64(4);
        QTest::newRow("another letter") << mixed << "PGB" << qint64(1);
        QTest::newRow("lower-case prefix") << mixed << "pga" << qint64(4);
        // Only PG-A-1 has a dash right after PG. With its two dashes that ticket counts under PG
        // and also under PG-A, so looking at one dash per ticket would not be enough.
        QTest::newRow("a prefix that is a number's start") << mixed << "PG" << qint64(1);
        QTest::newRow("dash inside the prefix") << mixed << "PG-A" << qint64(1);
        // The underscore stands for any one character: the four PGA tickets match, and so does
        // P_A-1 itself.
        QTest::newRow("underscore matches any letter") << mixed << "P_A" << qint64(5);
        // Everything that starts with P and has a dash somewhere later, which leaves out PGA,
        // XPGA-1, PGB's absence of others aside, and -7.
        QTest::newRow("percent matches anything") << mixed << "P%" << qint64(8);
        QTest::newRow("empty prefix") << mixed << "" << qint64(1);
        QTest::newRow("nothing stored") << QStringList{} << "PGA" << qint64(0);
        // É and é stay different because the case folding covers ASCII only, so éPA-2 is not
        // counted.
        QTest::newRow("accented prefix") << QStringList{"ÉPA-1", "éPA-2"} << "ÉPA" << qint64(1);
    }

    void countsLikeTheStays() {
        QFETCH(QStringList, tickets);
        QFETCH(QString, prefix);
        QFETCH(qint64, expected);
        testing::TestDatabase data;
        for (const QString& ticket : tickets) {
            insertTicket(*data.db, ticket);
        }
        // Checks the expected number against the reference first; a failure here means the row is
        // wrong, not the kept count.
        QCOMPARE(likeCount(*data.db, prefix), expected);
        QCOMPARE(countTicketsWithPrefix(*data.db, prefix), expected);
    }

    void anotherProgramWritingTheFile() {
        // The sqlite3 tool or an older release: a plain connection without this program's
        // settings.
        testing::TestDatabase data;
        insertTicket(*data.db, numbered(QStringLiteral("PGA"), 1));
        // Stays open beside data.db, so both connections work on the same file at once. The counts
        // follow because triggers live in the file and fire for whichever connection writes.
        SQLite::Database other(data.path().toStdString(), SQLite::OPEN_READWRITE);
        insertTicket(other, numbered(QStringLiteral("PGA"), 2));
        insertTicket(other, QStringLiteral("pga-000003"));
        QCOMPARE(countTicketsWithPrefix(*data.db, QStringLiteral("PGA")), 3);
        other.exec(
            "UPDATE parking_sessions SET ticket_number = 'MCA-000001' "
            "WHERE ticket_number = 'PGA-000002'");
        QCOMPARE(countTicketsWithPrefix(*data.db, QStringLiteral("PGA")), 2);
        QCOMPARE(countTicketsWithPrefix(*data.db, QStringLiteral("MCA")), 1);
        // LIKE ignores the case here too, so this removes PGA-000001 as well as pga-000003 and the
        // count drops from 2 to 0.
        other.exec("DELETE FROM parking_sessions WHERE ticket_number LIKE 'pga-%'");
        QCOMPARE(countTicketsWithPrefix(*data.db, QStringLiteral("PGA")), 0);
        QCOMPARE(countTicketsWithPrefix(*data.db, QStringLiteral("MCA")), 1);
    }

    // SQLite applies the conflict clause of the outer statement to the statements inside the
    // triggers it fires, overriding their own. A trigger that relied on its own clause to add to
    // an existing count could then replace or skip it. Also, rows removed by REPLACE fire delete
    // triggers only when recursive triggers are on.
    void conflictClausesOfTheWriter_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<qint64>("pga");
        QTest::addColumn<qint64>("mca");
        // The file holds PGA-000001 (id 1) and MCA-000001 (id 2).
        QTest::newRow("replace an existing row")
            << "INSERT OR REPLACE INTO parking_sessions (id, ticket_number, vehicle_type, "
               "entered_at) VALUES (1, 'MCA-000002', 'MOTO', '2025-03-14T08:00:00.000')"
            << qint64(0) << qint64(2);
        QTest::newRow("replace into a new row, prefix already counted")
            << "INSERT OR REPLACE INTO parking_sessions (id, ticket_number, vehicle_type, "
               "entered_at) VALUES (50, 'PGA-000002', 'MOTO', '2025-03-14T08:00:00.000')"
            << qint64(2) << qint64(1);
        QTest::newRow("ignore into a new row, prefix already counted")
            << "INSERT OR IGNORE INTO parking_sessions (id, ticket_number, vehicle_type, "
               "entered_at) VALUES (50, 'PGA-000002', 'MOTO', '2025-03-14T08:00:00.000')"
            << qint64(2) << qint64(1);
        // Row 1 moves onto id 2 and pushes out the MCA ticket found there, so one statement has to
        // lower MCA to 0 and leave PGA at 1.
        QTest::newRow("update or replace onto another row's id")
            << "UPDATE OR REPLACE parking_sessions SET id = 2, ticket_number = 'PGA-000002' "
               "WHERE id = 1"
            << qint64(1) << qint64(0);
    }

    void conflictClausesOfTheWriter() {
        QFETCH(QString, statement);
        QFETCH(qint64, pga);
        QFETCH(qint64, mca);
        testing::TestDatabase data;
        // The order matters: the statements address these rows as id 1 and id 2.
        insertTicket(*data.db, numbered(QStringLiteral("PGA"), 1));
        insertTicket(*data.db, numbered(QStringLiteral("MCA"), 1));
        data.db->exec(statement.toStdString());
        QCOMPARE(likeCount(*data.db, QStringLiteral("PGA")), pga);
        QCOMPARE(likeCount(*data.db, QStringLiteral("MCA")), mca);
        QCOMPARE(countTicketsWithPrefix(*data.db, QStringLiteral("PGA")), pga);
        QCOMPARE(countTicketsWithPrefix(*data.db, QStringLiteral("MCA")), mca);
    }

    void fileWithoutCountsGainsThemAtOpening_data() {
        QTest::addColumn<QString>("removed");
        QTest::newRow("written by an older release") << "all";
        QTest::newRow("one trigger lost") << "ticket_prefix_count_update";
    }

    void fileWithoutCountsGainsThemAtOpening() {
        QFETCH(QString, removed);
        testing::TestDatabase data;
        for (int i = 1; i <= 5; ++i) {
            insertTicket(*data.db, numbered(QStringLiteral("PGA"), i));
        }
        // Closes this program's connections before the file is changed from outside; reopen later
        // brings them back.
        data.db.reset();
        data.store.reset();
        {
            SQLite::Database older(data.path().toStdString(), SQLite::OPEN_READWRITE);
            if (removed == u"all") {
                older.exec("DROP TRIGGER ticket_prefix_count_insert");
                older.exec("DROP TRIGGER ticket_prefix_count_delete");
                older.exec("DROP TRIGGER ticket_prefix_count_update");
                older.exec("DROP TABLE ticket_prefix_counts");
            } else {
                older.exec("DROP TRIGGER " + removed.toStdString());
            }
            // Written while the counts were missing or incomplete.
            insertTicket(older, numbered(QStringLiteral("PGA"), 6));
            // Tickets 2 to 6 stay under PGA and the first moves to PGB, giving 5 and 1. If only
            // the update trigger is gone, the insert is still counted but this change is not, so
            // the old counts would say 6 and 0. Opening must therefore rebuild them, not just
            // restore the trigger.
            older.exec("UPDATE parking_sessions SET ticket_number = 'PGB-000001' WHERE id = 1");
        }
        data.reopen();
        QVERIFY(hasTicketPrefixCounts(*data.db));
        QCOMPARE(countTicketsWithPrefix(*data.db, QStringLiteral("PGA")), 5);
        QCOMPARE(countTicketsWithPrefix(*data.db, QStringLiteral("PGB")), 1);
    }

    void version1FileCountedInItsUpgrade() {
        // Declared before db so that it is destroyed after it: the connection closes before the
        // directory is removed.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("v1.db"));
        {
            // The file is built by hand with only the columns listed here and no counts table. The
            // block closes the connection before openParkDatabase upgrades the file.
            SQLite::Database v1(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            v1.exec(
                "CREATE TABLE parking_sessions (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                "ticket_number TEXT NOT NULL, vehicle_type TEXT NOT NULL, entered_at TEXT NOT "
                "NULL, helmet_count INTEGER NOT NULL DEFAULT 0, amount INTEGER NOT NULL DEFAULT "
                "0)");
            v1.exec(
                "INSERT INTO parking_sessions (ticket_number, vehicle_type, entered_at) VALUES "
                "('PK-000001', 'MOTO', '2024-06-01T08:00:00.000'), "
                "('pk-000002', 'MOTO', '2024-06-01T09:00:00.000')");
            v1.exec("PRAGMA user_version = 1");
        }
        auto db = openParkDatabase(path);
        QVERIFY(hasTicketPrefixCounts(*db));
        QCOMPARE(countTicketsWithPrefix(*db, QStringLiteral("PK")), 2);
    }

    void olderReleaseKeepsWorkingOnTheFile() {
        testing::TestDatabase data;
        insertTicket(*data.db, numbered(QStringLiteral("PGA"), 1));
        data.db.reset();
        data.store.reset();
        // What the earlier release does: its own count and insert, on a file stamped 2.
        SQLite::Database older(data.path().toStdString(), SQLite::OPEN_READWRITE);
        // The stamp has to remain 2 although the file now carries counts and triggers.
        QCOMPARE(older.execAndGet("PRAGMA user_version").getInt(), 2);
        QCOMPARE(likeCount(older, QStringLiteral("PGA")), 1);
        // The plain insert fires the triggers too. It must not throw, and the count must then
        // include it.
        QVERIFY_THROWS_NO_EXCEPTION(insertTicket(older, numbered(QStringLiteral("PGA"), 2)));
        QCOMPARE(countTicketsWithPrefix(older, QStringLiteral("PGA")), 2);
    }

    // Thousands of random operations through every path that writes numbers; after each, the
    // numbering must answer exactly what the plain count over the stays says.
    void randomOperationsAgreeWithThePlainCount() {
        testing::TestDatabase data;
        SQLite::Database other(data.path().toStdString(), SQLite::OPEN_READWRITE);
        // Waits up to two seconds for a lock held by the other connection instead of failing at
        // once.
        other.setBusyTimeout(2000);
        // The fixed seed makes a failing walk repeat on the next run.
        std::mt19937 random(12345);
        // Returns a copy, and the list must not be empty because its size is the divisor.
        auto pick = [&](const auto& list) { return list[random() % list.size()]; };

        std::vector<Parking> parkings;
        const QStringList names{"Parking de la Gare", "Place Gambetta", "Marché Central",
                                "Gare Routière"};
        for (const QString& name : names) {
            parkings.push_back(data.store->createParking(name, at("2025-01-01T08:00:00.000")));
        }
        // These end the prefix under test, so wildcards, a dash and a small letter reach the
        // numbering as well as the usual capitals.
        const QStringList letters{"A", "B", "C", "_", "%", "-", "a"};
        QString letter = QStringLiteral("A");
        // A copy, not a reference: parkings grows during the walk, and reallocation would leave a
        // reference dangling.
        Parking parking = parkings.front();
        // Built anew at each call because parking and letter change between steps.
        auto store = [&] {
            return ParkSessionStore(*data.db, parking, QStringLiteral("dev12345"), letter,
                                    QStringLiteral("Awa"));
        };
        // Used twice: as beginnings of random tickets and as the prefixes compared after each
        // step.
        const QStringList starts{"PGA", "pga", "PgA", "PGB", "MCA", "GRA",
                                 "PG",  "P_A", "A-B", "",    "É",   "x"};
        // One ticket in five lacks the first dash, and one in six gets a second part. PGA-12-B,
        // for example, counts under both PGA and PGA-12.
        auto randomTicket = [&] {
            QString t = pick(starts);
            if (random() % 5 != 0) {
                t += u'-';
            }
            t += QString::number(random() % 1000);
            if (random() % 6 == 0) {
                t += QStringLiteral("-B");
            }
            return t;
        };
        // Picks from 1 to the highest id, so it may hit a deleted row and the statement then
        // changes nothing. The test for 0 avoids a division by zero on an empty table.
        auto someId = [&] {
            const std::int64_t max =
                data.db->execAndGet("SELECT COALESCE(MAX(id), 0) FROM parking_sessions").getInt64();
            return max == 0 ? 0 : static_cast<std::int64_t>(random() % max) + 1;
        };

        for (int step = 0; step < 3000; ++step) {
            SQLite::Database& writer = random() % 2 == 0 ? *data.db : other;
            switch (random() % 10) {
                case 0:
                case 1: {
                    ParkSessionStore s = store();
                    ParkingSession stay;
                    stay.vehicleType = VehicleType::moto;
                    stay.enteredAt = at("2025-03-14T08:00:00.000");
                    stay.price = 100;
                    stay.ticketNumber = s.nextTicketBase();
                    s.save(stay);
                    break;
                }
                case 2:
                    insertTicket(writer, randomTicket(), pick(parkings).id);
                    break;
                case 3: {
                    SQLite::Statement update(
                        writer, "UPDATE parking_sessions SET ticket_number = ? WHERE id = ?");
                    update.bind(1, randomTicket().toStdString());
                    update.bind(2, static_cast<int64_t>(someId()));
                    update.exec();
                    break;
                }
                case 4:
                    writer.exec("DELETE FROM parking_sessions WHERE id = " +
                                std::to_string(someId()));
                    break;
                // LIKE ignores ASCII case, so this rewrites many tickets without changing what any
                // prefix should count.
                case 5:
                    // Many rows at once, in another letter case.
                    writer.exec(std::string("UPDATE parking_sessions SET ticket_number = ") +
                                (random() % 2 ? "lower" : "upper") +
                                "(ticket_number) WHERE id % 7 = " + std::to_string(random() % 7));
                    break;
                case 6: {
                    // Uses data.db whatever writer is, since the recursive trigger setting belongs
                    // to a connection and not to the file.
                    SQLite::Statement replace(
                        *data.db,
                        "INSERT OR REPLACE INTO parking_sessions (id, ticket_number, "
                        "vehicle_type, entered_at) VALUES (?, ?, 'MOTO', "
                        "'2025-03-14T09:00:00.000')");
                    replace.bind(1, static_cast<int64_t>(someId()));
                    replace.bind(2, randomTicket().toStdString());
                    replace.exec();
                    break;
                }
                case 7:
                    letter = pick(letters);
                    break;
                case 8: {
                    if (random() % 3 == 0) {
                        parkings.push_back(data.store->createParking(
                            pick(names) + QString::number(step), at("2025-01-01T08:00:00.000")));
                    } else {
                        // A reference, so the list keeps the renamed parking that is saved below.
                        Parking& renamed = parkings[random() % parkings.size()];
                        renamed = renamed.copyWith(QStringLiteral("Nouveau %1").arg(step),
                                                   renamed.prices, renamed.helmetPrice,
                                                   renamed.allowEmptyPlate, renamed.vehicles);
                        data.store->saveParking(renamed);
                    }
                    // Chosen again because the copy held so far may predate the rename.
                    parking = pick(parkings);
                    break;
                }
                default:
                    parking = pick(parkings);
                    break;
            }
            const QString prefix = parking.code + letter;
            const std::int64_t expected = likeCount(*data.db, prefix);
            // The next number is the count plus one, not the highest number plus one: with 4
            // matching tickets it ends in 000005.
            QCOMPARE(store().nextTicketBase(), numbered(prefix, expected + 1));
            for (const QString& start : starts) {
                QCOMPARE(countTicketsWithPrefix(*data.db, start), likeCount(*data.db, start));
            }
        }
        // The walk did reach the interesting states.
        QVERIFY(likeCount(*data.db, QStringLiteral("PGA")) > 20);
        // Guards against an empty success, since two counts of nothing would agree as well.
        QVERIFY(data.count("SELECT COUNT(*) FROM ticket_prefix_counts") > 5);
    }
};

QTEST_GUILESS_MAIN(TestTicketCounter)
#include "test_ticket_counter.moc"
