// The sync settings page against a local server that speaks the GitHub contents API: the
// repository and token are tested, stored and the data published, or the synchronisation is
// switched off.

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include "core/park_store.h"
#include "support/app_fixture.h"
#include "support/app_look.h"
#include "support/github_server.h"
#include "support/page_window.h"
#include "sync/sync_config_store.h"
#include "sync/sync_settings_screen.h"
#include "ui/icons.h"
#include "ui/spinner.h"
#include "ui/tambelio_theme.h"

using namespace tambelio;
using namespace std::chrono_literals;
using testing::child;
using testing::GitHubServer;

namespace {

// Operates the sync settings page the way a user does, by typing, clicking and pressing Enter,
// while a local server answers in place of GitHub. SyncPage ties the pieces together: the server
// starts first, the application is built on its address, and the page is pushed into a window by
// open(). Tests then fill the fields, save, and compare what the page shows with what the service
// holds, what the database stores and what the server received. The application outlives the page,
// so a test can close and reopen it on the same data.
const QString kRepo = QStringLiteral("owner/tambelio-data");
const QString kToken = QStringLiteral("github_pat_0123456789abcdefghij");
// The page's answer to input it can reject by its form alone, without sending a request.
const QString kLocalRefusal =
    QStringLiteral("Indiquez «\u00A0propriétaire/dépôt\u00A0» et un jeton GitHub complet.");
const QString kSuccess = QStringLiteral("Connexion réussie, données publiées.");

// An installation with one parking, its sync service reaching `server`, and the sync
// settings page pushed in a window.
struct SyncPage {
    // The order of the members matters: the page is built on the application's controller, so the
    // window that shows it is destroyed before the application, and the server goes last.
    GitHubServer server;
    std::unique_ptr<testing::AppFixture> app;
    std::unique_ptr<testing::PageWindow> window;
    // Becomes null when the page is deleted, which is how close() knows that it is gone. The
    // accessors below need an open page.
    QPointer<SyncSettingsScreen> screen;

    // The arguments are what the server accepts, not what is typed, so a test can make the two
    // differ.
    explicit SyncPage(const QString& repo = kRepo, const QString& token = kToken)
        : server(repo, token.toLatin1()) {
        // The server must be listening before its base URL is handed to the application below.
        if (!server.start()) {
            qFatal("the GitHub server does not listen");
        }
        app = std::make_unique<testing::AppFixture>(nullptr, server.baseUrl());
        app->installed();
        window = std::make_unique<testing::PageWindow>();
    }

    // Builds a new page on each call, so reopening shows what the application kept and nothing
    // left over in the old widgets.
    void open() {
        screen = new SyncSettingsScreen(*app->controller);
        window->push(screen);
        QTRY_VERIFY(screen->isVisible());
    }
    void close() {
        QVERIFY(screen->goBack());
        // The page is not deleted within goBack itself, so this lets the event loop run until the
        // pointer clears.
        QTRY_VERIFY(screen == nullptr);
    }

    // Widgets are looked up by object name; renaming one in the page breaks the accessor for it.
    QLineEdit* repo() const { return child<QLineEdit>(screen, QStringLiteral("sync-repo")); }
    QLineEdit* token() const { return child<QLineEdit>(screen, QStringLiteral("sync-token")); }
    QPushButton* saveButton() const {
        return child<QPushButton>(screen, QStringLiteral("sync-save"));
    }
    QPushButton* disableButton() const {
        return child<QPushButton>(screen, QStringLiteral("sync-disable"));
    }
    QLabel* message() const { return child<QLabel>(screen, QStringLiteral("sync-message")); }
    QString status() const { return child<QLabel>(screen, QStringLiteral("sync-status"))->text(); }

    void fill(const QString& repoText, const QString& tokenText) {
        repo()->setText(repoText);
        token()->setText(tokenText);
    }
    // Clicks "Tester et synchroniser" and waits for its end.
    void save() {
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        // The page is already saving when the click returns, so this cannot pass before the work
        // has begun. Input refused on the spot never gets into that state, and the wait ends at
        // once.
        QTRY_VERIFY(!screen->isSaving());
    }

    // Reads the database and not the service, to show what a restart would find.
    std::optional<QString> storedRepo() const {
        return app->data.store->meta(SyncConfigStore::repoKey());
    }
    // Looks for the active parking's description among the files the server holds, so it also
    // works after the page has closed.
    bool published() const {
        return server.paths().contains(QStringLiteral("parkings/") +
                                       app->controller->activeParking()->id +
                                       QStringLiteral("/parking.json"));
    }
    QColor messageColor() const { return message()->palette().color(QPalette::WindowText); }
};

}  // namespace

class TestSyncSettingsScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(testing::applyAppLook()); }

    void opensEmptyAndOff() {
        SyncPage page;
        page.open();
        QCOMPARE(page.repo()->text(), QString());
        QCOMPARE(page.repo()->placeholderText(), QStringLiteral("bastiden/tambelio-data"));
        QCOMPARE(page.token()->placeholderText(), QStringLiteral("github_pat_…"));
        QVERIFY(!page.message()->isVisible());
        QVERIFY(page.saveButton()->isVisible());
        // There is nothing to switch off yet, so the button is hidden until a configuration is
        // stored.
        QVERIFY(!page.disableButton()->isVisible());
        QCOMPARE(page.status(), QStringLiteral("Non configurée"));
        QCOMPARE(child<QLabel>(page.screen, QStringLiteral("sync-save-icon"))->text(),
                 glyph(icons::kCloudUpload));
        // White on the navy button, as its own text would be.
        for (const char* part : {"sync-save-icon", "sync-save-text"}) {
            QCOMPARE(child<QLabel>(page.screen, QString::fromLatin1(part))
                         ->palette()
                         .color(QPalette::WindowText),
                     QColor(Qt::white));
        }
        const QStringList explanation =
            child<QLabel>(page.screen, QStringLiteral("sync-explanation-text"))
                ->text()
                .split(u'\n');
        // Five lines: the introduction, an empty line, then the steps, the third of which is at
        // index 4.
        QCOMPARE(explanation.size(), 5);
        QVERIFY(explanation[0].startsWith(QStringLiteral("Chaque téléphone publie")));
        QCOMPARE(explanation[1], QString());
        QCOMPARE(explanation[4],
                 QStringLiteral("3. Saisissez-les ci-dessous sur chaque téléphone."));
    }

    // The last column tells the two kinds of refusal apart: input of the wrong form is turned down
    // without a request, while a well-formed pair is tested on the server.
    void fieldsAreCheckedThenTested_data() {
        QTest::addColumn<QString>("serverRepo");
        QTest::addColumn<QString>("serverToken");
        QTest::addColumn<QString>("typedRepo");
        QTest::addColumn<QString>("typedToken");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("asksGitHub");

        // Twenty-one characters is the shortest token accepted; the row with twenty shows the
        // other side of the limit. The repository "a/b" is likewise about as short as the form
        // allows.
        const QString t21(21, u't');
        QTest::newRow("spaces around both are ignored") << kRepo << kToken << "  " + kRepo + " "
                                                        << " " + kToken + "  " << kSuccess << true;
        QTest::newRow("a/b with a 21-character token")
            << "a/b" << t21 << "a/b" << t21 << kSuccess << true;
        QTest::newRow("a/b with a 20-character token")
            << "a/b" << t21 << "a/b" << QString(20, u't') << kLocalRefusal << false;
        QTest::newRow("no owner") << kRepo << kToken << "tambelio-data" << kToken << kLocalRefusal
                                  << false;
        QTest::newRow("nothing typed")
            << kRepo << kToken << QString() << QString() << kLocalRefusal << false;
        // Well formed and long enough, so only the server can tell that it is wrong. The same
        // holds for the repository in the next row.
        QTest::newRow("token refused") << kRepo << kToken << kRepo << "github_pat_not_the_right_one"
                                       << "Jeton GitHub refusé (expiré ou incorrect)." << true;
        QTest::newRow("repository missing")
            << kRepo << kToken << "owner/other" << kToken
            << "Dépôt introuvable\u00A0: vérifiez «\u00A0propriétaire/dépôt\u00A0» et l'accès du "
               "jeton."
            << true;
    }
    void fieldsAreCheckedThenTested() {
        QFETCH(QString, serverRepo);
        QFETCH(QString, serverToken);
        QFETCH(QString, typedRepo);
        QFETCH(QString, typedToken);
        QFETCH(QString, message);
        QFETCH(bool, asksGitHub);
        SyncPage page(serverRepo, serverToken);
        page.open();
        page.fill(typedRepo, typedToken);
        page.save();

        QCOMPARE(page.message()->text(), message);
        QVERIFY(page.message()->isVisible());
        // The request list is empty exactly when the input was refused by the page itself.
        QCOMPARE(page.server.requests().isEmpty(), !asksGitHub);
        const bool success = message == kSuccess;
        QCOMPARE(page.screen->isSuccess(), success);
        QCOMPARE(page.messageColor(),
                 QColor::fromRgb(success ? colors::kSuccessText : colors::kDangerText));
        QCOMPARE(page.message()->font().bold(), true);
        // Saving also publishes, so success ends in ok and not in idle. A refusal leaves the
        // service off, as it was before.
        QCOMPARE(page.app->sync->state(), success ? SyncState::ok : SyncState::off);
        if (success) {
            // Spaces around the typed values are removed before storing: "  owner/tambelio-data "
            // is kept without them.
            QCOMPARE(page.storedRepo(), std::optional(typedRepo.trimmed()));
            QCOMPARE(page.app->sync->config()->token, typedToken.trimmed());
            QVERIFY(page.published());
            // The fixed clock has not moved since the push, so the age shown is always the
            // shortest one.
            QCOMPARE(page.status(), QStringLiteral("Dernière synchronisation\u00A0: à l'instant"));
            QVERIFY(page.disableButton()->isVisible());
        } else {
            QVERIFY(!page.storedRepo().has_value());
            QVERIFY(!page.app->data.store->meta(SyncConfigStore::tokenKey()).has_value());
            QVERIFY(!page.published());
            QCOMPARE(page.status(), QStringLiteral("Non configurée"));
            QVERIFY(!page.disableButton()->isVisible());
        }
        QVERIFY(page.saveButton()->isEnabled());
    }

    // The test passes, the push does not: the configuration stays, the state is an error.
    void aFailedPushKeepsTheConfiguration() {
        SyncPage page;
        // The hook returns the status to answer with, or nothing to let the server reply as usual.
        // Only writes fail, so the check of the repository and token passes and the push after it
        // does not.
        page.server.setBeforeAnswer(
            [](const testing::GitHubRequest& request) -> std::optional<int> {
                if (request.method == "PUT") {
                    return 500;
                }
                return std::nullopt;
            });
        page.open();
        page.fill(kRepo, kToken);
        page.save();
        QCOMPARE(page.app->sync->state(), SyncState::error);
        const QString error = page.app->sync->lastError().value_or(QString());
        QVERIFY(!error.isEmpty());
        QCOMPARE(page.message()->text(), error);
        QVERIFY(!page.screen->isSuccess());
        QCOMPARE(page.storedRepo(), std::optional(kRepo));
        // Two lines: no push has ever succeeded, so there is no time to show, and the service's
        // last error follows.
        QCOMPARE(page.status(),
                 QStringLiteral("Dernière synchronisation\u00A0: jamais synchronisé\n") + error);
        QVERIFY(page.disableButton()->isVisible());

        // The next push succeeds: the status line follows the service alone.
        page.server.setBeforeAnswer({});
        // This push is started on the service, not through the page's button, so the status line
        // can change only if the page listens to the service. waitFor turns the event loop until
        // the push ends.
        QCoro::waitFor(pushIgnoringFailure(page.app->controller->sync()));
        QCOMPARE(page.status(), QStringLiteral("Dernière synchronisation\u00A0: à l'instant"));
    }

    void busyWhileTestingAndEnterInTheTokenSaves() {
        SyncPage page;
        // Keeps the first request open long enough to look at the busy state.
        page.server.setDelay(150ms);
        page.open();
        page.fill(kRepo, kToken);
        page.token()->setFocus();
        QTest::keyClick(page.token(), Qt::Key_Return);
        // Checked with no event loop turn in between: the page must become busy within the key
        // press itself, otherwise a second Enter could start another save.
        QVERIFY(page.screen->isSaving());
        QVERIFY(!page.saveButton()->isEnabled());
        auto* spinner = child<Spinner>(page.screen, QStringLiteral("sync-save-spinner"));
        QVERIFY(spinner->isVisible());
        QVERIFY(!child<QLabel>(page.screen, QStringLiteral("sync-save-icon"))->isVisible());
        // A second Enter starts nothing more.
        QTest::keyClick(page.token(), Qt::Key_Return);
        // The delay applies to each request of the check and the push, hence the longer limit.
        QTRY_VERIFY_WITH_TIMEOUT(!page.screen->isSaving(), 10000);
        QCOMPARE(page.message()->text(), kSuccess);
        QVERIFY(page.saveButton()->isEnabled());
        QVERIFY(!spinner->isVisible());
        // Counts the GET requests on the repository itself, which is the check made at the start
        // of a save. Paths below it, such as its contents, do not match. Two presses of Enter must
        // give one check.
        qsizetype checks = 0;
        for (const auto& request : page.server.requests()) {
            checks +=
                request.method == "GET" && request.path() == QStringLiteral("/repos/") + kRepo;
        }
        QCOMPARE(checks, 1);
    }

    // Leaving during the test: the configuration is still stored and published.
    void leavingDuringTheTestLetsItEnd() {
        SyncPage page;
        page.server.setDelay(100ms);
        page.open();
        page.fill(kRepo, kToken);
        QTest::mouseClick(page.saveButton(), Qt::LeftButton);
        // Waits until the page is deleted while the save is still running. What follows may look
        // only at the service, the database and the server, since the page's widgets no longer
        // exist.
        page.close();
        QTRY_COMPARE_WITH_TIMEOUT(page.app->sync->state(), SyncState::ok, 10000);
        QCOMPARE(page.storedRepo(), std::optional(kRepo));
        QVERIFY(page.published());
    }

    void disablingClearsEverything() {
        SyncPage page;
        page.open();
        page.fill(kRepo, kToken);
        page.save();
        QCOMPARE(page.message()->text(), kSuccess);

        QTest::mouseClick(page.disableButton(), Qt::LeftButton);
        // The state alone is awaited; the fields, the message and the status line must already
        // agree with it at that moment.
        QTRY_COMPARE(page.app->sync->state(), SyncState::off);
        QCOMPARE(page.repo()->text(), QString());
        QCOMPARE(page.token()->text(), QString());
        QVERIFY(!page.disableButton()->isVisible());
        QCOMPARE(page.status(), QStringLiteral("Non configurée"));
        QCOMPARE(page.message()->text(), QStringLiteral("Synchronisation désactivée."));
        // The colour of the message before stays.
        QVERIFY(page.screen->isSuccess());
        QVERIFY(!page.storedRepo().has_value());
        QVERIFY(!page.app->data.store->meta(SyncConfigStore::tokenKey()).has_value());
    }

    void reopeningShowsTheRepositoryAndTheMaskedToken() {
        SyncPage page;
        page.open();
        page.fill(kRepo, kToken);
        page.save();
        page.close();

        page.open();
        QCOMPARE(page.repo()->text(), kRepo);
        QCOMPARE(page.token()->text(), kToken);
        QCOMPARE(page.token()->echoMode(), QLineEdit::Password);
        // One bullet per character: the field holds the whole token and masks only its display.
        QCOMPARE(page.token()->displayText(), QString(kToken.size(), QChar(0x2022)));
        // The success message belonged to the page that was closed; a new page starts without one.
        QVERIFY(!page.message()->isVisible());
        QVERIFY(page.disableButton()->isVisible());
        QCOMPARE(page.status(), QStringLiteral("Dernière synchronisation\u00A0: à l'instant"));

        // Later, by the page's clock.
        page.app->clock.advance(std::chrono::minutes(5));
        page.close();
        page.open();
        QCOMPARE(page.status(), QStringLiteral("Dernière synchronisation\u00A0: il y a 5 min"));
    }

    void anUnreadableTokenIsAskedAgain() {
        SyncPage page;
        // Written straight to the database, without the check saveConfig would make, to get a
        // repository that reads well beside a token that does not.
        page.app->data.store->setMeta(SyncConfigStore::repoKey(), kRepo);
        page.app->data.store->setMeta(SyncConfigStore::tokenKey(), QStringLiteral("enc1:AAAA"));
        // The service holds its configuration in memory, so it must load again to notice the rows
        // just written.
        page.app->sync->load();
        page.open();
        QCOMPARE(page.repo()->text(), kRepo);
        QCOMPARE(page.token()->text(), QString());
        QVERIFY(page.message()->isVisible());
        QCOMPARE(page.message()->text(), unreadableTokenMessage());
        QCOMPARE(page.messageColor(), QColor::fromRgb(colors::kDangerText));

        // Typed again: stored, readable, published.
        page.token()->setText(kToken);
        page.save();
        QCOMPARE(page.message()->text(), kSuccess);
        // Loading again drops the value held in memory, so the comparison shows that the stored
        // token can be read back.
        page.app->sync->load();
        QCOMPARE(page.app->sync->config()->token, kToken);
    }
};

// Widgets need a full QApplication, which this macro creates, along with the event loop that the
// waits rely on.
QTEST_MAIN(TestSyncSettingsScreen)
#include "test_sync_settings_screen.moc"
