/*
 * Checks ParkStore against a real SQLite database: the metadata keys and values, parkings, stays
 * that have no parking yet, and user accounts. Each test builds its own TestDatabase, calls the
 * store through it, then reads the result back through the store's getters, through direct SQL
 * counts, or both. The SQL counts see what the getters hide, such as duplicate rows, deactivated
 * accounts and the exact text written in a column. As no test shares state with another, they can
 * run alone or in a different order, but the calls within one test build on each other.
 */
#include <SQLiteCpp/Exception.h>

#include <QtTest>

#include "core/errors.h"
#include "core/park_store.h"
#include "core/random_id.h"
#include "support/id_checks.h"
#include "support/test_database.h"

using namespace tambelio;
using testing::at;

namespace {

// Derives the hash and the salt from the id, so every account has its own values and a direct SQL
// check can spell them out: id "u1" gives "hash-u1". The active flag keeps AppUser's default, and
// the tests count on such an account being listed by users().
AppUser user(const QString& id, const QString& name, UserRole role) {
    AppUser u;
    u.id = id;
    u.name = name;
    u.role = role;
    u.pinHash = QStringLiteral("hash-") + id;
    u.salt = QStringLiteral("salt-") + id;
    return u;
}

// Keeps the order of the list it is given, so one comparison checks who is present and how the
// store sorted them.
QStringList names(const std::vector<AppUser>& users) {
    QStringList out;
    for (const auto& u : users) {
        out << u.name;
    }
    return out;
}

QStringList names(const std::vector<Parking>& parkings) {
    QStringList out;
    for (const auto& p : parkings) {
        out << p.name;
    }
    return out;
}

}  // namespace

// Qt Test runs the private slots. A slot whose name ends in _data fills the table for the slot of
// the same name, which then runs once for each row.
class TestParkStore : public QObject {
    Q_OBJECT

private slots:
    // ----- metadata

    void metaSetReplaceAndRemove() {
        testing::TestDatabase data;
        ParkStore& store = *data.store;
        const QString key = QStringLiteral("sync_repo");
        QVERIFY(!store.meta(key).has_value());

        store.setMeta(key, QStringLiteral("owner/one"));
        store.setMeta(key, QStringLiteral("owner/two"));
        QCOMPARE(store.meta(key), std::optional<QString>(QStringLiteral("owner/two")));
        // Counted in the table because meta() returns one value and would not show a leftover row
        // under the same key.
        QCOMPARE(data.count("SELECT COUNT(*) FROM app_meta WHERE key = 'sync_repo'"),
                 std::int64_t{1});

        // An empty text is a value, not an absence.
        store.setMeta(QStringLiteral("sync_last"), QStringLiteral(""));
        QCOMPARE(store.meta(QStringLiteral("sync_last")), std::optional<QString>(QString()));

        // Passing nullopt deletes the row, as the count of 0 below shows; it does not keep the key
        // with a null value.
        store.setMeta(key, std::nullopt);
        QVERIFY(!store.meta(key).has_value());
        QCOMPARE(data.count("SELECT COUNT(*) FROM app_meta WHERE key = 'sync_repo'"),
                 std::int64_t{0});
        // Removing one key must leave the others in place.
        QVERIFY(store.meta(QStringLiteral("sync_last")).has_value());
        // Removing a key that is not there is harmless.
        store.setMeta(key, std::nullopt);
        QVERIFY(!store.meta(key).has_value());
    }

    void deviceIdIsCreatedOnceAndSurvivesRestart() {
        testing::TestDatabase data;
        // Opening the database does not write an id. The row appears with the first call to
        // deviceId(), so the order of this count and that call matters.
        QCOMPARE(data.count("SELECT COUNT(*) FROM app_meta WHERE key = 'device_id'"),
                 std::int64_t{0});
        const QString id = data.store->deviceId();
        QCOMPARE(id.size(), 8);
        QVERIFY2(testing::fromRandomIdAlphabet(id), qPrintable(id));
        // A second call must return the stored id, not draw a new random one.
        QCOMPARE(data.store->deviceId(), id);
        QCOMPARE(data.store->meta(QStringLiteral("device_id")), std::optional<QString>(id));

        data.reopen();
        // Data is written under this id, so a restart must neither change it nor add a second row.
        // The store is reached through data again, not through a reference taken before reopen().
        QCOMPARE(data.store->deviceId(), id);
        QCOMPARE(data.count("SELECT COUNT(*) FROM app_meta WHERE key = 'device_id'"),
                 std::int64_t{1});
    }

    void deviceLetter_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored");
        QTest::newRow("lower case") << "c"
                                    << "C";
        // Just the first character is kept, and it is stored as a capital: "de" gives "D".
        QTest::newRow("first of two") << "de"
                                      << "D";
        QTest::newRow("already upper") << "H"
                                       << "H";
    }

    void deviceLetter() {
        QFETCH(QString, given);
        QFETCH(QString, stored);
        testing::TestDatabase data;
        // A new database answers "A" before any letter has been set.
        QCOMPARE(data.store->deviceLetter(), QStringLiteral("A"));
        data.store->setDeviceLetter(given);
        QCOMPARE(data.store->deviceLetter(), stored);
        // Reads the raw metadata to show that the letter is normalised when it is written, not
        // merely when deviceLetter() reads it.
        QCOMPARE(data.store->meta(QStringLiteral("device_letter")), std::optional<QString>(stored));
    }

    void emptyDeviceLetterIsRefused() {
        testing::TestDatabase data;
        // Starts from "B" because "A" is the default: if the refused call had cleared the setting,
        // the last check would read "A" and fail.
        data.store->setDeviceLetter(QStringLiteral("B"));
        QVERIFY_THROWS_EXCEPTION(StateError, data.store->setDeviceLetter(QString()));
        QCOMPARE(data.store->deviceLetter(), QStringLiteral("B"));
    }

    void activeParking() {
        testing::TestDatabase data;
        QVERIFY(!data.store->activeParkingId().has_value());
        // Neither id belongs to a parking in this database. The store records the choice without
        // looking the parking up, and the second call replaces the first.
        data.store->setActiveParking(QStringLiteral("abcdefghij"));
        data.store->setActiveParking(QStringLiteral("klmnpqrstu"));
        QCOMPARE(data.store->activeParkingId(),
                 std::optional<QString>(QStringLiteral("klmnpqrstu")));
        QCOMPARE(data.store->meta(QStringLiteral("active_parking")),
                 std::optional<QString>(QStringLiteral("klmnpqrstu")));
    }

    // ----- parkings

    void createdParkingHasDefaultsAndReadsBack() {
        testing::TestDatabase data;
        const LocalDateTime createdAt = at("2025-03-14T08:05:09.123");
        // The spaces and the tab around the name are there to be trimmed. The code is worked out
        // from the name: "Parking de la Gare" gives "PG", with nothing taken from "de la".
        const Parking p =
            data.store->createParking(QStringLiteral("  Parking de la Gare \t"), createdAt);
        QCOMPARE(p.id.size(), 10);
        QVERIFY2(testing::fromRandomIdAlphabet(p.id), qPrintable(p.id));
        QCOMPARE(p.name, QStringLiteral("Parking de la Gare"));
        QCOMPARE(p.code, QStringLiteral("PG"));
        QCOMPARE(p.prices, PriceMap({{VehicleType::moto, 100},
                                     {VehicleType::voiture, 300},
                                     {VehicleType::tricycle, 200},
                                     {VehicleType::velo, 50}}));
        QCOMPARE(p.helmetPrice, Money{0});
        QVERIFY(p.allowEmptyPlate);
        QCOMPARE(p.vehicles, allVehicleTypes());
        QCOMPARE(p.createdAt, createdAt);

        const auto stored = data.store->parkings();
        QCOMPARE(stored.size(), std::size_t{1});
        // What createParking() returns must equal what is read back, so a caller can keep using
        // the returned object without loading it again.
        QVERIFY(stored.front() == p);
        // Pins the text format of the columns: compact JSON for the prices, a comma-separated list
        // for the vehicles, and a creation time with its milliseconds. Databases already on disk
        // hold this text, so a change of format shows up here.
        QCOMPARE(data.count("SELECT COUNT(*) FROM parkings WHERE prices_json = "
                            "'{\"MOTO\":100,\"VOITURE\":300,\"TRICYCLE\":200,\"VELO\":50}' "
                            "AND vehicles = 'MOTO,VOITURE,TRICYCLE,VELO' "
                            "AND created_at = '2025-03-14T08:05:09.123'"),
                 std::int64_t{1});
    }

    void parkingsComeInOrderOfCreation() {
        testing::TestDatabase data;
        ParkStore& store = *data.store;
        // The parkings are inserted out of order so that the order of insertion cannot pass for
        // the order of creation. Port is dated 500 microseconds after Marché, which checks that
        // two moments within the same millisecond still sort correctly.
        store.createParking(QStringLiteral("Marché"), at("2025-02-01T00:00:00.000"));
        store.createParking(QStringLiteral("Gare"), at("2024-12-31T23:59:59.999"));
        store.createParking(QStringLiteral("Port"), at("2025-02-01T00:00:00.000500"));
        store.createParking(QStringLiteral("Stade"), at("2025-01-15T12:00:00.000"));
        QCOMPARE(names(store.parkings()), QStringList({"Gare", "Stade", "Marché", "Port"}));
    }

    void parkingInsertFailsRatherThanReplacing() {
        // Ids are random, so a clash is provoked through a second unique key: a plain insert
        // must fail with the database's error and leave the first row alone.
        testing::TestDatabase data;
        // The index exists in this test's database alone. It must be in place before the two
        // inserts, otherwise both would succeed.
        data.db->exec("CREATE UNIQUE INDEX test_parking_name ON parkings (name)");
        const Parking first =
            data.store->createParking(QStringLiteral("Gare"), at("2025-01-01T08:00:00.000"));
        QVERIFY_THROWS_EXCEPTION(
            SQLite::Exception,
            data.store->createParking(QStringLiteral("Gare"), at("2025-01-02T08:00:00.000")));
        // SQLite's INSERT OR REPLACE deletes the row that clashes on any unique index. The two
        // creation dates differ, so a replaced row would not compare equal to the first one.
        const auto stored = data.store->parkings();
        QCOMPARE(stored.size(), std::size_t{1});
        QVERIFY(stored.front() == first);
    }

    void saveParkingWritesTheMatchingRowOnly() {
        testing::TestDatabase data;
        ParkStore& store = *data.store;
        const Parking gare = store.createParking(QStringLiteral("Parking de la Gare"),
                                                 at("2025-01-01T08:00:00.000"));
        const Parking marche =
            store.createParking(QStringLiteral("Marché"), at("2025-01-02T08:00:00.000"));

        // copyWith() changes the name, prices, helmet price, plate rule and vehicles, and carries
        // over the id, code and creation date. The bicycle is put before the motorbike, the
        // reverse of the default order, to see whether the given order survives.
        const Parking changed =
            gare.copyWith(QStringLiteral("Zone Portuaire"),
                          PriceMap{{VehicleType::velo, 75}, {VehicleType::moto, 150}}, 25, false,
                          {VehicleType::velo, VehicleType::moto});
        store.saveParking(changed);

        const auto stored = store.parkings();
        QCOMPARE(stored.size(), std::size_t{2});
        QVERIFY(stored[0] == changed);
        QCOMPARE(stored[0].id, gare.id);
        // The code is not worked out again from the new name: the parking is now "Zone Portuaire"
        // and still has "PG".
        QCOMPARE(stored[0].code, QStringLiteral("PG"));
        QCOMPARE(stored[0].createdAt, gare.createdAt);
        QCOMPARE(stored[0].helmetPrice, Money{25});
        QVERIFY(!stored[0].allowEmptyPlate);
        // The other parking is compared as a whole, so an update that forgot to filter on the id
        // would fail here.
        QVERIFY(stored[1] == marche);
        // Both columns keep the order given to copyWith(), VELO and then MOTO, not the order of
        // the default list.
        QCOMPARE(data.count("SELECT COUNT(*) FROM parkings WHERE prices_json = "
                            "'{\"VELO\":75,\"MOTO\":150}' AND vehicles = 'VELO,MOTO'"),
                 std::int64_t{1});
    }

    void saveParkingWithUnknownIdWritesNothing() {
        testing::TestDatabase data;
        const Parking gare =
            data.store->createParking(QStringLiteral("Gare"), at("2025-01-01T08:00:00.000"));
        Parking ghost = gare.copyWith(QStringLiteral("Fantôme"), PriceMap{}, 10, false, {});
        // The copy still carries the id of gare, so it has to be given another one, or the save
        // would simply update the existing row.
        ghost.id = QStringLiteral("zzzzzzzzzz");
        // Saving updates and never inserts: with an unknown id no row matches, nothing is created
        // and no error is thrown.
        data.store->saveParking(ghost);
        const auto stored = data.store->parkings();
        QCOMPARE(stored.size(), std::size_t{1});
        QVERIFY(stored.front() == gare);
    }

    void adoptingTakesOnlyTheStaysWithoutParking() {
        testing::TestDatabase data;
        ParkStore& store = *data.store;
        const Parking gare =
            store.createParking(QStringLiteral("Gare"), at("2025-01-01T08:00:00.000"));
        const Parking marche =
            store.createParking(QStringLiteral("Marché"), at("2025-01-02T08:00:00.000"));
        // Written in SQL to get stays whose parking_id is NULL. The third row already belongs to a
        // parking and serves as the control.
        data.db->exec(
            "INSERT INTO parking_sessions (ticket_number, vehicle_type, entered_at, parking_id) "
            "VALUES ('PK-000001', 'MOTO', '2024-06-01T08:00:00.000', NULL), "
            "('PK-000002', 'VELO', '2024-06-01T09:00:00.000', NULL), "
            "('MA-000001', 'MOTO', '2025-01-03T09:00:00.000', '" +
            marche.id.toStdString() + "')");

        // The return value is the number of stays moved: the two with NULL, and not the one that
        // belongs to Marché.
        QCOMPARE(store.adoptStaysWithoutParking(gare.id), 2);
        const std::string gareRows = "SELECT COUNT(*) FROM parking_sessions WHERE parking_id = '" +
                                     gare.id.toStdString() + "'";
        QCOMPARE(data.count(gareRows), std::int64_t{2});
        QCOMPARE(data.count("SELECT COUNT(*) FROM parking_sessions WHERE ticket_number = "
                            "'MA-000001' AND parking_id = '" +
                            marche.id.toStdString() + "'"),
                 std::int64_t{1});
        // Nothing is left to adopt: a second call takes nothing from the first parking.
        QCOMPARE(store.adoptStaysWithoutParking(marche.id), 0);
        QCOMPARE(data.count(gareRows), std::int64_t{2});
    }

    void saveParkingRefusesPricesOutOfRange_data() {
        QTest::addColumn<Money>("motoPrice");
        QTest::addColumn<Money>("helmetPrice");
        QTest::addColumn<bool>("accepted");
        // The ceiling itself is allowed, for the vehicle price and the helmet price alike. In each
        // refused row just one of the two prices is out of range, so a failing row tells which
        // check is at fault.
        QTest::newRow("at the ceiling") << kMaxPrice << kMaxPrice << true;
        QTest::newRow("one franc above") << kMaxPrice + 1 << Money{0} << false;
        // The largest value the type can hold. A check that added something to the price before
        // comparing would overflow here.
        QTest::newRow("64-bit limit") << std::numeric_limits<Money>::max() << Money{0} << false;
        QTest::newRow("negative") << Money{-100} << Money{0} << false;
        QTest::newRow("helmet above") << Money{100} << kMaxPrice + 1 << false;
    }

    // A typed price out of range is refused before anything is written.
    void saveParkingRefusesPricesOutOfRange() {
        QFETCH(Money, motoPrice);
        QFETCH(Money, helmetPrice);
        QFETCH(bool, accepted);
        testing::TestDatabase data;
        const Parking gare =
            data.store->createParking(QStringLiteral("Gare"), at("2025-01-01T08:00:00.000"));
        // The name changes along with the price, so a save that wrote part of the row before
        // refusing would be caught by the comparison at the end.
        const Parking changed =
            gare.copyWith(QStringLiteral("Gare routière"), PriceMap{{VehicleType::moto, motoPrice}},
                          helmetPrice, true, gare.vehicles);
        if (accepted) {
            data.store->saveParking(changed);
        } else {
            QVERIFY_THROWS_EXCEPTION(UserError, data.store->saveParking(changed));
        }
        // Compares the whole row: the changed parking if it was accepted, otherwise the one
        // created at the start, untouched.
        QVERIFY(data.store->parkings().front() == (accepted ? changed : gare));
    }

    // ----- users

    void usersListsActiveAdministratorsFirstThenBinaryName() {
        testing::TestDatabase data;
        ParkStore& store = *data.store;
        store.saveUser(user(QStringLiteral("u1"), QStringLiteral("bob"), UserRole::gardien));
        store.saveUser(user(QStringLiteral("u2"), QStringLiteral("Alice"), UserRole::gardien));
        store.saveUser(user(QStringLiteral("u3"), QStringLiteral("Zoé"), UserRole::admin));
        // Zoé comes first as the administrator. Among the guards Alice precedes bob, because a
        // capital A has a lower code than a small b.
        QCOMPARE(names(store.users()), QStringList({"Zoé", "Alice", "bob"}));

        // Binary order: capitals before small letters, accented letters after both.
        store.saveUser(user(QStringLiteral("u4"), QStringLiteral("Émile"), UserRole::gardien));
        store.saveUser(user(QStringLiteral("u5"), QStringLiteral("Ablaye"), UserRole::admin));
        store.saveUser(user(QStringLiteral("u6"), QStringLiteral("Zara"), UserRole::gardien));
        // Were inactive accounts listed, Aaron would come first of all, being an administrator
        // with the lowest name. His absence shows that the filter works.
        AppUser gone = user(QStringLiteral("u7"), QStringLiteral("Aaron"), UserRole::admin);
        gone.active = false;
        store.saveUser(gone);
        // The administrators Ablaye and Zoé come first, then the guards by character code: Alice,
        // Zara, bob, Émile. É has a higher code than any unaccented letter, so a sort that
        // followed the language would give another order.
        QCOMPARE(names(store.users()),
                 QStringList({"Ablaye", "Zoé", "Alice", "Zara", "bob", "Émile"}));
    }

    void savedUserReadsBackWholeAndReplacesById() {
        testing::TestDatabase data;
        ParkStore& store = *data.store;
        AppUser awa = user(QStringLiteral("abcdefghij"), QStringLiteral("Awa"), UserRole::gardien);
        store.saveUser(awa);
        QCOMPARE(store.users().size(), std::size_t{1});
        QVERIFY(store.users().front() == awa);

        // Everything but the id and the name changes, and the next save must find the row by its
        // id.
        awa.pinHash = QStringLiteral("other-hash");
        awa.salt = QStringLiteral("other-salt");
        awa.role = UserRole::admin;
        store.saveUser(awa);
        // Counted in the table because users() lists active accounts alone and would miss an
        // inactive leftover.
        QCOMPARE(data.count("SELECT COUNT(*) FROM users"), std::int64_t{1});
        QVERIFY(store.users().front() == awa);
    }

    void deletedUserStaysInTheTable() {
        testing::TestDatabase data;
        ParkStore& store = *data.store;
        store.saveUser(user(QStringLiteral("u1"), QStringLiteral("Awa"), UserRole::gardien));
        store.saveUser(user(QStringLiteral("u2"), QStringLiteral("Moussa"), UserRole::gardien));
        // Deleting only clears the active flag. The name and the PIN hash stay in the row, which
        // the count below has to check in SQL since users() no longer shows it.
        store.deleteUser(QStringLiteral("u1"));
        QCOMPARE(names(store.users()), QStringList({"Moussa"}));
        QCOMPARE(data.count("SELECT COUNT(*) FROM users WHERE id = 'u1' AND active = 0 "
                            "AND name = 'Awa' AND pin_hash = 'hash-u1'"),
                 std::int64_t{1});
        // An unknown id changes nothing.
        store.deleteUser(QStringLiteral("nobody"));
        QCOMPARE(names(store.users()), QStringList({"Moussa"}));
    }

    void hasAdminCountsActiveAdministratorsOnly() {
        testing::TestDatabase data;
        ParkStore& store = *data.store;
        QVERIFY(!store.hasAdmin());
        store.saveUser(user(QStringLiteral("u1"), QStringLiteral("Awa"), UserRole::gardien));
        QVERIFY(!store.hasAdmin());
        store.saveUser(user(QStringLiteral("u2"), QStringLiteral("Zoé"), UserRole::admin));
        store.saveUser(user(QStringLiteral("u3"), QStringLiteral("Ali"), UserRole::admin));
        QVERIFY(store.hasAdmin());
        // With one of two administrators gone the answer is still yes; it turns to no after the
        // second.
        store.deleteUser(QStringLiteral("u2"));
        QVERIFY(store.hasAdmin());
        // Plain deleteUser() does not protect the last administrator. A caller that needs this
        // protection uses deleteUserKeepingAnAdmin(), tested below.
        store.deleteUser(QStringLiteral("u3"));
        QVERIFY(!store.hasAdmin());
        QCOMPARE(names(store.users()), QStringList({"Awa"}));
    }

    // Accounts: "a1", "a2" administrators, "g1" guard; "-x" deactivates x plainly first.
    void deletingKeepsAnAdministrator_data() {
        QTest::addColumn<QStringList>("accounts");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("id");
        // The expected return value: false means the deletion was refused and the account is still
        // active.
        QTest::addColumn<bool>("done");
        QTest::addColumn<QStringList>("left");
        // Ids double as names here, so the expected lists follow the order of users():
        // administrators first, then guards, each by name.
        const QStringList two{"a1", "a2", "g1"};
        const QStringList one{"a1", "g1"};
        QTest::newRow("a guard") << one << QStringList{} << "g1" << true << QStringList{"a1"};
        QTest::newRow("one of two administrators")
            << two << QStringList{} << "a1" << true << QStringList{"a2", "g1"};
        QTest::newRow("the only administrator")
            << one << QStringList{} << "a1" << false << QStringList{"a1", "g1"};
        // Both administrators are still in the table, but a2 is inactive and does not count, so a1
        // is the last one and is kept.
        QTest::newRow("the other one already gone")
            << two << QStringList{"-a2"} << "a1" << false << QStringList{"a1", "g1"};
        // Deleting an account that is already inactive takes away no active administrator, so it
        // is not refused.
        QTest::newRow("an administrator already inactive")
            << two << QStringList{"-a2"} << "a2" << true << QStringList{"a1", "g1"};
        // An id that matches nobody also returns true, so true does not prove that an account was
        // removed.
        QTest::newRow("an unknown id")
            << one << QStringList{} << "zz" << true << QStringList{"a1", "g1"};
    }
    void deletingKeepsAnAdministrator() {
        QFETCH(QStringList, accounts);
        QFETCH(QStringList, steps);
        QFETCH(QString, id);
        QFETCH(bool, done);
        QFETCH(QStringList, left);
        testing::TestDatabase data;
        ParkStore& store = *data.store;
        for (const QString& a : accounts) {
            // The first letter of the id sets the role: "a1" becomes an administrator and "g1" a
            // guard.
            store.saveUser(user(a, a, a.startsWith(u'a') ? UserRole::admin : UserRole::gardien));
        }
        for (const QString& step : steps) {
            // Drops the dash in front: "-a2" deactivates a2. It goes through the plain deletion,
            // before the guarded one is tried.
            store.deleteUser(step.mid(1));
        }
        QCOMPARE(store.deleteUserKeepingAnAdmin(id), done);
        QCOMPARE(names(store.users()), left);
        // Must hold for every row, whether the deletion was done or refused.
        QVERIFY(store.hasAdmin());
    }

    // ----- values travel as parameters

    void quotesAndSemicolonsAreData() {
        testing::TestDatabase data;
        ParkStore& store = *data.store;
        // Holds a single quote, a double quote, a semicolon and a comment mark, and is used as an
        // id, a name, a key and a value. If a statement were built by joining text, the quote
        // would end the literal early.
        const QString nasty = QStringLiteral("O'Brien\"; DROP TABLE users;--");
        store.saveUser(user(nasty, nasty, UserRole::admin));
        store.setMeta(nasty, nasty);
        const Parking p = store.createParking(nasty, at("2025-01-01T08:00:00.000"));
        store.saveParking(p.copyWith(nasty + u'2', p.prices, 0, true, p.vehicles));
        // Pasted into a condition on the id, this text would read as true for every row and
        // deactivate every account. Bound as a parameter it is just an id that nobody has, so the
        // one user must still be listed.
        store.deleteUser(QStringLiteral("x' OR '1'='1"));

        QCOMPARE(store.users().size(), std::size_t{1});
        QCOMPARE(store.users().front().id, nasty);
        QCOMPARE(store.users().front().name, nasty);
        QCOMPARE(store.meta(nasty), std::optional<QString>(nasty));
        QCOMPARE(names(store.parkings()), QStringList({nasty + u'2'}));
        // The same text as a real id must find its row, which shows that it is compared unchanged.
        store.deleteUser(nasty);
        QVERIFY(store.users().empty());
        QVERIFY(!store.hasAdmin());
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The .moc file is included because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestParkStore)
#include "test_park_store.moc"
