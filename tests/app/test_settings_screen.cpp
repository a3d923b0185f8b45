/*
 * Drives the settings tab with mouse clicks and keys, and checks its tiles, the pages and dialog
 * they open, and what signing out leaves behind. The tests build their own Settings fixture, which
 * creates two accounts, signs one in and puts the screen in a navigator inside a frame. A test
 * then finds widgets by object name, acts on them or changes data through the controller and the
 * sync service, and compares the texts shown. Checks made with QTRY let the event loop run first;
 * plain QCOMPARE checks demand that the screen is already up to date.
 */
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include "app/app_frame.h"
#include "app/settings_screen.h"
#include "core/park_session_store.h"
#include "support/app_fixture.h"
#include "support/app_look.h"
#include "support/github_server.h"
#include "sync/sync_config_store.h"
#include "ui/menu_tile.h"
#include "ui/overlay_dialog.h"
#include "ui/page.h"
#include "ui/page_navigator.h"
#include "ui/section_label.h"

using namespace tambelio;
using testing::child;

namespace {

const QString kRepo = QStringLiteral("owner/tambelio-data");
const QString kToken = QStringLiteral("github_pat_0123456789abcdefghij");

// Called from a member initialiser, where no test function can be failed, so a server that does
// not start ends the whole program.
QString started(testing::GitHubServer& server) {
    if (!server.start()) {
        qFatal("the GitHub server does not listen");
    }
    return server.baseUrl();
}

// An installation with Awa (administrator) and Koffi (guard); the settings tab shown in a
// navigator, as the shell shows it, for the one signed in.
struct Settings {
    // Declaration order matters: the initialiser of app calls started(server), so the server must
    // be built first. Destruction runs the other way, so the frame goes before the application and
    // the application before the server.
    testing::GitHubServer server{kRepo, kToken.toLatin1()};
    testing::AppFixture app{nullptr, started(server)};
    AppFrame frame;
    PageNavigator* navigator = nullptr;
    // Becomes null by itself if the screen is destroyed while the fixture still lives.
    QPointer<SettingsScreen> screen;

    explicit Settings(bool admin) {
        const AppUser awa = app.installed();
        // Koffi is added even when Awa signs in, so both kinds of test run on the same accounts.
        const AppUser koffi =
            app.addUser(QStringLiteral("Koffi"), QStringLiteral("5678"), UserRole::gardien);
        if (admin) {
            app.auth->login(awa, QStringLiteral("1234"));
        } else {
            app.auth->login(koffi, QStringLiteral("5678"));
        }
        // Built after the login, so the screen finds its user already signed in.
        screen = new SettingsScreen(*app.controller);
        navigator = new PageNavigator(screen);
        frame.resize(560, 940);
        frame.setPage(navigator);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
    }

    // Flattens the menu to "key|title|subtitle" lines, so that one comparison checks presence,
    // order and wording. A missing, extra or moved tile fails it too.
    QStringList tiles() const {
        QStringList out;
        for (MenuTile* tile : screen->tiles()) {
            out << tile->objectName() + u'|' + tile->title() + u'|' + tile->subtitle();
        }
        return out;
    }

    // Searches anew at each call, so a test gets the tile now in the menu even if the menu was
    // rebuilt since.
    MenuTile* tile(const QString& key) const { return child<MenuTile>(screen, key); }

    // Searches the frame's column, not the settings screen. A null result means that no dialog is
    // open, which is how the letter test sees one closing.
    OverlayDialog* dialog() const {
        return child<OverlayDialog>(frame.column(), QStringLiteral("dialog"));
    }
};

}  // namespace

// QtTest runs the private slots in order. A slot ending in _data fills the table of the slot with
// the same name, which then runs once for each row.
class TestSettingsScreen : public QObject {
    Q_OBJECT

private slots:
    // A failure here stops QtTest from running the tests that follow.
    void initTestCase() { QVERIFY(testing::applyAppLook()); }

    void aGuardSeesThePrinterAndTheirPin() {
        Settings w(false);
        QCOMPARE(w.screen->findChild<QLabel*>(QStringLiteral("title"))->text(),
                 QStringLiteral("Plus"));
        // The comparison covers the whole list, so it also proves that a guard gets none of the
        // administrator's tiles.
        QCOMPARE(w.tiles(), (QStringList{"open-printer|Imprimante|Aucune imprimante choisie",
                                         "open-pin|Changer mon code PIN|Code à 4 chiffres"}));
        QVERIFY(child(w.screen, QStringLiteral("settings-logout"))->isVisible());
        QCOMPARE(child<QLabel>(w.screen, QStringLiteral("settings-user-role"))->text(),
                 QStringLiteral("Gardien · Parking Central"));
    }

    void anAdministratorSeesEveryTile() {
        Settings w(true);
        QCOMPARE(w.screen->findChild<QLabel*>(QStringLiteral("title"))->text(),
                 QStringLiteral("Réglages"));
        // Read from the installation rather than written here. The plain arg() below adds no digit
        // grouping, so the expected text holds for prices under 1000; grouping is checked further
        // down with 1500.
        const Money moto =
            w.app.controller->activeParking()->prices.get(VehicleType::moto).value_or(0);
        QCOMPARE(w.tiles(),
                 (QStringList{
                     QStringLiteral("open-prices|Tarifs et options|Parking Central · moto %1 F")
                         .arg(moto),
                     "open-parkings|Mes parkings|1 parking",
                     "open-users|Comptes|Gardiens et administrateurs",
                     "open-sync|Synchronisation GitHub|Non configurée",
                     "open-remote|Parkings à distance|Recettes et présents de chaque parking",
                     "open-printer|Imprimante|Aucune imprimante choisie",
                     "open-pin|Changer mon code PIN|Code à 4 chiffres",
                     "open-letter|Lettre du téléphone\u00A0: A|Distingue les tickets si plusieurs "
                     "téléphones par parking"}));

        // A parking without a motorcycle price reads 0; a second parking counts.
        Parking parking = *w.app.controller->activeParking();
        // The parking above is a copy: changes to it reach the tiles only through saveParking().
        PriceMap prices;
        prices.set(VehicleType::voiture, 500);
        parking.prices = prices;
        parking.vehicles = {VehicleType::voiture};
        w.app.controller->saveParking(parking);
        // The new parking is counted but does not become the active one, since the price tile must
        // still name Parking Central.
        w.app.controller->createParking(QStringLiteral("Parking Gare"));
        QCOMPARE(w.tile(QStringLiteral("open-prices"))->subtitle(),
                 QStringLiteral("Parking Central · moto 0 F"));
        QCOMPARE(w.tile(QStringLiteral("open-parkings"))->subtitle(), QStringLiteral("2 parkings"));

        // A name that looks like a place holder stays as it is; the price is grouped.
        parking.name = QStringLiteral("%2 Nord");
        prices.set(VehicleType::moto, 1500);
        parking.prices = prices;
        parking.vehicles = {VehicleType::moto, VehicleType::voiture};
        w.app.controller->saveParking(parking);
        // Filling the name and then the price by two arg() calls would fail here: "%1 · moto %2 F"
        // becomes "%2 Nord · moto %2 F", and the price would then replace both marks.
        QCOMPARE(w.tile(QStringLiteral("open-prices"))->subtitle(),
                 QStringLiteral("%2 Nord · moto 1\u202F500 F"));
    }

    void theLetterPickerChangesTheNextTicketNumbers() {
        Settings w(true);
        // Kept as an open entry page keeps it.
        ParkSessionStore* store = w.app.controller->sessions();
        QVERIFY(store->nextTicketBase().contains(u'A'));

        // Dismissed: nothing stored.
        QTest::mouseClick(w.tile(QStringLiteral("open-letter")), Qt::LeftButton);
        QVERIFY(w.dialog() != nullptr);
        QCOMPARE(child<QLabel>(w.dialog(), QStringLiteral("dialog-title"))->text(),
                 QStringLiteral("Lettre de ce téléphone"));
        QStringList chips;
        // Eight letters must be offered, with A, the current one, alone checked.
        for (QChar letter : QStringLiteral("ABCDEFGH")) {
            auto* chip = child<QPushButton>(w.dialog(), QStringLiteral("letter-") + letter);
            QVERIFY(chip != nullptr);
            QCOMPARE(chip->isChecked(), letter == u'A');
        }
        QTest::keyClick(w.dialog(), Qt::Key_Escape);
        // The dialog may go only after further events, so its end is awaited before the letter is
        // compared.
        QTRY_VERIFY(w.dialog() == nullptr);
        QCOMPARE(w.app.controller->deviceLetter(), QStringLiteral("A"));

        // Chosen: stored, shown, and the numbers issued from now on carry it.
        QTest::mouseClick(w.tile(QStringLiteral("open-letter")), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(w.dialog(), QStringLiteral("letter-C")),
                          Qt::LeftButton);
        QTRY_COMPARE(w.app.controller->deviceLetter(), QStringLiteral("C"));
        QTRY_COMPARE(w.tile(QStringLiteral("open-letter"))->title(),
                     QStringLiteral("Lettre du téléphone\u00A0: C"));
        // Asked through the pointer taken before the change: a store that read the letter only
        // once would still answer with A.
        QVERIFY2(store->nextTicketBase().contains(u'C'), qPrintable(store->nextTicketBase()));
        QVERIFY(!store->nextTicketBase().contains(u'A'));
    }

    // Each row pairs the object name of a tile with that of the page it opens. The letter tile has
    // no row because it opens a dialog.
    void tilesOpenTheirPages_data() {
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("page");
        QTest::newRow("printer") << "open-printer"
                                 << "printer-settings";
        QTest::newRow("prices") << "open-prices"
                                << "parking-edit";
        QTest::newRow("parkings") << "open-parkings"
                                  << "parkings-screen";
        QTest::newRow("accounts") << "open-users"
                                  << "users-screen";
        QTest::newRow("PIN") << "open-pin"
                             << "change-pin-screen";
        QTest::newRow("synchronisation") << "open-sync"
                                         << "sync-settings";
    }
    void tilesOpenTheirPages() {
        QFETCH(QString, tile);
        QFETCH(QString, page);
        Settings w(true);
        QTest::mouseClick(w.tile(tile), Qt::LeftButton);
        // The wait also guards the next line, which would otherwise dereference a null top page.
        QTRY_VERIFY(w.navigator->top() != nullptr);
        QCOMPARE(w.navigator->top()->objectName(), page);
    }

    // The tiles appear one after another, in the order of the whole menu.
    void tilesEnterInMenuOrder() {
        Settings w(true);
        QStringList order;
        for (MenuTile* tile : w.screen->tiles()) {
            // Delays are expected in steps of 40, so the division gives the place in the menu: 120
            // on the sync tile reads "open-sync=3".
            order << tile->objectName() + u'=' +
                         QString::number(tile->property("entranceDelay").toInt() / 40);
        }
        QCOMPARE(order,
                 (QStringList{"open-prices=0", "open-parkings=1", "open-users=2", "open-sync=3",
                              "open-remote=4", "open-printer=5", "open-pin=6", "open-letter=7"}));
        QCOMPARE(w.screen->findChildren<SectionLabel*>().size(), 3);
        // Compared in lower case, so the capitals a label may use do not matter.
        QCOMPARE(w.screen->findChildren<SectionLabel*>().at(1)->text().toLower(),
                 QStringLiteral("suivi"));
    }

    void theSyncTileFollowsThePushes() {
        Settings w(true);
        // This pointer is kept through the whole test, so later subtitles must appear on this very
        // widget.
        MenuTile* tile = w.tile(QStringLiteral("open-sync"));
        QCOMPARE(tile->subtitle(), QStringLiteral("Non configurée"));
        QCoro::waitFor(w.app.sync->saveConfig(SyncConfig{kRepo, kToken}));
        QCOMPARE(tile->subtitle(), QStringLiteral("Dernière\u00A0: jamais synchronisé"));
        QCoro::waitFor(pushIgnoringFailure(*w.app.sync));
        // The push helper is named for ignoring failures, so the state is what tells whether the
        // push went through.
        QCOMPARE(w.app.sync->state(), SyncState::ok);
        // The same tile: the menu is not drawn again for a push.
        QCOMPARE(w.tile(QStringLiteral("open-sync")), tile);
        QCOMPARE(tile->subtitle(), QStringLiteral("Dernière\u00A0: à l'instant"));
        QCoro::waitFor(w.app.sync->saveConfig(std::nullopt));
        QCOMPARE(tile->subtitle(), QStringLiteral("Non configurée"));

        // A stored token this computer cannot open is not "not configured".
        w.app.data.store->setMeta(SyncConfigStore::repoKey(), kRepo);
        w.app.data.store->setMeta(SyncConfigStore::tokenKey(), QStringLiteral("enc1:AAAA"));
        w.app.sync->load();
        QCOMPARE(tile->subtitle(), unreadableTokenNotice());
    }

    void sortirSignsOut_data() {
        QTest::addColumn<bool>("admin");
        QTest::newRow("administrator: at once") << true;
        QTest::newRow("guard: at once, the shift's summary after") << false;
    }
    void sortirSignsOut() {
        QFETCH(bool, admin);
        Settings w(admin);
        QTest::mouseClick(child(w.screen, QStringLiteral("settings-logout")), Qt::LeftButton);
        // Needed for the administrator too: straight after the click the summary would be absent
        // even if it were about to open.
        QTest::qWait(0);
        auto* finish = w.frame.findChild<QPushButton*>(QStringLiteral("shift-finish"));
        QCOMPARE(finish != nullptr, !admin);
        // Checked while the guard's summary is still on screen: signing out does not wait for its
        // button.
        QVERIFY(!w.app.auth->currentUser().has_value());
        if (finish != nullptr) {
            QTest::mouseClick(finish, Qt::LeftButton);
            QTRY_VERIFY(w.frame.findChild<QPushButton*>(QStringLiteral("shift-finish")) == nullptr);
            QVERIFY(!w.app.auth->currentUser());
        }
    }
};

QTEST_MAIN(TestSettingsScreen)
#include "test_settings_screen.moc"
