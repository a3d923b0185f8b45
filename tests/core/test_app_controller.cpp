/*
 * Checks that AppController keeps the active parking, the store of stays, the figures and its
 * signals in step while parkings, users and the device letter change. The tests use a real
 * AuthService and SyncService on a test database, with the clock fixed. Some act through the
 * controller and expect the effect at once. Others write to the store behind its back and call
 * Fixture::start(), because only a new load() makes the controller see such changes.
 */
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "core/app_controller.h"
#include "core/auth.h"
#include "support/controller_services.h"
#include "support/test_database.h"
#include "support/test_sync.h"

using namespace tambelio;
using testing::at;

namespace {

// The order of the members matters. The later ones are built from data and time, and destruction
// runs backwards, so the controller goes first and the database last.
struct Fixture {
    testing::TestDatabase data;
    // Every "today" in these tests is 14 March 2025, seen from six in the evening; stays entered
    // earlier that day count in today's figures.
    testing::FixedClock time{at("2025-03-14T18:00:00.000")};
    testing::ControllerServices side{data.dir.path(), time.clock()};
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<SyncService> sync;
    std::unique_ptr<AppController> controller;

    Fixture() { start(); }

    // A fresh start on the same file, as after a restart.
    void start() {
        // The old objects go in reverse order of dependence, the controller before the services it
        // refers to, and all before new ones open on the same data. Pointers taken from the old
        // controller, such as sessions(), are invalid afterwards.
        controller.reset();
        sync.reset();
        auth.reset();
        auth = std::make_unique<AuthService>(*data.store, time.clock());
        sync = testing::makeSyncService(*data.store, data.dir.path(), time.clock());
        controller = std::make_unique<AppController>(*auth, side.ocr, side.photos, side.printer,
                                                     *data.store, *sync, time.clock());
        // Reads the saved state. Without it, rows that a test wrote directly to the store would
        // not show in the controller.
        controller->load();
    }

    AppUser admin(const QString& name = QStringLiteral("Awa")) {
        // Creates the account without signing it in. Tests that need a signed-in user call login()
        // themselves with this same code.
        return auth->createUser(name, QStringLiteral("1234"), UserRole::admin);
    }

    // Records a stay in the active parking, as the entry screen does.
    ParkingSession enter(const char* when, Money price = 100) {
        // Needs an active parking, since sessions() is null before one exists. It does not call
        // changed(), so the controller's figures stay as they were until a test does.
        ParkingSession s;
        s.enteredAt = at(when);
        s.price = price;
        s.ticketNumber = controller->sessions()->nextTicketBase();
        // The copy takes in what save() returned, so callers can use the id of the stored row, as
        // the exit test does with first.id.
        return s.copyWith(controller->sessions()->save(s));
    }
};

}  // namespace

class TestAppController : public QObject {
    Q_OBJECT

private slots:
    void firstStartNeedsSetup() {
        Fixture f;
        QVERIFY(f.controller->needsSetup());
        QVERIFY(!f.controller->activeParking().has_value());
        // There is no store until there is a parking to record stays in, so callers must expect
        // null here. The figures, in contrast, are available at once and are simply zero.
        QVERIFY(f.controller->sessions() == nullptr);
        QCOMPARE(f.controller->stats(), ParkingStats{});
        QCOMPARE(f.controller->deviceId().size(), 8);
        QCOMPARE(f.controller->deviceLetter(), QStringLiteral("A"));
        QVERIFY(!f.controller->isAdmin());
    }

    void setupIsNeededUntilAdminAndParkingExist_data() {
        QTest::addColumn<bool>("withAdmin");
        QTest::addColumn<bool>("withParking");
        QTest::addColumn<bool>("needsSetup");
        // The rows cover the four combinations of the two conditions; only having both ends the
        // setup.
        QTest::newRow("nothing") << false << false << true;
        QTest::newRow("admin only") << true << false << true;
        QTest::newRow("parking only") << false << true << true;
        QTest::newRow("both") << true << true << false;
    }

    void setupIsNeededUntilAdminAndParkingExist() {
        QFETCH(bool, withAdmin);
        QFETCH(bool, withParking);
        QFETCH(bool, needsSetup);
        Fixture f;
        if (withAdmin) {
            f.admin();
        }
        if (withParking) {
            // Goes to the store directly, so the controller knows nothing of it until the start()
            // below.
            f.data.store->createParking(QStringLiteral("Gare"), at("2025-01-01T08:00:00.000"));
        }
        f.start();
        QCOMPARE(f.controller->needsSetup(), needsSetup);
    }

    void completeSetupLeavesTheWizardAndNotifies() {
        Fixture f;
        f.admin();
        f.controller->createParking(QStringLiteral("Gare"));
        // Still true although both conditions are now met: creating them through the controller
        // does not end the wizard. That takes completeSetup(), or a new load as in the test above.
        QVERIFY(f.controller->needsSetup());
        // Attached only now, so signals from creating the parking are not counted.
        QSignalSpy updated(f.controller.get(), &AppController::updated);
        f.controller->completeSetup();
        QVERIFY(!f.controller->needsSetup());
        QVERIFY(updated.count() >= 1);
    }

    void activeParkingFallsBackWithoutWritingIt() {
        Fixture f;
        const Parking first =
            f.data.store->createParking(QStringLiteral("Gare"), at("2025-01-01T08:00:00.000"));
        const Parking second =
            f.data.store->createParking(QStringLiteral("Marché"), at("2025-01-02T08:00:00.000"));
        f.start();
        // No choice is stored, so the controller falls back on the first parking. The fallback
        // lives in memory only; the next check finds the stored id still unset.
        QCOMPARE(f.controller->activeParking()->id, first.id);
        QVERIFY(!f.data.store->activeParkingId().has_value());

        // An id that matches no parking. The fallback applies again, and the stale id is left as
        // it is instead of being corrected.
        f.data.store->setActiveParking(QStringLiteral("disparu"));
        f.start();
        QCOMPARE(f.controller->activeParking()->id, first.id);
        QCOMPARE(f.data.store->activeParkingId(),
                 std::optional<QString>(QStringLiteral("disparu")));

        // An explicit switch, unlike the fallback, is written to the store.
        f.controller->switchParking(second);
        QCOMPARE(f.controller->activeParking()->id, second.id);
        QCOMPARE(f.controller->sessions()->parking().id, second.id);
        QCOMPARE(f.data.store->activeParkingId(), std::optional<QString>(second.id));
    }

    void firstParkingAdoptsEarlierStaysSecondDoesNot() {
        Fixture f;
        // Stays recorded before parkings existed.
        f.data.db->exec(
            "INSERT INTO parking_sessions (ticket_number, vehicle_type, entered_at, amount) VALUES "
            "('PK-000001', 'MOTO', '2024-06-01T08:00:00.000', 100), "
            "('PK-000002', 'VELO', '2024-06-01T09:00:00.000', 50)");
        // The first parking made through the controller becomes the active one, is stored as such,
        // and takes over both rows without a parking.
        const Parking first = f.controller->createParking(QStringLiteral("Gare"));
        QCOMPARE(f.data.store->activeParkingId(), std::optional<QString>(first.id));
        QCOMPARE(f.controller->activeParking()->id, first.id);
        QCOMPARE(f.data.count("SELECT COUNT(*) FROM parking_sessions WHERE parking_id = '" +
                              first.id.toStdString() + "'"),
                 std::int64_t{2});

        f.data.db->exec(
            "INSERT INTO parking_sessions (ticket_number, vehicle_type, entered_at) VALUES "
            "('PK-000003', 'MOTO', '2024-06-02T08:00:00.000')");
        // With a parking already there, the new one neither becomes active nor adopts anything:
        // the third stay keeps its NULL.
        const Parking second = f.controller->createParking(QStringLiteral("Marché"));
        QCOMPARE(f.controller->activeParking()->id, first.id);
        QCOMPARE(f.data.count("SELECT COUNT(*) FROM parking_sessions WHERE parking_id IS NULL"),
                 std::int64_t{1});
        QCOMPARE(f.data.count("SELECT COUNT(*) FROM parking_sessions WHERE parking_id = '" +
                              second.id.toStdString() + "'"),
                 std::int64_t{0});
        QCOMPARE(f.controller->parkings().size(), std::size_t{2});
    }

    void changedBumpsRevisionAndRefreshesFigures() {
        Fixture f;
        f.controller->createParking(QStringLiteral("Gare"));
        const int revision = f.controller->revision();
        // Saved straight through the store of stays, so the controller's figures lag behind until
        // changed() is called.
        f.enter("2025-03-14T09:00:00.000", 300);
        QCOMPARE(f.controller->stats().todayTotal, Money{0});  // not yet told
        QSignalSpy updated(f.controller.get(), &AppController::updated);
        // Called twice on purpose of the counts below: the revision rises by 2, but the total
        // stays 300 and not 600, because the figures are computed afresh and not added up.
        f.controller->changed();
        f.controller->changed();
        QCOMPARE(f.controller->revision(), revision + 2);
        QCOMPARE(f.controller->stats(), (ParkingStats{1, 1, 300, 300}));
        QVERIFY(updated.count() >= 2);
    }

    void entriesAndExitsCarryTheSignedInName() {
        Fixture f;
        const AppUser awa = f.admin(QStringLiteral("Awa"));
        const AppUser issa =
            f.auth->createUser(QStringLiteral("Issa"), QStringLiteral("5678"), UserRole::gardien);
        f.controller->createParking(QStringLiteral("Gare"));
        QVERIFY(f.auth->login(awa, QStringLiteral("1234")));
        QVERIFY(f.controller->isAdmin());
        // The store takes the name of whoever is signed in at that moment; the test never passes
        // one.
        const auto first = f.enter("2025-03-14T09:00:00.000");
        f.auth->logout();
        QVERIFY(f.auth->login(issa, QStringLiteral("5678")));
        QVERIFY(!f.controller->isAdmin());
        const auto second = f.enter("2025-03-14T09:30:00.000");
        // Issa records the exit of a stay that Awa entered. The exit name is kept apart, so the
        // entry name must survive.
        f.controller->sessions()->markExited(*first.id, at("2025-03-14T10:00:00.000"));
        f.auth->logout();
        // With nobody signed in, the stay is still saved, only without a name.
        const auto third = f.enter("2025-03-14T11:00:00.000");

        const auto* sessions = f.controller->sessions();
        QCOMPARE(sessions->findByTicket(first.ticketNumber)->enteredBy,
                 std::optional<QString>(QStringLiteral("Awa")));
        QCOMPARE(sessions->findByTicket(first.ticketNumber)->exitedBy,
                 std::optional<QString>(QStringLiteral("Issa")));
        QCOMPARE(sessions->findByTicket(second.ticketNumber)->enteredBy,
                 std::optional<QString>(QStringLiteral("Issa")));
        QVERIFY(!sessions->findByTicket(third.ticketNumber)->enteredBy.has_value());
    }

    void newDeviceLetterNumbersTheVeryNextTicket() {
        Fixture f;
        f.controller->createParking(QStringLiteral("Parking de la Gare"));
        f.enter("2025-03-14T09:00:00.000");
        // The number is made of the parking's code PG, the device letter A and a six-digit
        // counter. One stay is already saved, so the next is 2.
        QCOMPARE(f.controller->sessions()->nextTicketBase(), QStringLiteral("PGA-000002"));
        // A lower-case letter is accepted and stored as a capital. No ticket exists yet under PGC,
        // so its count starts at 1, with no reload in between.
        f.controller->setDeviceLetter(QStringLiteral("c"));
        QCOMPARE(f.controller->deviceLetter(), QStringLiteral("C"));
        QCOMPARE(f.controller->sessions()->nextTicketBase(), QStringLiteral("PGC-000001"));
    }

    // Pages keep the store while they are open: it is never replaced, only brought up to date.
    void oneStoreFollowsParkingLetterAndUser() {
        Fixture f;
        const AppUser awa = f.admin(QStringLiteral("Awa"));
        QVERIFY(f.controller->sessions() == nullptr);
        const Parking gare = f.controller->createParking(QStringLiteral("Parking de la Gare"));
        // Kept for the whole test. Later checks compare against this address and read through it,
        // so a replaced store would show up.
        ParkSessionStore* const store = f.controller->sessions();
        QVERIFY(store != nullptr);
        QCOMPARE(store->parking().id, gare.id);
        QCOMPARE(store->deviceLetter(), QStringLiteral("A"));
        QVERIFY(!store->userName().has_value());

        // The 25 is the helmet price, read back through the old pointer below.
        f.controller->saveParking(
            gare.copyWith(gare.name, gare.prices, 25, false, {VehicleType::moto}));
        f.controller->setDeviceLetter(QStringLiteral("d"));
        const Parking marche = f.controller->createParking(QStringLiteral("Marché Nord"));
        QCOMPARE(f.controller->sessions(), store);
        QCOMPARE(store->parking().helmetPrice, Money{25});
        // Marché Nord exists by now but is not active, so the code is still PG, while the letter
        // has already become D.
        QCOMPARE(store->nextTicketBase(), QStringLiteral("PGD-000001"));

        f.controller->switchParking(marche);
        QVERIFY(f.auth->login(awa, QStringLiteral("1234")));
        QCOMPARE(f.controller->sessions(), store);
        QCOMPARE(store->parking().id, marche.id);
        QCOMPARE(store->userName(), std::optional<QString>(QStringLiteral("Awa")));
        const ParkingSession stay = f.enter("2025-03-14T09:00:00.000");
        // Parking, letter and user were changed by separate calls, and this single stay must
        // reflect all three: MN for the parking, D for the device, and Awa in the row checked
        // next.
        QCOMPARE(stay.ticketNumber, QStringLiteral("MND-000001"));
        QCOMPARE(f.data.count("SELECT COUNT(*) FROM parking_sessions WHERE parking_id = '" +
                              marche.id.toStdString() + "' AND device_id = '" +
                              f.controller->deviceId().toStdString() + "' AND entered_by = 'Awa'"),
                 std::int64_t{1});
    }

    // Each operation tells what it changed, and `updated()` once for any change.
    void signalsSayWhatChanged_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("expected");
        // Shared by the operations that touch a parking or its numbering. The order of names in
        // these lists does not matter, since both sides are sorted before the comparison.
        const QStringList parkings{"parkings", "stats"};
        QTest::newRow("changed") << "changed" << QStringList{"revision", "stats"};
        QTest::newRow("refreshStats") << "refreshStats" << QStringList{"stats"};
        QTest::newRow("saveParking") << "saveParking" << parkings;
        QTest::newRow("createParking") << "createParking" << parkings;
        QTest::newRow("switchParking") << "switchParking" << parkings;
        QTest::newRow("setDeviceLetter") << "setDeviceLetter" << parkings;
        QTest::newRow("completeSetup") << "completeSetup" << parkings;
        QTest::newRow("login") << "login" << QStringList{"user"};
        // A refused code also emits the user signal, although nobody new is signed in.
        QTest::newRow("failed login") << "failed login" << QStringList{"user"};
        QTest::newRow("logout") << "logout" << QStringList{"user"};
    }
    void signalsSayWhatChanged() {
        QFETCH(QString, operation);
        QFETCH(QStringList, expected);
        Fixture f;
        const AppUser awa = f.admin();
        const Parking gare = f.controller->createParking(QStringLiteral("Gare"));
        const Parking marche = f.controller->createParking(QStringLiteral("Marché"));
        // All preparation comes before the spies are attached, so only the operation under test is
        // counted. Signing in first gives logout a user to sign out.
        QVERIFY(f.auth->login(awa, QStringLiteral("1234")));
        AppController* c = f.controller.get();
        QSignalSpy updated(c, &AppController::updated);
        // The spies sit behind shared pointers because QSignalSpy cannot be copied, while a vector
        // copies the elements of its initializer list.
        const std::vector<std::pair<QString, std::shared_ptr<QSignalSpy>>> spies{
            {QStringLiteral("parkings"),
             std::make_shared<QSignalSpy>(c, &AppController::parkingsChanged)},
            {QStringLiteral("stats"),
             std::make_shared<QSignalSpy>(c, &AppController::statsChanged)},
            {QStringLiteral("revision"),
             std::make_shared<QSignalSpy>(c, &AppController::revisionChanged)},
            {QStringLiteral("user"), std::make_shared<QSignalSpy>(c, &AppController::userChanged)}};

        // A row whose name has no branch here would run nothing and then fail, as updated() would
        // have been counted 0 times.
        if (operation == u"changed") {
            c->changed();
        } else if (operation == u"refreshStats") {
            c->refreshStats();
        } else if (operation == u"saveParking") {
            c->saveParking(gare.copyWith(gare.name, gare.prices, 10, true, gare.vehicles));
        } else if (operation == u"createParking") {
            c->createParking(QStringLiteral("Port"));
        } else if (operation == u"switchParking") {
            c->switchParking(marche);
        } else if (operation == u"setDeviceLetter") {
            c->setDeviceLetter(QStringLiteral("B"));
        } else if (operation == u"completeSetup") {
            c->completeSetup();
        } else if (operation == u"login") {
            QVERIFY(f.auth->login(awa, QStringLiteral("1234")));
        } else if (operation == u"failed login") {
            QVERIFY(!f.auth->login(awa, QStringLiteral("0000")));
        } else if (operation == u"logout") {
            f.auth->logout();
        }

        QStringList emitted;
        for (const auto& [name, spy] : spies) {
            // More than one emission is an error in itself, and the message names the signal
            // concerned.
            QVERIFY2(spy->count() <= 1, qPrintable(name));
            if (spy->count() == 1) {
                emitted << name;
            }
        }
        emitted.sort();
        expected.sort();
        QCOMPARE(emitted, expected);
        // One operation, one updated(), however many specific signals go with it: saveParking
        // emits both parkings and stats, yet this count stays 1.
        QCOMPARE(updated.count(), 1);
    }

    void savedParkingIsReloaded() {
        Fixture f;
        const Parking parking = f.controller->createParking(QStringLiteral("Gare"));
        // A copy, so the price of 150 reaches the controller only through saveParking().
        PriceMap prices = parking.prices;
        prices.set(VehicleType::moto, 150);
        f.controller->saveParking(parking.copyWith(QStringLiteral("Gare routière"), prices, 25,
                                                   false, {VehicleType::moto}));
        const Parking& active = *f.controller->activeParking();
        QCOMPARE(active.name, QStringLiteral("Gare routière"));
        // Renaming leaves the code as it was when the parking was created.
        QCOMPARE(active.code, parking.code);
        QCOMPARE(active.toSettings().priceOf(VehicleType::moto), Money{150});
        // The store of stays must hold the saved version too, not only the controller.
        QCOMPARE(f.controller->sessions()->parking().helmetPrice, Money{25});
    }
};

// No widgets are involved, so a QCoreApplication without a display is enough.
QTEST_GUILESS_MAIN(TestAppController)
#include "test_app_controller.moc"
