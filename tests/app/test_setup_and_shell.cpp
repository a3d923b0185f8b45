/*
 * Runs the whole application window from the first start to the signed-in shell, against a real
 * database. The first tests walk through the setup wizard with keys and clicks, including blank
 * names, a wrong confirmation, a parking that already exists and a locked database. The later ones
 * sign in through the fixture and check the shell: its tabs by role, its badge, and when a screen
 * or the shell itself is replaced. The root's current key tells which of setup, login or shell is
 * shown, and the shell's key carries the user's id.
 */
#include <SQLiteCpp/Database.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app/app_frame.h"
#include "app/app_root.h"
#include "app/bottom_nav_bar.h"
#include "app/home_screen.h"
#include "app/inside_screen.h"
#include "app/main_shell.h"
#include "app/setup_wizard.h"
#include "support/app_fixture.h"
#include "support/app_look.h"
#include "ui/animation.h"
#include "ui/pin_pad.h"
#include "ui/title_bar.h"

using namespace tambelio;
using testing::child;

namespace {

// The application as the host shows it: frame, root, 560 × 940.
struct Window {
    // The root works on the fixture's controller by reference, so a test declares its AppFixture
    // before its Window, which is then destroyed first.
    AppFrame frame;
    AppRoot* root;

    explicit Window(AppController& controller) : root(new AppRoot(controller)) {
        frame.resize(560, 940);
        frame.setPage(root);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
    }

    SetupWizard* wizard() const { return child<SetupWizard>(root, QStringLiteral("setup")); }
    // Null as long as no shell exists, as during setup.
    MainShell* shell() const { return root->findChild<MainShell*>(); }
    // The label exists even without an error, so its visibility decides: a hidden label counts as
    // no error, whatever text it still holds.
    QString error() const {
        auto* label = child<QLabel>(root, QStringLiteral("setup-error"));
        return label->isVisible() ? label->text() : QString();
    }
    // Looks inside step 3 only, so that the title of another step cannot be picked up under the
    // same object name. The text tells whether the first code or its confirmation is awaited.
    QString pinTitle() const {
        return child<QLabel>(child(root, QStringLiteral("setup-step-3")),
                             QStringLiteral("setup-title"))
            ->text();
    }
    PinPad* pad() const { return child<PinPad>(root, QStringLiteral("pin-pad")); }
};

// Walks the wizard up to the PIN step by keys and clicks.
void walkToPin(Window& w, const QString& parking, const QString& admin) {
    // The step number is compared straight after each click or key, so the wizard has to move on
    // synchronously. Only the focus is polled, because it may follow later.
    QTest::mouseClick(child(w.root, QStringLiteral("setup-start")), Qt::LeftButton);
    QCOMPARE(w.wizard()->step(), 1);
    QVERIFY(child(w.root, QStringLiteral("setup-step-1"))->isVisible());
    // The welcome step still exists at this point and is merely hidden, so visibility is what has
    // to be tested.
    QVERIFY(!child(w.root, QStringLiteral("setup-step-0"))->isVisible());
    auto* parkingField = child<QLineEdit>(w.root, QStringLiteral("setup-parking"));
    QTRY_COMPARE(QApplication::focusWidget(), parkingField);
    testing::typeText(parkingField, parking);
    QTest::keyClick(parkingField, Qt::Key_Return);
    QCOMPARE(w.wizard()->step(), 2);
    auto* adminField = child<QLineEdit>(w.root, QStringLiteral("setup-admin"));
    QTRY_COMPARE(QApplication::focusWidget(), adminField);
    // Enter on a blank name stays; once named, the button and Enter both lead on.
    QTest::keyClick(adminField, Qt::Key_Return);
    QCOMPARE(w.wizard()->step(), 2);
    testing::typeText(adminField, admin);
    QTest::keyClick(adminField, Qt::Key_Return);
    QCOMPARE(w.wizard()->step(), 3);
    // The pad needs the focus for a user to type the digits on a keyboard without clicking first.
    QTRY_COMPARE(QApplication::focusWidget(), w.pad());
}

// The id makes the key differ between users, so a change of user asks for another shell even when
// the role is the same.
QString shellKey(const AppUser& user) {
    return QStringLiteral("shell-") + user.id;
}

// Read by index, so the comparison covers the order of the tabs as well as their names.
QStringList tabLabels(const MainShell* shell) {
    QStringList labels;
    for (int i = 0; i < shell->navBar()->count(); ++i) {
        labels << shell->navBar()->button(i)->label();
    }
    return labels;
}

// Fills in only what the badge test needs; everything else keeps its default. Saved under twelve
// ticket numbers, it has to count as twelve vehicles inside.
ParkingSession stay(const QString& ticket, LocalDateTime at) {
    ParkingSession s;
    s.ticketNumber = ticket;
    s.vehicleType = VehicleType::moto;
    s.enteredAt = at;
    s.price = 100;
    return s;
}

}  // namespace

class TestSetupAndShell : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(testing::applyAppLook()); }

    void freshInstallationEndsSignedInOnTheShell() {
        testing::AppFixture app;
        Window w(*app.controller);
        // The fixture is left without a parking or a user, which is what brings up the setup
        // instead of the login.
        QCOMPARE(w.root->currentKey(), QStringLiteral("setup"));
        QCOMPARE(w.wizard()->step(), 0);

        walkToPin(w, QStringLiteral("Parking de la Gare"), QStringLiteral("Awa Traoré"));
        QCOMPARE(w.pinTitle(), QStringLiteral("Code PIN (4 chiffres)"));
        QTest::keyClicks(w.pad(), QStringLiteral("2580"));
        // The fourth digit submits the code with no further key. Title and pad are polled, as both
        // may change after the last key event.
        QTRY_COMPARE(w.pinTitle(), QStringLiteral("Confirmez le code"));
        // The confirmation starts from an empty pad.
        QTRY_VERIFY(w.pad()->digits().isEmpty());
        QTest::keyClicks(w.pad(), QStringLiteral("2580"));

        const std::vector<Parking> parkings = app.data.store->parkings();
        // Finishing the setup may go on after the last digit, so the store is read again until the
        // parking is there.
        QTRY_COMPARE(app.data.store->parkings().size(), std::size_t(1));
        QCOMPARE(app.data.store->parkings()[0].name, QStringLiteral("Parking de la Gare"));
        // The expected code comes from the same function the application uses: this checks that
        // the code is derived from the typed name, not how.
        QCOMPARE(app.data.store->parkings()[0].code,
                 Parking::codeFromName(QStringLiteral("Parking de la Gare")));
        const std::vector<AppUser> users = app.data.store->users();
        QCOMPARE(users.size(), std::size_t(1));
        QCOMPARE(users[0].name, QStringLiteral("Awa Traoré"));
        QVERIFY(users[0].isAdmin());
        // The hash can only be recomputed with the salt that was stored beside it, so the salt is
        // read back from the user.
        QCOMPARE(users[0].pinHash, hashPin(QStringLiteral("2580"), users[0].salt));
        QVERIFY(!app.controller->needsSetup());

        QTRY_COMPARE(w.root->currentKey(), shellKey(users[0]));
        QVERIFY(w.shell() != nullptr);
        QCOMPARE(w.shell()->selected(), 0);
        QVERIFY(w.shell()->body()->isVisible());
        QVERIFY(qobject_cast<HomeScreen*>(w.shell()->body()) != nullptr);
    }

    void emptyNamesAreRefused() {
        testing::AppFixture app;
        Window w(*app.controller);
        QTest::mouseClick(child(w.root, QStringLiteral("setup-start")), Qt::LeftButton);
        auto* parkingField = child<QLineEdit>(w.root, QStringLiteral("setup-parking"));
        QTest::keyClicks(parkingField, QStringLiteral("   "));
        // Enter with nothing but spaces does nothing at all.
        QTest::keyClick(parkingField, Qt::Key_Return);
        // Enter and the button differ on a blank name: Enter is ignored silently, the button stays
        // on the step too but says why.
        QCOMPARE(w.wizard()->step(), 1);
        QCOMPARE(w.error(), QString());
        QTest::mouseClick(child(w.root, QStringLiteral("setup-next-parking")), Qt::LeftButton);
        QCOMPARE(w.wizard()->step(), 1);
        QCOMPARE(w.error(), QStringLiteral("Indiquez le nom du parking."));

        // More spaces keep the error; the first letter of a name clears it.
        QTest::keyClicks(parkingField, QStringLiteral(" "));
        QCOMPARE(w.error(), QStringLiteral("Indiquez le nom du parking."));
        QTest::keyClicks(parkingField, QStringLiteral("C"));
        QCOMPARE(w.error(), QString());
        // The field now holds four spaces followed by "Central"; leading spaces must not stop the
        // step from being accepted.
        QTest::keyClicks(parkingField, QStringLiteral("entral"));
        QTest::mouseClick(child(w.root, QStringLiteral("setup-next-parking")), Qt::LeftButton);
        QCOMPARE(w.wizard()->step(), 2);
        QCOMPARE(w.error(), QString());
        auto* adminField = child<QLineEdit>(w.root, QStringLiteral("setup-admin"));
        QTest::keyClicks(adminField, QStringLiteral(" \t "));
        QTest::mouseClick(child(w.root, QStringLiteral("setup-next-admin")), Qt::LeftButton);
        QCOMPARE(w.wizard()->step(), 2);
        QCOMPARE(w.error(), QStringLiteral("Indiquez votre nom."));
        testing::typeText(adminField, QStringLiteral("É"));
        QCOMPARE(w.error(), QString());
        // Emptied again, the field shows no error until the next try.
        adminField->clear();
        // Only the button brings up the message. Editing can clear it but not raise it, not even
        // by emptying the field.
        QCOMPARE(w.error(), QString());
        QTest::mouseClick(child(w.root, QStringLiteral("setup-next-admin")), Qt::LeftButton);
        QCOMPARE(w.error(), QStringLiteral("Indiquez votre nom."));
    }

    void differentConfirmationStartsOver() {
        testing::AppFixture app;
        Window w(*app.controller);
        walkToPin(w, QStringLiteral("Central"), QStringLiteral("Awa"));
        QTest::keyClicks(w.pad(), QStringLiteral("1234"));
        // From here the first code is held by the wizard while the pad is cleared for the second.
        QTRY_VERIFY(w.wizard()->hasFirstPin());
        QTRY_VERIFY(w.pad()->digits().isEmpty());
        // The same digits in another order, so a comparison that ignored the order would be
        // caught.
        QTest::keyClicks(w.pad(), QStringLiteral("1243"));
        // The shake is polled as the sign that the mismatch was handled; the state checked below
        // must be complete by then.
        QTRY_COMPARE(w.pad()->shakeCount(), 1);
        QCOMPARE(w.error(), QStringLiteral("Les deux codes sont différents. Recommencez."));
        // A mismatch drops the first code too, so the user chooses a new one instead of having to
        // guess what was mistyped.
        QVERIFY(!w.wizard()->hasFirstPin());
        QCOMPARE(w.pinTitle(), QStringLiteral("Code PIN (4 chiffres)"));
        QVERIFY(w.pad()->digits().isEmpty());
        QVERIFY(app.data.store->users().empty());

        // A new PIN, twice; its first digit clears the error.
        QTest::keyClicks(w.pad(), QStringLiteral("5"));
        QCOMPARE(w.error(), QString());
        QTest::keyClicks(w.pad(), QStringLiteral("678"));
        QTRY_VERIFY(w.pad()->digits().isEmpty());
        QTest::keyClicks(w.pad(), QStringLiteral("5678"));
        QTRY_VERIFY(app.auth->currentUser().has_value());
        // The stored hash must belong to 5678, the code confirmed last, with no trace of the
        // abandoned 1234.
        QCOMPARE(app.data.store->users()[0].pinHash,
                 hashPin(QStringLiteral("5678"), app.data.store->users()[0].salt));
    }

    void existingParkingIsKeptAndOnlyTheAdministratorCreated() {
        testing::AppFixture app;
        app.controller->createParking(QStringLiteral("Parking Existant"));
        app.controller->load();
        // A parking alone is not enough: without an administrator the setup is still required
        // after loading.
        QVERIFY(app.controller->needsSetup());
        Window w(*app.controller);
        // The wizard still asks for a parking name. It must be dropped in favour of the existing
        // parking, which the store checks below confirm.
        walkToPin(w, QStringLiteral("Autre Nom"), QStringLiteral("Moussa"));
        QTest::keyClicks(w.pad(), QStringLiteral("1111"));
        QTRY_VERIFY(w.pad()->digits().isEmpty());
        QTest::keyClicks(w.pad(), QStringLiteral("1111"));
        QTRY_VERIFY(w.root->currentKey().startsWith(QStringLiteral("shell-")));
        QCOMPARE(app.data.store->parkings().size(), std::size_t(1));
        QCOMPARE(app.data.store->parkings()[0].name, QStringLiteral("Parking Existant"));
        QCOMPARE(app.auth->currentUser()->name, QStringLiteral("Moussa"));
    }

    void databaseFailureWhileFinishingCanBeRetried() {
        testing::AppFixture app;
        Window w(*app.controller);
        walkToPin(w, QStringLiteral("Central"), QStringLiteral("Awa"));
        QTest::keyClicks(w.pad(), QStringLiteral("4444"));
        QTRY_VERIFY(w.pad()->digits().isEmpty());

        // Another connection holds the file: every write fails with SQLite's own message.
        SQLite::Database other(app.data.path().toStdString(), SQLite::OPEN_READWRITE);
        // Taken only after the first code, so the lock hits the writes that finish the setup and
        // not the steps before them.
        other.exec("BEGIN EXCLUSIVE");
        QTest::keyClicks(w.pad(), QStringLiteral("4444"));
        // The limit is longer than the five seconds QTRY_VERIFY allows by default, since a
        // connection can wait for a lock before it gives up.
        QTRY_VERIFY_WITH_TIMEOUT(!w.error().isEmpty(), 10000);
        QCOMPARE(w.error(), QStringLiteral("database is locked"));
        QCOMPARE(w.root->currentKey(), QStringLiteral("setup"));
        QCOMPARE(w.wizard()->step(), 3);
        QVERIFY(!w.wizard()->isBusy());
        // Unlike after a mismatch, the first code is kept: the user only has to repeat the
        // confirmation once the database can be written again.
        QVERIFY(w.wizard()->hasFirstPin());
        QCOMPARE(w.pinTitle(), QStringLiteral("Confirmez le code"));
        QVERIFY(w.pad()->digits().isEmpty());

        // Ends the transaction and with it the exclusive lock, so the same confirmation can now
        // succeed.
        other.exec("COMMIT");
        QTest::keyClicks(w.pad(), QStringLiteral("4444"));
        QTRY_VERIFY(w.root->currentKey().startsWith(QStringLiteral("shell-")));
        // Exactly one parking and one user: the failed attempt must leave nothing behind that the
        // second try would double.
        QCOMPARE(app.data.store->parkings().size(), std::size_t(1));
        QCOMPARE(app.data.store->users().size(), std::size_t(1));
    }

    void tabsByRole_data() {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("guard") << false << QStringList{"Accueil", "Présents", "Historique", "Plus"};
        QTest::newRow("administrator")
            << true << QStringList{"Accueil", "Présents", "Historique", "Rapports", "Réglages"};
    }
    void tabsByRole() {
        QFETCH(bool, admin);
        QFETCH(QStringList, labels);
        testing::AppFixture app;
        app.installed();
        // Added beside the installed administrator, so that the same user name and PIN serve for
        // both roles.
        const AppUser user = app.addUser(QStringLiteral("Bakary"), QStringLiteral("4321"),
                                         admin ? UserRole::admin : UserRole::gardien);
        QVERIFY(app.auth->login(user, QStringLiteral("4321")));
        Window w(*app.controller);
        QCOMPARE(tabLabels(w.shell()), labels);
        for (int i = 0; i < labels.size(); ++i) {
            QTest::mouseClick(w.shell()->navBar()->button(i), Qt::LeftButton);
            QCOMPARE(w.shell()->selected(), i);
            QVERIFY(w.shell()->navBar()->button(i)->isChecked());
            QWidget* body = w.shell()->body();
            if (i == 0) {
                QVERIFY(qobject_cast<HomeScreen*>(body) != nullptr);
            } else if (i == 1) {
                QVERIFY(qobject_cast<InsideScreen*>(body) != nullptr);
            } else {
                // From the third tab on, the page is recognised by its title, which must equal the
                // label of its tab.
                QCOMPARE(body->findChild<TitleBar*>()->title(), labels[i]);
            }
        }
        // A position beyond the tabs shows the last one.
        w.shell()->selectTab(9);
        // Index 9 ends on 3 for the guard's four tabs and on 4 for the administrator's five.
        QCOMPARE(w.shell()->selected(), labels.size() - 1);
    }

    void insideBadgeFollowsTheFigures() {
        testing::AppFixture app;
        const AppUser admin = app.installed();
        QVERIFY(app.auth->login(admin, QStringLiteral("1234")));
        Window w(*app.controller);
        // Fetched once, so the badge has to be updated on this very button.
        NavButton* inside = w.shell()->navBar()->button(1);
        QCOMPARE(inside->label(), QStringLiteral("Présents"));
        QCOMPARE(inside->badge(), 0);
        for (int i = 0; i < 12; ++i) {
            // The number is padded to six digits: 0 gives PCA-000000 and 11 gives PCA-000011, so
            // no two stays share a ticket.
            app.controller->sessions()->save(
                stay(QStringLiteral("PCA-%1").arg(i, 6, 10, QLatin1Char('0')),
                     testing::at("2025-03-14T07:00:00.000")));
        }
        // The stays were written directly to the store, so the shell is told here that something
        // changed. The badge must be right as soon as the call returns.
        app.controller->changed();
        QCOMPARE(inside->badge(), 12);
    }

    void freshTabScreenPerTabAndParking() {
        testing::AppFixture app;
        const AppUser admin = app.installed();
        const Parking second = app.controller->createParking(QStringLiteral("Marché"));
        QVERIFY(app.auth->login(admin, QStringLiteral("1234")));
        Window w(*app.controller);
        MainShell* shell = w.shell();
        // A QPointer becomes null when its widget is destroyed, which is how the test later sees
        // the old screen go.
        QPointer<QWidget> home = shell->body();
        const QString firstKey = shell->bodyKey();
        // The key joins the tab's index and the parking's id; a change in either one calls for a
        // new screen.
        QCOMPARE(firstKey, QStringLiteral("tab-0-") + app.controller->activeParking()->id);

        // A notification that changes neither keeps the screen.
        app.controller->changed();
        QCOMPARE(shell->body(), home.data());

        shell->selectTab(2);
        QVERIFY(shell->body() != home.data());
        // The new screen is in place at once, while the old one may be deleted later by the event
        // loop, hence the polling.
        QTRY_VERIFY(home.isNull());
        shell->selectTab(0);
        QPointer<QWidget> again = shell->body();
        // The same key as at first, although that first widget is gone: the key identifies what is
        // shown, not the object showing it.
        QCOMPARE(shell->bodyKey(), firstKey);

        app.controller->switchParking(second);
        QCOMPARE(shell->bodyKey(), QStringLiteral("tab-0-") + second.id);
        QVERIFY(shell->body() != again.data());
        // Changing the parking rebuilds the screen but leaves the user on the tab that was open.
        QCOMPARE(shell->selected(), 0);
    }

    void newUserGetsAFreshShellOnItsFirstTab() {
        testing::AppFixture app;
        const AppUser admin = app.installed();
        const AppUser guard =
            app.addUser(QStringLiteral("Bakary"), QStringLiteral("4321"), UserRole::gardien);
        Window w(*app.controller);
        // The window opens before anyone signs in, so the root itself has to follow each login and
        // logout, and at once.
        QCOMPARE(w.root->currentKey(), QStringLiteral("login"));
        QVERIFY(app.auth->login(admin, QStringLiteral("1234")));
        QCOMPARE(w.root->currentKey(), shellKey(admin));
        QPointer<MainShell> first = w.shell();
        // Index 4 exists only for an administrator; a guard's tabs end at 3. The guard's shell
        // must therefore not inherit it and starts at 0.
        first->selectTab(4);

        app.auth->logout();
        QCOMPARE(w.root->currentKey(), QStringLiteral("login"));
        QVERIFY(app.auth->login(guard, QStringLiteral("4321")));
        QCOMPARE(w.root->currentKey(), shellKey(guard));
        QTRY_VERIFY(first.isNull());
        QCOMPARE(w.shell()->selected(), 0);
        QCOMPARE(tabLabels(w.shell()).last(), QStringLiteral("Plus"));
    }
};

QTEST_MAIN(TestSetupAndShell)
#include "test_setup_and_shell.moc"
