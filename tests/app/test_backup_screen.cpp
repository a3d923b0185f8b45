/*
 * Drives the backups' page the way a user does, through real clicks and keys, and checks what it,
 * the settings tile and the home screen say. Each test builds its own Backups fixture: a seeded
 * installation, a service writing under a temporary folder and a signed-in user. Most tests then
 * go through the settings tile to reach the page, and read widgets back by object name. Copies may
 * be made off the UI thread, so results are polled with QTRY macros rather than read straight
 * after a click. Days come from the fixture's clock, which a test moves forward to get a copy of
 * another date.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "app/app_frame.h"
#include "app/backup_screen.h"
#include "app/home_screen.h"
#include "app/settings_screen.h"
#include "backup/backup_service.h"
#include "support/app_fixture.h"
#include "support/app_look.h"
#include "support/page_window.h"
#include "ui/menu_tile.h"
#include "ui/overlay_dialog.h"
#include "ui/page_navigator.h"

using namespace tambelio;
using namespace tambelio::testing;

namespace {

// Written as it stands to the store's "backup_damage" entry, then expected word for word in both
// notices, so the no-break space before the colon counts in the comparison.
const QString kDamage =
    QStringLiteral("Base de données endommagée\u00A0: restaurez la sauvegarde du 13/03/2025");

// Drops zero-width spaces, which let a long path wrap but would make it differ from the real one.
// text() returns a copy, so the label itself is not changed. A null label gives "missing": the
// comparison then fails with a readable value instead of crashing.
QString plain(const QLabel* label) {
    return label != nullptr ? label->text().remove(QChar(0x200B)) : QStringLiteral("missing");
}

// An installation with Awa (administrator), Koffi (guard) and three stays, its backups going
// to a temporary folder; the settings tab in a window, for the one signed in.
struct Backups {
    // Declared first, so destroyed last: the folder is removed from disk only once the service and
    // the application fixture are gone.
    QTemporaryDir folder;
    AppFixture app;
    std::unique_ptr<BackupService> backups;
    AppUser awa;
    AppUser koffi;
    // Last, so that the screens go before the service they listen to.
    std::unique_ptr<PageWindow> window;
    // Becomes null by itself when the screen is deleted, whoever deletes it.
    QPointer<SettingsScreen> settings;

    explicit Backups(bool admin, bool withBackups = true) {
        awa = app.installed();
        koffi = app.addUser(QStringLiteral("Koffi"), QStringLiteral("5678"), UserRole::gardien);
        // Shares the application's store and clock: moving app.clock changes the day a copy is
        // filed under. The default folder lies inside the temporary one, so no test writes to the
        // user's real folders.
        backups = std::make_unique<BackupService>(
            *app.data.store, app.clock.clock(),
            BackupService::Options{app.data.path(), defaultFolder()});
        // Without this call the service exists but the controller does not know it, which is the
        // "no backups made" case of the tile test.
        if (withBackups) {
            app.controller->setBackups(backups.get());
        }
        // Stored directly: the controller's changed() would back up on its own.
        for (const char* when :
             {"2025-03-14T07:00:00.000", "2025-03-14T07:10:00.000", "2025-03-14T07:20:00.000"}) {
            ParkingSession s;
            s.vehicleType = VehicleType::moto;
            s.ticketNumber = app.controller->sessions()->nextTicketBase();
            s.enteredAt = at(when);
            s.price = 100;
            app.controller->sessions()->save(s);
            // Ends up as the third stay's number, the one a copy's row must give as its last
            // ticket.
            lastTicket = s.ticketNumber;
        }
        QVERIFY(app.auth->login(admin ? awa : koffi,
                                admin ? QStringLiteral("1234") : QStringLiteral("5678")));
    }
    // Members are destroyed in reverse order, so the service goes before the controller held by
    // app. The window is closed first, then the controller lets go of its raw pointer, which would
    // otherwise dangle while app is torn down.
    ~Backups() {
        window.reset();
        app.controller->setBackups(nullptr);
    }

    // Only builds the path and creates nothing, so a test can still put a file in the folder's
    // place.
    QString defaultFolder() const { return folder.filePath(QStringLiteral("Sauvegardes")); }

    void showSettings() {
        settings = new SettingsScreen(*app.controller);
        window = std::make_unique<PageWindow>(settings);
    }

    // The settings, then the backups' page through its tile.
    BackupScreen* open() {
        // Every step that fails returns null instead of asserting: the tile is missing, no page is
        // pushed in time, the page is of another type or its copies do not load. Callers therefore
        // check the result with QVERIFY before using it.
        showSettings();
        MenuTile* tile = child<MenuTile>(settings, QStringLiteral("open-backups"));
        if (tile == nullptr) {
            return nullptr;
        }
        QTest::mouseClick(tile, Qt::LeftButton);
        if (!QTest::qWaitFor([this] { return window->navigator->top() != nullptr; })) {
            return nullptr;
        }
        auto* page = qobject_cast<BackupScreen*>(window->navigator->top());
        // The copies are read on a thread.
        if (page != nullptr && !QTest::qWaitFor([page] { return page->isLoaded(); })) {
            return nullptr;
        }
        return page;
    }

    // Searched from the frame's column, not from the page. Null means that no dialog is open, so
    // tests poll it both for the dialog's arrival and for its closing.
    OverlayDialog* dialog() const {
        return child<OverlayDialog>(window->frame.column(), QStringLiteral("dialog"));
    }

    QString lastTicket;
};

QLabel* label(const QWidget* root, const QString& name) {
    return child<QLabel>(root, name);
}

}  // namespace

class TestBackupScreen : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests. If the look cannot be applied, Qt Test skips them all, as
    // colours and measured sizes would mean nothing.
    void initTestCase() { QVERIFY(applyAppLook()); }

    // The tile needs both conditions, an administrator and a service known to the controller; the
    // second and third rows each take one away.
    void theTileIsTheAdministrators_data() {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("withBackups");
        QTest::addColumn<bool>("shown");
        QTest::newRow("administrator") << true << true << true;
        QTest::newRow("guard") << false << true << false;
        QTest::newRow("administrator, no backups made") << true << false << false;
    }
    void theTileIsTheAdministrators() {
        QFETCH(bool, admin);
        QFETCH(bool, withBackups);
        QFETCH(bool, shown);
        Backups b(admin, withBackups);
        b.showSettings();
        auto* tile = child<MenuTile>(b.settings, QStringLiteral("open-backups"));
        QCOMPARE(tile != nullptr, shown);
        if (tile == nullptr) {
            return;
        }
        QCOMPARE(tile->title(), QStringLiteral("Sauvegardes"));
        QCOMPARE(tile->subtitle(), QStringLiteral("Aucune sauvegarde pour l'instant"));
        // Last, so that the daily tiles (the printer) stay where they were.
        QStringList keys;
        for (MenuTile* t : b.settings->tiles()) {
            keys << t->objectName();
        }
        QCOMPARE(keys.last(), QStringLiteral("open-backups"));
    }

    // Follows one copy from click to list: the clock stands on 14 March 2025, so the file is
    // tambelio-2025-03-14.db and the row and its restore button carry the same date in their
    // names. Moving the clock to the 15th must then add a second copy, not replace the first.
    void backingUpNowWritesAndListsACopy() {
        Backups b(true);
        BackupScreen* page = b.open();
        QVERIFY(page != nullptr);
        QCOMPARE(page->objectName(), QStringLiteral("backup-settings"));
        QVERIFY(child(page, QStringLiteral("backup-empty"))->isVisible());
        QCOMPARE(plain(label(page, QStringLiteral("backup-folder"))),
                 QDir::toNativeSeparators(b.defaultFolder()));
        QVERIFY(!child(page, QStringLiteral("backup-folder-problem"))->isVisible());
        QVERIFY(!child(page, QStringLiteral("backup-default"))->isVisible());
        QVERIFY(!child(page, QStringLiteral("backup-damage"))->isVisible());

        auto* now = child<QPushButton>(page, QStringLiteral("backup-now"));
        auto* progress = child<QProgressBar>(page, QStringLiteral("backup-progress"));
        QVERIFY(!progress->isVisible());
        // Set up before the click, so that no progress signal is missed.
        QSignalSpy heard(b.backups.get(), &BackupService::progress);
        QTest::mouseClick(now, Qt::LeftButton);
#ifndef Q_OS_WIN  // there the copy is made on the UI thread for now: done at once
        // Running: the button waits, the bar shows.
        QVERIFY(b.backups->isRunning());
        // Checked straight after the click, with no wait in between: this state lasts only until
        // the copy ends.
        QVERIFY(!now->isEnabled());
        QVERIFY(progress->isVisible());
        QCOMPARE(label(page, QStringLiteral("backup-last"))->text(),
                 QStringLiteral("Sauvegarde en cours…"));
#endif

        // The message marks the end of the run. The button and the bar are read just after it
        // without polling, so they must be back to rest by the time it is set.
        QTRY_VERIFY_WITH_TIMEOUT(!page->message().isEmpty(), 10000);
        QCOMPARE(page->message(), QStringLiteral("Sauvegarde faite\u00A0: 3 séjours"));
        QVERIFY(child(page, QStringLiteral("backup-message"))->isVisible());
        QVERIFY(now->isEnabled());
        QVERIFY(!progress->isVisible());
        QTRY_VERIFY(!heard.isEmpty());
        QCOMPARE(heard.last().at(0).toDouble(), 1.0);
        QVERIFY(QFile::exists(QDir(b.defaultFolder()).filePath("tambelio-2025-03-14.db")));

        QTRY_VERIFY(child(page, QStringLiteral("backup-copy-2025-03-14")) != nullptr);
        QWidget* row = child(page, QStringLiteral("backup-copy-2025-03-14"));
        QCOMPARE(label(row, QStringLiteral("backup-copy-date"))->text(),
                 QStringLiteral("14/03/2025"));
        const QString details = label(row, QStringLiteral("backup-copy-details"))->text();
        // Only the unit and the number of stays are fixed; the size in front depends on the
        // database file.
        QVERIFY2(details.endsWith(QStringLiteral(" · 3 séjours")), qPrintable(details));
        QVERIFY2(details.contains(QStringLiteral("\u00A0Ko")), qPrintable(details));
        QCOMPARE(label(row, QStringLiteral("backup-copy-ticket"))->text(),
                 QStringLiteral("Dernier ticket\u00A0: ") + b.lastTicket);
        QVERIFY(child(row, QStringLiteral("backup-restore-2025-03-14"))->isVisible());
        QVERIFY(!visibleChild(page, QStringLiteral("backup-empty")));
        QCOMPARE(label(page, QStringLiteral("backup-last"))->text(),
                 QStringLiteral("14/03/2025 08:00 · réussie"));
        // The menu's tile follows.
        QCOMPARE(child<MenuTile>(b.settings, QStringLiteral("open-backups"))->subtitle(),
                 QStringLiteral("Dernière\u00A0: 14/03/2025 08:00"));

        // The next day's copy comes first.
        b.app.clock.set(at("2025-03-15T09:30:00.000"));
        QTest::mouseClick(now, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            child(page, QStringLiteral("backup-copy-2025-03-15")) != nullptr &&
                visibleChild(page, QStringLiteral("backup-copy-2025-03-14")) != nullptr,
            10000);
        // Both rows are looked up again instead of reusing `row`, in case the refresh has rebuilt
        // the list.
        QWidget* newer = visibleChild(page, QStringLiteral("backup-copy-2025-03-15"));
        QWidget* older = visibleChild(page, QStringLiteral("backup-copy-2025-03-14"));
        QVERIFY(newer->y() < older->y());
        QCOMPARE(page->copies().size(), std::size_t(2));
    }

    void aFailedBackupSaysWhy() {
        Backups b(true);
        // The default folder cannot be made: a file stands in its place.
        QFile blocker(b.defaultFolder());
        // Opening for writing creates an empty file, which stays after close() and keeps a folder
        // of that name from being made.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        BackupScreen* page = b.open();
        QVERIFY(page != nullptr);
        QTest::mouseClick(child(page, QStringLiteral("backup-now")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page->message().isEmpty(), 10000);
        QVERIFY2(!page->message().startsWith(QStringLiteral("Sauvegarde faite")),
                 qPrintable(page->message()));
        // The wording is not fixed here: the page must repeat the service's own reason. The "last
        // backup" line puts the date and time before it, while the menu's tile shows it alone.
        QCOMPARE(page->message(), *b.backups->lastFailure());
        QCOMPARE(label(page, QStringLiteral("backup-last"))->text(),
                 QStringLiteral("14/03/2025 08:00 · ") + page->message());
        QCOMPARE(child<MenuTile>(b.settings, QStringLiteral("open-backups"))->subtitle(),
                 page->message());
    }

    // `chosen` is a name inside the temporary folder and `problem` a part of the expected line;
    // the usable row expects no line at all.
    void anUnusableChosenFolderIsSaid_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("problem");
        QTest::newRow("missing") << QStringLiteral("absent")
                                 << QStringLiteral("Dossier de sauvegarde introuvable");
        QTest::newRow("a file") << QStringLiteral("fichier")
                                << QStringLiteral("n'est pas un dossier");
        QTest::newRow("usable") << QStringLiteral("clé") << QString();
    }
    void anUnusableChosenFolderIsSaid() {
        QFETCH(QString, chosen);
        QFETCH(QString, problem);
        Backups b(true);
        // The folder and the file are made for every row, so rows differ only in the name chosen;
        // "absent" is the one never created.
        QVERIFY(QDir(b.folder.path()).mkdir(QStringLiteral("clé")));
        QFile file(b.folder.filePath(QStringLiteral("fichier")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString path = b.folder.filePath(chosen);
        b.backups->setChosenFolder(path);
        BackupScreen* page = b.open();
        QVERIFY(page != nullptr);

        auto* line = label(page, QStringLiteral("backup-folder-problem"));
        QCOMPARE(line->isVisible(), !problem.isEmpty());
        // The label gives the folder really in use. With "clé" that is the chosen path; with
        // "absent" or "fichier" it is the default folder, while the problem line below names the
        // path that was refused.
        QCOMPARE(plain(label(page, QStringLiteral("backup-folder"))),
                 QDir::toNativeSeparators(problem.isEmpty() ? path : b.defaultFolder()));
        if (!problem.isEmpty()) {
            QVERIFY2(line->text().contains(problem), qPrintable(line->text()));
            QVERIFY2(line->text().contains(QDir::toNativeSeparators(path)),
                     qPrintable(line->text()));
            QVERIFY2(
                line->text().endsWith(QStringLiteral(". Copie faite dans le dossier par défaut.")),
                qPrintable(line->text()));
        }

        // Back to the default folder.
        auto* reset = child<QPushButton>(page, QStringLiteral("backup-default"));
        // Offered in all three rows, the usable one included: it depends on a folder having been
        // chosen, not on a problem with it.
        QVERIFY(reset->isVisible());
        QVERIFY(child(page, QStringLiteral("backup-choose"))->isVisible());
        QTest::mouseClick(reset, Qt::LeftButton);
        QVERIFY(!b.backups->chosenFolder());
        QVERIFY(!line->isVisible());
        QVERIFY(!reset->isVisible());
        QCOMPARE(plain(label(page, QStringLiteral("backup-folder"))),
                 QDir::toNativeSeparators(b.defaultFolder()));
    }

    void theDamageNoticeIsShownToAdministrators_data() {
        QTest::addColumn<bool>("admin");
        QTest::newRow("administrator") << true;
        QTest::newRow("guard") << false;
    }
    void theDamageNoticeIsShownToAdministrators() {
        QFETCH(bool, admin);
        Backups b(admin);
        auto* home = new HomeScreen(*b.app.controller, {});
        PageWindow window(home);
        QVERIFY(!visibleChild(home, QStringLiteral("home-damage")));

        // Writing to the store directly announces nothing, so updated() is emitted by hand to make
        // the screens read the entry again.
        b.app.data.store->setMeta(QStringLiteral("backup_damage"), kDamage);
        emit b.backups->updated();
        QCOMPARE(visibleChild(home, QStringLiteral("home-damage")) != nullptr, admin);
        if (!admin) {
            return;
        }
        QCOMPARE(label(home, QStringLiteral("home-damage-text"))->text(), kDamage);
        // A tap opens the backups' page, which says it too, in the danger colour.
        QTest::mouseClick(child(home, QStringLiteral("home-damage")), Qt::LeftButton);
        QTRY_VERIFY(window.navigator->top() != nullptr);
        Page* page = window.navigator->top();
        QCOMPARE(page->objectName(), QStringLiteral("backup-settings"));
        QVERIFY(child(page, QStringLiteral("backup-damage"))->isVisible());
        auto* text = label(page, QStringLiteral("backup-damage-text"));
        QCOMPARE(text->text(), kDamage);
        QCOMPARE(text->palette().color(QPalette::WindowText),
                 QColor::fromRgb(textPair("danger notice").foreground));
        // Above everything else on the page.
        QVERIFY(child(page, QStringLiteral("backup-damage"))->mapTo(page, QPoint()).y() <
                child(page, QStringLiteral("backup-now"))->mapTo(page, QPoint()).y());

        // Gone once a backup passes: both say so.
        b.app.data.store->setMeta(QStringLiteral("backup_damage"), QString());
        emit b.backups->updated();
        QVERIFY(!child(page, QStringLiteral("backup-damage"))->isVisible());
        // Home lies under the pushed page and may be hidden as a whole, in which case isVisible()
        // would be false whatever the notice does. isVisibleTo(home) asks about the notice's own
        // state.
        QVERIFY(!child(home, QStringLiteral("home-damage"))->isVisibleTo(home));
        page->finish();
        QTRY_VERIFY(window.navigator->top() == nullptr);
        window.frame.setPage(nullptr);
    }

    void theGuardSeesNoNoticeOnHomeAfterTheAdministrator() {
        Backups b(true);
        b.app.data.store->setMeta(QStringLiteral("backup_damage"), kDamage);
        auto* home = new HomeScreen(*b.app.controller, {});
        PageWindow window(home);
        QVERIFY(visibleChild(home, QStringLiteral("home-damage")) != nullptr);
        // The same home screen stays in place and updated() is not emitted, so the change of user
        // alone must take the notice away.
        b.app.auth->logout();
        QVERIFY(b.app.auth->login(b.koffi, QStringLiteral("5678")));
        QVERIFY(!visibleChild(home, QStringLiteral("home-damage")));
        window.frame.setPage(nullptr);
    }

    // `answer` is the object name of the button to click. The Escape row names none and sends the
    // key to the dialog instead.
    void restoringAsksFirst_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("requested");
        QTest::newRow("Restaurer") << QStringLiteral("backup-restore-confirm") << true;
        QTest::newRow("Annuler") << QStringLiteral("backup-restore-cancel") << false;
        QTest::newRow("Escape") << QString() << false;
    }
    void restoringAsksFirst() {
        QFETCH(QString, answer);
        QFETCH(bool, requested);
        Backups b(true);
        // Made before the page opens, so the copy is already there when the list loads; its path
        // is kept to compare with the request.
        const BackupCopyInfo made = QCoro::waitFor(b.backups->backUpNow());
        BackupScreen* page = b.open();
        QVERIFY(page != nullptr);
        QSignalSpy asked(b.backups.get(), &BackupService::restoreRequested);
        QTest::mouseClick(child(page, QStringLiteral("backup-restore-2025-03-14")), Qt::LeftButton);
        QTRY_VERIFY(b.dialog() != nullptr);
        QCOMPARE(label(b.dialog(), QStringLiteral("dialog-title"))->text(),
                 QStringLiteral("Restaurer la sauvegarde du 14/03/2025\u00A0?"));
        QCOMPARE(label(b.dialog(), QStringLiteral("dialog-message"))->text(),
                 QStringLiteral("Les données actuelles seront gardées à part dans le dossier "
                                "des sauvegardes."));
        QCOMPARE(child<QPushButton>(b.dialog(), QStringLiteral("backup-restore-confirm"))->text(),
                 QStringLiteral("Restaurer"));
        QCOMPARE(child<QPushButton>(b.dialog(), QStringLiteral("backup-restore-cancel"))->text(),
                 QStringLiteral("Annuler"));
        if (answer.isEmpty()) {
            QTest::keyClick(b.dialog(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(child(b.dialog(), answer), Qt::LeftButton);
        }
        QTRY_VERIFY(b.dialog() == nullptr);
        // Leaves time for a request sent just after the dialog closes. Without it, the rows
        // expecting none could pass too early.
        QTest::qWait(20);
        QCOMPARE(asked.size(), requested ? 1 : 0);
        if (requested) {
            QCOMPARE(asked.first().at(0).toString(), made.path);
        }
    }

    // The user changed while the question was open: the guard restores nothing.
    void onlyAnAdministratorRestores() {
        Backups b(true);
        QCoro::waitFor(b.backups->backUpNow());
        BackupScreen* page = b.open();
        QVERIFY(page != nullptr);
        QSignalSpy asked(b.backups.get(), &BackupService::restoreRequested);
        QTest::mouseClick(child(page, QStringLiteral("backup-restore-2025-03-14")), Qt::LeftButton);
        QTRY_VERIFY(b.dialog() != nullptr);
        b.app.auth->logout();
        QVERIFY(b.app.auth->login(b.koffi, QStringLiteral("5678")));
        // The dialog outlives the change of user, so a check made when it opened is not enough:
        // the right must be tested again at the confirmation.
        QVERIFY(b.dialog() != nullptr);
        QTest::mouseClick(child(b.dialog(), QStringLiteral("backup-restore-confirm")),
                          Qt::LeftButton);
        QTRY_VERIFY(b.dialog() == nullptr);
        QTest::qWait(20);
        QCOMPARE(asked.size(), 0);
    }

    // Nothing cut off, in a phone's width too: every button as wide as its text, every text as
    // tall as its lines, inside the page.
    void fitsNarrowWindows_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("560") << 560;
        QTest::newRow("360") << 360;
    }
    void fitsNarrowWindows() {
        QFETCH(int, width);
        Backups b(true);
        QCoro::waitFor(b.backups->backUpNow());
        // Notice, copy row, folder problem and reset button are all brought out together, so that
        // the page is measured at its fullest. The long chosen path is never created, which makes
        // the problem line show.
        b.app.data.store->setMeta(QStringLiteral("backup_damage"), kDamage);
        b.backups->setChosenFolder(b.folder.filePath(
            QStringLiteral("un/chemin/assez/long/pour/passer/à/la/ligne/Sauvegardes")));
        BackupScreen* page = b.open();
        QVERIFY(page != nullptr);
        b.window->frame.resize(width, 940);
        QTRY_COMPARE(page->width(), width);
        // Lets the layouts settle after the resize, since wrapped labels get their new heights
        // from the new width.
        QTest::qWait(50);
        int checked = 0;
        for (QWidget* w : page->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->objectName().isEmpty()) {
                continue;
            }
            const QRect box(w->mapTo(page, QPoint(0, 0)), w->size());
            // QRect::right() is left + width - 1: in a page 360 wide, a box filling it from 0 ends
            // at 359 and passes, and one pixel more fails.
            QVERIFY2(box.left() >= 0 && box.right() < page->width(), qPrintable(w->objectName()));
            if (auto* button = qobject_cast<QPushButton*>(w)) {
                QVERIFY2(button->width() >= button->minimumSizeHint().width(),
                         qPrintable(button->objectName()));
                ++checked;
            } else if (auto* text = qobject_cast<QLabel*>(w); text != nullptr && text->wordWrap()) {
                // heightForWidth() gives the height the wrapped text needs at its present width; a
                // shorter label would lose its last line.
                QVERIFY2(text->height() >= text->heightForWidth(text->width()),
                         qPrintable(text->objectName()));
                ++checked;
            }
        }
        // Keeps the loop from passing on nothing: at least ten buttons and wrapped labels must
        // have been measured.
        QVERIFY2(checked >= 10, qPrintable(QString::number(checked)));
    }

    void tabReachesEveryAction() {
        Backups b(true);
        QCoro::waitFor(b.backups->backUpNow());
        // Chosen, so that "Dossier par défaut" shows too.
        b.backups->setChosenFolder(b.defaultFolder());
        BackupScreen* page = b.open();
        QVERIFY(page != nullptr);
        QTRY_VERIFY(child(page, QStringLiteral("backup-restore-2025-03-14")) != nullptr);
        // Gives Tab a known starting point, so that the first press lands on the first action.
        page->setFocus(Qt::OtherFocusReason);
        QStringList met;
        // Twelve presses go round the five expected stops twice and a little more. Names already
        // met are skipped, so the list keeps the order of first visits; a stop on anything else,
        // or a loss of focus, would add an entry and fail the comparison.
        for (int i = 0; i < 12; ++i) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus != nullptr ? focus : page, Qt::Key_Tab);
            focus = QApplication::focusWidget();
            const QString name = focus != nullptr ? focus->objectName() : QString();
            if (!met.contains(name)) {
                met << name;
            }
        }
        // Each action once, in reading order.
        QCOMPARE(met, (QStringList{"back", "backup-now", "backup-choose", "backup-default",
                                   "backup-restore-2025-03-14"}));
        // Enter on "Sauvegarder maintenant" backs up.
        QVERIFY(b.backups->lastBackup().has_value());
        b.app.clock.set(at("2025-03-16T10:00:00.000"));
        // Tabs on until the button has the focus. The limit of twelve ends the loop if it is never
        // reached, and the comparison below then reports where the focus stopped.
        for (int i = 0; i < 12 && QApplication::focusWidget() != nullptr &&
                        QApplication::focusWidget()->objectName() != u"backup-now";
             ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("backup-now"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The earlier copy was made before this page existed, so a message here can only come from
        // the Enter key.
        QTRY_VERIFY_WITH_TIMEOUT(!page->message().isEmpty(), 10000);
        QCOMPARE(page->message(), QStringLiteral("Sauvegarde faite\u00A0: 3 séjours"));
    }
};

// Supplies a main() with a QApplication, which widgets need. The test class is declared in a .cpp,
// so its moc output has to be included after it.
QTEST_MAIN(TestBackupScreen)
#include "test_backup_screen.moc"
