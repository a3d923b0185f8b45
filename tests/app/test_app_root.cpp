/*
 * Drives AppRoot with real services over a test database and checks which page it shows: the setup
 * wizard, the login page or a shell keyed by the signed-in user's id. The tests change state
 * through the auth service and the controller, then read the key and page back from the root. They
 * compare page pointers as well as keys, because a page rebuilt for the same state would carry the
 * same key. Database, services and root are declared in that order, so the root is destroyed
 * first.
 */
#include <QPointer>
#include <QtTest>

#include "app/app_root.h"
#include "core/app_controller.h"
#include "core/auth.h"
#include "core/park_store.h"
#include "support/controller_services.h"
#include "support/test_database.h"
#include "support/test_sync.h"

using namespace tambelio;
using testing::at;

namespace {

// The real services on one database file, as start-up builds them.
struct Services {
    // Member order matters: destruction runs from last to first, so the controller goes before the
    // services it was built on.
    testing::FixedClock clock{at("2025-03-14T08:00:00.000")};
    std::unique_ptr<testing::ControllerServices> side;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<SyncService> sync;
    std::unique_ptr<AppController> controller;

    explicit Services(testing::TestDatabase& data) {
        side = std::make_unique<testing::ControllerServices>(data.dir.path(), clock.clock());
        auth = std::make_unique<AuthService>(*data.store, clock.clock());
        sync = testing::makeSyncService(*data.store, data.dir.path(), clock.clock());
        controller = std::make_unique<AppController>(*auth, side->ocr, side->photos, side->printer,
                                                     *data.store, *sync, clock.clock());
        // Loads what the database already holds before any AppRoot is built on the controller; the
        // restart test depends on it.
        controller->load();
    }
};

// The root shows exactly one page, named after its key.
void checkPage(const AppRoot& root, const QString& key) {
    // A failed check returns from this helper only; the calling test is marked as failed but runs
    // on.
    QCOMPARE(root.currentKey(), key);
    QVERIFY(root.currentPage() != nullptr);
    QCOMPARE(root.currentPage()->objectName(), key);
    QCOMPARE(root.currentPage()->parentWidget(), &root);
    // The page left behind is hidden at once and deleted by the event loop.
    int shown = 0;
    // The root is never shown in these tests, so isVisible would be false for every page; isHidden
    // reads the page's own flag. Only direct children count, which leaves out the widgets inside a
    // page.
    for (const QWidget* page : root.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        shown += page->isHidden() ? 0 : 1;
    }
    QCOMPARE(shown, 1);
}

}  // namespace

class TestAppRoot : public QObject {
    Q_OBJECT

private slots:
    void routesThroughSetupLoginAndShell() {
        testing::TestDatabase data;
        Services s(data);
        AppRoot root(*s.controller);
        checkPage(root, QStringLiteral("setup"));

        // The wizard's steps notify without leaving setup: the page stays.
        QPointer<QWidget> setupPage = root.currentPage();
        const AppUser admin =
            s.auth->createUser(QStringLiteral("Zoé"), QStringLiteral("1234"), UserRole::admin);
        s.controller->createParking(QStringLiteral("Parking de la Gare"));
        QCOMPARE(root.currentKey(), QStringLiteral("setup"));
        QCOMPARE(root.currentPage(), setupPage.data());

        // The user and the parking exist by now, but only this call ends the wizard. Nobody is
        // signed in, so login comes next.
        s.controller->completeSetup();
        checkPage(root, QStringLiteral("login"));
        // Deletion is deferred, so the check has to keep the event loop running until the pointer
        // clears.
        QTRY_VERIFY(setupPage.isNull());

        QPointer<QWidget> loginPage = root.currentPage();
        // A wrong PIN must leave the same login page object in place.
        QVERIFY(!s.auth->login(admin, QStringLiteral("9999")));
        QCOMPARE(root.currentPage(), loginPage.data());

        QVERIFY(s.auth->login(admin, QStringLiteral("1234")));
        checkPage(root, QStringLiteral("shell-") + admin.id);
        QTRY_VERIFY(loginPage.isNull());

        QPointer<QWidget> shell = root.currentPage();
        // A change notice with the same user signed in must not rebuild the shell.
        s.controller->changed();
        QCOMPARE(root.currentPage(), shell.data());

        s.auth->logout();
        checkPage(root, QStringLiteral("login"));
        QTRY_VERIFY(shell.isNull());
    }

    void signingInDuringSetupKeepsTheWizard() {
        // The wizard signs the first administrator in before the setup is complete.
        testing::TestDatabase data;
        Services s(data);
        AppRoot root(*s.controller);
        QPointer<QWidget> setupPage = root.currentPage();
        const AppUser admin =
            s.auth->createUser(QStringLiteral("Zoé"), QStringLiteral("1234"), UserRole::admin);
        QVERIFY(s.auth->login(admin, QStringLiteral("1234")));
        s.controller->createParking(QStringLiteral("Gare"));
        checkPage(root, QStringLiteral("setup"));
        QCOMPARE(root.currentPage(), setupPage.data());

        // With the administrator already signed in, the end of setup leads straight to the shell
        // and skips login.
        s.controller->completeSetup();
        checkPage(root, QStringLiteral("shell-") + admin.id);
        QTRY_VERIFY(setupPage.isNull());
    }

    void anotherUserGetsAFreshShell() {
        testing::TestDatabase data;
        Services s(data);
        const AppUser admin =
            s.auth->createUser(QStringLiteral("Zoé"), QStringLiteral("1234"), UserRole::admin);
        const AppUser guard =
            s.auth->createUser(QStringLiteral("Awa"), QStringLiteral("5678"), UserRole::gardien);
        s.controller->createParking(QStringLiteral("Marché"));
        s.controller->completeSetup();
        AppRoot root(*s.controller);
        // Creating users signs nobody in, so a root built on a finished setup starts at login.
        checkPage(root, QStringLiteral("login"));

        QVERIFY(s.auth->login(guard, QStringLiteral("5678")));
        checkPage(root, QStringLiteral("shell-") + guard.id);
        QPointer<QWidget> guardShell = root.currentPage();

        // Signing in again as the same user keeps the shell.
        QVERIFY(s.auth->login(guard, QStringLiteral("5678")));
        QCOMPARE(root.currentPage(), guardShell.data());

        // There is no logout in between: the new user id alone changes the key and replaces the
        // guard's shell.
        QVERIFY(s.auth->login(admin, QStringLiteral("1234")));
        checkPage(root, QStringLiteral("shell-") + admin.id);
        QTRY_VERIFY(guardShell.isNull());
    }

    void restartStartsAtSetupOrLogin_data() {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("parking");
        QTest::addColumn<QString>("key");
        QTest::newRow("admin and parking") << true << true << "login";
        QTest::newRow("no parking yet") << true << false << "setup";
        // The one user of this row is a gardien, so having a parking is not enough to leave setup.
        QTest::newRow("no administrator") << false << true << "setup";
    }

    void restartStartsAtSetupOrLogin() {
        QFETCH(bool, admin);
        QFETCH(bool, parking);
        QFETCH(QString, key);
        testing::TestDatabase data;
        {
            // The inner block destroys the first set of services before the database is reopened,
            // as a real restart would.
            Services first(data);
            first.auth->createUser(QStringLiteral("Awa"), QStringLiteral("5678"),
                                   admin ? UserRole::admin : UserRole::gardien);
            if (parking) {
                first.controller->createParking(QStringLiteral("Gare"));
            }
        }
        data.reopen();
        Services restarted(data);
        AppRoot root(*restarted.controller);
        checkPage(root, key);
    }
};

QTEST_MAIN(TestAppRoot)
#include "test_app_root.moc"
