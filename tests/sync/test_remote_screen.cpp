// The remote view against a local server that speaks the GitHub contents API: the files are
// written there as other installations publish them, and a real sync service reads them back.
// What no reader would hand over as such (unreadable files, figures at the 64-bit limit) comes
// from a fake synchronisation instead.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include "app/reports_screen.h"
#include "support/app_fixture.h"
#include "support/app_look.h"
#include "support/fake_sync.h"
#include "support/github_server.h"
#include "support/page_window.h"
#include "support/task_failure.h"
#include "sync/remote_card.h"
#include "sync/remote_detail_screen.h"
#include "sync/remote_screen.h"
#include "ui/animated_count.h"
#include "ui/elided_label.h"
#include "ui/empty_state.h"
#include "ui/kpi_tile.h"
#include "ui/revenue_bar_chart.h"
#include "ui/section_label.h"
#include "ui/session_tile.h"
#include "ui/tambelio_theme.h"
#include "ui/title_bar.h"
#include "ui/vehicle_avatar.h"

using namespace tambelio;
using testing::at;
using testing::child;
using testing::failureOf;
using testing::GitHubServer;

namespace {

// The server is built with this repository and token, and configure() saves the same pair in the
// app, so the two sides agree. A test that needs a refusal asks the server for it instead of
// changing the token.
const QString kRepo = QStringLiteral("owner/tambelio-data");
const QByteArray kToken = "github_pat_0123456789abcdefghij";

// A compact stay row as the devices publish it.
QJsonObject row(const QString& ticket, const char* in, const char* out, qint64 amount,
                const char* type = "MOTO", const char* plate = "AB-123-CD") {
    // A null `out` is written as a JSON null and stands for a vehicle still inside; the key itself
    // stays in the row.
    QJsonObject r{{QStringLiteral("t"), ticket},
                  {QStringLiteral("in"), QLatin1String(in)},
                  {QStringLiteral("out"),
                   out ? QJsonValue(QLatin1String(out)) : QJsonValue(QJsonValue::Null)},
                  {QStringLiteral("h"), 0},
                  {QStringLiteral("a"), amount},
                  {QStringLiteral("by"), QStringLiteral("Awa")}};
    // Unlike `out`, a null type or plate leaves its key out of the row altogether, which is how a
    // test gets a stay without a plate.
    if (type) {
        r.insert(QStringLiteral("v"), QLatin1String(type));
    }
    if (plate) {
        r.insert(QStringLiteral("p"), QLatin1String(plate));
    }
    return r;
}

// An installation whose clock reads Friday 14 March 2025 at 18:00, its sync service talking to
// a local server, and the remote view pushed in a 560 × 940 window.
struct Remote {
    // Members are destroyed in reverse order: the window goes before the app whose controller the
    // screen refers to, and the server goes last because the app was given its address. Keep this
    // order when adding members.
    GitHubServer server{kRepo, kToken};
    std::unique_ptr<testing::AppFixture> app;
    std::unique_ptr<testing::PageWindow> window;
    // Becomes null by itself when the screen is deleted, whether by its window or by a test that
    // deletes it on purpose.
    QPointer<RemoteScreen> screen;

    Remote() {
        // The server has to listen before the fixture is built, since its base URL is handed to
        // the fixture's constructor. Without a server no test here means anything, so the run is
        // aborted.
        if (!server.start()) {
            qFatal("the GitHub server does not listen");
        }
        app = std::make_unique<testing::AppFixture>(nullptr, server.baseUrl());
        app->clock.set(at("2025-03-14T18:00:00.000"));
    }

    // Blocks until the configuration is saved, then empties the server's request log, so that a
    // test counting requests starts from zero. Tests that skip this call work with the
    // synchronisation off.
    void configure() {
        const auto failure = QCoro::waitFor(
            failureOf(app->sync->saveConfig(SyncConfig{kRepo, QString::fromLatin1(kToken)})));
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        server.clearRequests();
    }

    // Writes the file that gives a parking its display name. The id is the folder that
    // publishDevice() fills, so both calls must use the same one.
    void publishParking(const QString& id, const QString& name) {
        server.setFile(
            QStringLiteral("parkings/%1/parking.json").arg(id),
            QJsonDocument(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}})
                .toJson(QJsonDocument::Compact));
    }

    // Writes a device's two files: its state and its month. `inside` goes into the state as given
    // and is not derived from `rows`, so the two can differ: publishGare() declares 3 inside with
    // a single open stay. The month file is always the one for March 2025, which matches the
    // fixture's clock, so rows should be dated in that month.
    void publishDevice(const QString& parking, const QString& device, int inside,
                       const char* syncedAt, const QJsonArray& rows) {
        server.setFile(
            QStringLiteral("parkings/%1/%2/etat.json").arg(parking, device),
            QJsonDocument(QJsonObject{{QStringLiteral("inside"), inside},
                                      {QStringLiteral("synced_at"), QLatin1String(syncedAt)}})
                .toJson(QJsonDocument::Compact));
        server.setFile(QStringLiteral("parkings/%1/%2/2025-03.json").arg(parking, device),
                       QJsonDocument(QJsonObject{{QStringLiteral("sessions"), rows}}).toJson());
    }

    // "Gare Routière": 3 inside; today 500 (inside) and 200 (left); 1 000 on the 2nd.
    void publishGare(const char* syncedAt = "2025-03-14T17:50:00.000") {
        publishParking(QStringLiteral("gare"), QStringLiteral("Gare Routière"));
        // With the default time the last synchronisation is 10 minutes before the fixture's clock,
        // hence not stale. Two of the three rows entered on the 14th, which gives 2 entries and
        // 500 + 200 = 700 for today, and 1 700 for the month.
        publishDevice(QStringLiteral("gare"), QStringLiteral("deva0001"), 3, syncedAt,
                      {row(QStringLiteral("GRA-000003"), "2025-03-14T09:00:00.000", nullptr, 500),
                       row(QStringLiteral("GRA-000002"), "2025-03-14T08:00:00.000",
                           "2025-03-14T08:30:00.000", 200),
                       row(QStringLiteral("GRA-000001"), "2025-03-02T08:00:00.000",
                           "2025-03-02T10:00:00.000", 1000)});
    }

    // "Marché": two devices, 2 + 1 inside; today 300; 700 on the 10th.
    void publishMarche() {
        publishParking(QStringLiteral("marche"), QStringLiteral("Marché"));
        publishDevice(QStringLiteral("marche"), QStringLiteral("devb0002"), 2,
                      "2025-03-14T17:00:00.000",
                      {row(QStringLiteral("MAB-000001"), "2025-03-14T10:00:00.000", nullptr, 300)});
        publishDevice(QStringLiteral("marche"), QStringLiteral("devc0003"), 1,
                      "2025-03-14T17:30:00.000",
                      {row(QStringLiteral("MAC-000001"), "2025-03-10T10:00:00.000",
                           "2025-03-10T11:00:00.000", 700)});
    }

    // Call configure() first for a read that starts with the screen, or afterwards to test the
    // switch from off to on. The single pass of the event loop does not wait for the read to
    // finish; that is the job of settle().
    void show() {
        window = std::make_unique<testing::PageWindow>();
        screen = new RemoteScreen(*app->controller);
        window->push(screen);
        QCoreApplication::processEvents();
    }

    // Until the latest read has ended.
    void settle() const {
        // A screen that has not begun to read also passes this check at once, so a read must be
        // under way, or already done, when settle() is called. The extra pass of the event loop
        // afterwards lets pending widget updates take place.
        QTRY_VERIFY(!screen->isReading());
        QCoreApplication::processEvents();
    }

    EmptyState* state() const { return child<EmptyState>(screen, QStringLiteral("remote-empty")); }

    void click(const QString& key) const {
        auto* target = child(screen, key);
        // The checks name the key, so a failure tells which widget was missing or hidden; hidden
        // ones are refused because a user could not click them.
        QVERIFY2(target != nullptr, qPrintable(key));
        QVERIFY2(target->isVisible(), qPrintable(key));
        QTest::mouseClick(target, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    qint64 tile(const char* key) const {
        return child<KpiTile>(screen, QLatin1String(key))->value();
    }

    QString figure(const RemoteCard* card, const char* key) const {
        // The value labels share one object name, so the figure is looked up by its own key first
        // and the label is then searched inside it.
        return child(card, QLatin1String(key))
            ->findChild<QLabel*>(QStringLiteral("remote-figure-value"))
            ->text();
    }

    // Opens the detail of the first card.
    RemoteDetailScreen* openDetail() const {
        // Returns null both when there is no card and when the detail is not on top of the
        // navigator within two seconds. The result of the wait can be ignored because the final
        // cast gives the same answer; callers check for null.
        const auto cards = screen->cards();
        if (cards.empty()) {
            return nullptr;
        }
        QTest::mouseClick(cards.front(), Qt::LeftButton);
        (void)QTest::qWaitFor(
            [this] { return qobject_cast<RemoteDetailScreen*>(window->navigator->top()); }, 2000);
        return qobject_cast<RemoteDetailScreen*>(window->navigator->top());
    }
};

// The same instant as the clock of Remote, so ages come out alike with both fixtures: the
// synchronisation at 17:50 in made() is 10 minutes old.
const LocalDateTime kNow = at("2025-03-14T18:00:00.000");
constexpr qint64 kMax = std::numeric_limits<qint64>::max();

// Builds a parking directly, without files or server, for figures and states that a test wants to
// set exactly. Statistics left out stay at their defaults.
RemoteParking made(const QString& name, int unreadableFiles, ParkingStats stats = {}) {
    RemoteParking parking;
    parking.name = name;
    parking.stats = stats;
    parking.lastSync = at("2025-03-14T17:50:00.000");
    parking.devices = 1;
    parking.unreadableFiles = unreadableFiles;
    return parking;
}

// The remote view over `parkings` as the fake synchronisation hands them, once read.
struct Canned {
    // The order matters at destruction: the window with its screen goes first, then the
    // controller, then the fake synchronisation and the app that the controller was built from.
    testing::AppFixture app;
    testing::FakeSync sync;
    std::unique_ptr<AppController> controller;
    std::unique_ptr<testing::PageWindow> window;
    QPointer<RemoteScreen> screen;

    explicit Canned(std::vector<RemoteParking> parkings) {
        app.clock.set(kNow);
        // The parkings must be in place before the screen exists, since its read hands over
        // whatever the fake holds at that moment.
        sync.remote = std::move(parkings);
        controller = testing::controllerWith(app, sync);
        window = std::make_unique<testing::PageWindow>();
        screen = new RemoteScreen(*controller);
        window->push(screen);
        // The result arrives through the event loop, so the constructor waits for it; tests can
        // look at cards and tiles straight away without a settle() of their own.
        QTRY_VERIFY(screen->parkings().has_value());
        QCoreApplication::processEvents();
    }

    qint64 tile(const char* key) const {
        return child<KpiTile>(screen, QLatin1String(key))->value();
    }

    // Reads the text as displayed, where tile() reads the number behind it. The limit tests need
    // both: a correct number could still be formatted wrongly.
    QString shown(const char* tile) const {
        return child<KpiTile>(screen, QLatin1String(tile))->count()->text();
    }
};

}  // namespace

// Each private slot is one test, and a slot ending in _data supplies the rows for the test of the
// same name. Tests build their own fixtures, so they can run alone or in any order; only the look
// applied at the start is common to them.
class TestRemoteScreen : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests. If it fails, Qt Test skips them all, which avoids a series of
    // misleading failures on colours and sizes.
    void initTestCase() { QVERIFY(testing::applyAppLook()); }

    void notConfiguredOffersTheSettings() {
        // No configure() here: the screen opens with the synchronisation off.
        Remote r;
        r.show();
        QVERIFY(r.state() != nullptr);
        QCOMPARE(r.state()->title(), QStringLiteral("Synchronisation non configurée"));
        QCOMPARE(r.state()->message(),
                 QStringLiteral("Reliez ce téléphone au dépôt GitHub de vos parkings pour suivre "
                                "les entrées et les recettes de chaque parking à distance."));
        // With nothing to read there is nothing to refresh or wait for, so both widgets exist but
        // stay hidden.
        QVERIFY(!child(r.screen, QStringLiteral("remote-refresh"))->isVisible());
        QVERIFY(!child(r.screen, QStringLiteral("remote-spinner"))->isVisible());
        // The screen does not open the settings itself; it emits a signal and leaves the
        // navigation to whoever listens. One click must give exactly one signal.
        QSignalSpy configure(r.screen.data(), &RemoteScreen::configureRequested);
        r.click(QStringLiteral("remote-configure"));
        QCOMPARE(configure.count(), 1);
        // Nothing is read while off.
        QTest::qWait(50);
        // The wait gives an unwanted read time to show itself. Both sides are checked: reads() for
        // a read the screen started, the server's log for a request that left by another way.
        QCOMPARE(r.screen->reads(), 0);
        QVERIFY(r.server.requests().isEmpty());
    }

    void configuredMeanwhileStartsReading() {
        Remote r;
        r.publishGare();
        r.show();
        // The screen is already open when the configuration is saved. The test calls no refresh,
        // so the cards can appear only if the screen reacts to the change by itself.
        r.configure();
        r.settle();
        QCOMPARE(r.screen->cards().size(), std::size_t{1});
        QVERIFY(child(r.screen, QStringLiteral("remote-refresh"))->isVisible());
    }

    void emptyRepositoryShowsNoParking() {
        Remote r;
        r.configure();
        r.show();
        // Must be checked before settle(), while the first read is still running.
        QVERIFY(child(r.screen, QStringLiteral("remote-spinner"))->isVisible());
        r.settle();
        QVERIFY(!child(r.screen, QStringLiteral("remote-spinner"))->isVisible());
        // An empty repository and a failed read use the same kind of panel with different texts;
        // the absence of an error is what tells them apart.
        QVERIFY2(!r.screen->error(), qPrintable(r.screen->error().value_or(QString())));
        QCOMPARE(r.state()->title(), QStringLiteral("Aucun parking publié"));
        QCOMPARE(r.state()->message(),
                 QStringLiteral("Les parkings apparaissent après leur première synchronisation."));
        QVERIFY(r.screen->cards().empty());
    }

    void failedReadShowsTheErrorAndRetryRecovers_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("server outage") << "outage" << QStringLiteral("GitHub a répondu 500.");
        QTest::newRow("token refused")
            << "token" << QStringLiteral("Jeton GitHub refusé (expiré ou incorrect).");
        // A 403 for the rate limit is not the token's rights.
        QTest::newRow("rate limited")
            << "limit" << QStringLiteral("GitHub limite les envois\u00A0: nouvel essai à ");
    }

    void failedReadShowsTheErrorAndRetryRecovers() {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        Remote r;
        r.configure();
        r.publishGare();
        if (failure == "outage") {
            r.server.setOutage(GitHubServer::Outage::serverError);
        } else if (failure == "token") {
            // Answers 401 to every request, whatever its path, so the read fails from its first
            // request on.
            r.server.setBeforeAnswer([](const auto&) { return std::optional(401); });
        } else {
            // The exhausted quota in the header marks this 403 as a rate limit; the expected
            // message therefore speaks of a new attempt and not of the token.
            r.server.refuseForRateLimit(403, {{"x-ratelimit-remaining", "0"}},
                                        QStringLiteral("API rate limit exceeded"));
        }
        r.show();
        r.settle();
        QVERIFY(r.state() != nullptr);
        QCOMPARE(r.state()->title(), QStringLiteral("Lecture impossible"));
        // A partial match, because the rate-limit message continues with a time that the table
        // does not predict. The next check then ties the complete text to the error held by the
        // screen.
        QVERIFY2(r.state()->message().contains(message), qPrintable(r.state()->message()));
        QCOMPARE(r.state()->message(), *r.screen->error());
        QVERIFY(r.screen->cards().empty());

        // The server is put back in working order before the click; otherwise the second read
        // would fail like the first.
        r.server.setOutage(GitHubServer::Outage::none);
        r.server.setBeforeAnswer({});
        r.click(QStringLiteral("remote-retry"));
        r.settle();
        // One read from opening the screen and one from the button: the failure did not start
        // another read by itself.
        QCOMPARE(r.screen->reads(), 2);
        QCOMPARE(r.screen->cards().size(), std::size_t{1});
        // Either outcome is fine once the cards are back: the button removed with its panel, or
        // kept and hidden.
        QVERIFY(child(r.screen, QStringLiteral("remote-retry")) == nullptr ||
                !child(r.screen, QStringLiteral("remote-retry"))->isVisible());
    }

    void bannerAddsUpEveryParking_data() {
        QTest::addColumn<bool>("two");
        QTest::addColumn<QString>("count");
        QTest::addColumn<qint64>("inside");
        QTest::addColumn<qint64>("today");
        QTest::addColumn<qint64>("month");
        // "Gare Routière" alone gives 500 + 200 = 700 today and 700 + 1 000 = 1 700 for the month.
        // "Marché" adds 2 + 1 inside, 300 today and 300 + 700 = 1 000 for the month, hence 6, 1
        // 000 and 2 700 in the second row.
        QTest::newRow("one") << false << QStringLiteral("1 parking") << qint64{3} << qint64{700}
                             << qint64{1700};
        QTest::newRow("two") << true << QStringLiteral("2 parkings") << qint64{6} << qint64{1000}
                             << qint64{2700};
    }

    void bannerAddsUpEveryParking() {
        QFETCH(bool, two);
        QFETCH(QString, count);
        QFETCH(qint64, inside);
        QFETCH(qint64, today);
        QFETCH(qint64, month);
        Remote r;
        r.configure();
        r.publishGare();
        if (two) {
            r.publishMarche();
        }
        r.show();
        r.settle();
        QCOMPARE(child<QLabel>(r.screen, QStringLiteral("remote-count"))->text(), count);
        QCOMPARE(r.tile("remote-inside"), inside);
        QCOMPARE(r.tile("remote-today"), today);
        QCOMPARE(r.tile("remote-month"), month);
        // Today's revenue is the tile set apart by its dark style.
        QVERIFY(child<KpiTile>(r.screen, QStringLiteral("remote-today"))->dark());
        QCOMPARE(r.screen->cards().size(), std::size_t(two ? 2 : 1));
        // In the repository's order.
        QCOMPARE(r.screen->cards().front()->name(), QStringLiteral("Gare Routière"));
    }

    void cardShowsFiguresAndStaleness_data() {
        QTest::addColumn<QString>("synced");
        QTest::addColumn<QString>("ago");
        QTest::addColumn<bool>("stale");
        // The two rows sit on either side of the limit, with the clock at 18:00: 17:20 is exactly
        // 40 minutes old and still fresh, 17:19 is 41 minutes old and stale. A change from "more
        // than" to "at least" would break the first row.
        QTest::newRow("40 minutes") << QStringLiteral("2025-03-14T17:20:00.000")
                                    << QStringLiteral("il y a 40 min") << false;
        QTest::newRow("41 minutes")
            << QStringLiteral("2025-03-14T17:19:00.000") << QStringLiteral("il y a 41 min") << true;
    }

    void cardShowsFiguresAndStaleness() {
        QFETCH(QString, synced);
        QFETCH(QString, ago);
        QFETCH(bool, stale);
        Remote r;
        r.configure();
        r.publishGare(qPrintable(synced));
        r.show();
        r.settle();
        const RemoteCard* card = r.screen->cards().at(0);
        QCOMPARE(child<QLabel>(card, QStringLiteral("remote-card-name"))->text(),
                 QStringLiteral("Gare Routière"));
        auto* when = child<QLabel>(card, QStringLiteral("remote-card-ago"));
        QCOMPARE(when->text(), ago);
        QCOMPARE(card->isStale(), stale);
        // Staleness shows in two places: the dot goes from green to amber, and the age beside it
        // takes the same amber in place of the neutral text colour.
        QCOMPARE(card->dotColor(), stale ? QColor(0xB4, 0x53, 0x09) : QColor(0x16, 0xA3, 0x4A));
        QCOMPARE(when->palette().color(QPalette::WindowText),
                 stale ? QColor(0xB4, 0x53, 0x09) : QColor::fromRgb(colors::kNeutralText));
        // The 3 is the count published in the device's state, although a single row is still open;
        // the 2 counts the rows that entered on the 14th, whether they left or not.
        QCOMPARE(r.figure(card, "remote-card-inside"), QStringLiteral("3"));
        QCOMPARE(r.figure(card, "remote-card-entries"), QStringLiteral("2"));
        QCOMPARE(r.figure(card, "remote-card-today"), QStringLiteral("700 F"));
        // Thousands are separated by a narrow no-break space (U+202F), while an ordinary space
        // precedes the currency.
        QCOMPARE(r.figure(card, "remote-card-month"), QStringLiteral("1\u202F700 F"));
    }

    void unreadableFilesAreSaid_data() {
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("notice");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("one") << 1
                             << QStringLiteral("Données incomplètes\u00A0: 1 fichier illisible");
        QTest::newRow("two") << 2
                             << QStringLiteral("Données incomplètes\u00A0: 2 fichiers illisibles");
    }

    // On the card and in the detail: their figures leave those files out.
    void unreadableFilesAreSaid() {
        QFETCH(int, files);
        QFETCH(QString, notice);
        RemoteCard card(made(QStringLiteral("Gare Routière"), files), kNow);
        // The card has no window to size it here, so it gets a width by hand: whether the notice
        // is elided depends on it.
        card.resize(528, card.sizeHint().height());
        card.show();
        auto* line = child<ElidedLabel>(&card, QStringLiteral("remote-card-incomplete"));
        RemoteDetailScreen detail(made(QStringLiteral("Gare Routière"), files), kNow);
        auto* detailLine = child<QLabel>(&detail, QStringLiteral("remote-detail-incomplete"));
        if (notice.isEmpty()) {
            // With nothing unreadable the notice is not created at all, rather than created empty
            // or hidden, so it takes no room in the layout.
            QVERIFY(line == nullptr);
            QVERIFY(detailLine == nullptr);
            QVERIFY(card.accessibleDescription().isEmpty());
            return;
        }
        QVERIFY(line != nullptr);
        QVERIFY(line->isVisible());
        QCOMPARE(line->text(), notice);
        QVERIFY(!line->isElided());
        QCOMPARE(line->palette().color(QPalette::WindowText), QColor::fromRgb(colors::kWarning));
        // The same sentence is given to assistive technologies, which do not see the warning
        // colour.
        QCOMPARE(card.accessibleDescription(), notice);
        QVERIFY(detailLine != nullptr);
        QCOMPARE(detailLine->text(), notice);
    }

    void bannerSaysHowManyFilesWereLeftOut_data() {
        QTest::addColumn<QList<int>>("files");
        QTest::addColumn<QString>("notice");
        QTest::newRow("none") << QList<int>{0, 0} << QString();
        QTest::newRow("one parking")
            << QList<int>{0, 1} << QStringLiteral("Données incomplètes\u00A0: 1 fichier illisible");
        // The banner counts files, not parkings: 1 + 2 gives 3, and the plural follows the total.
        // The row above has one affected parking out of two and stays in the singular.
        QTest::newRow("two parkings")
            << QList<int>{1, 2}
            << QStringLiteral("Données incomplètes\u00A0: 3 fichiers illisibles");
    }

    void bannerSaysHowManyFilesWereLeftOut() {
        QFETCH(QList<int>, files);
        QFETCH(QString, notice);
        Canned c({made(QStringLiteral("Gare Routière"), files[0]),
                  made(QStringLiteral("Marché"), files[1])});
        QCOMPARE(c.screen->cards().size(), std::size_t{2});
        auto* line = child<ElidedLabel>(c.screen, QStringLiteral("remote-banner-incomplete"));
        if (notice.isEmpty()) {
            QVERIFY(line == nullptr);
            return;
        }
        QVERIFY(line != nullptr);
        QVERIFY(line->isVisible());
        QCOMPARE(line->text(), notice);
        QVERIFY(!line->isElided());
    }

    // Figures from other installations can be anything: the totals stop at the limit instead of
    // wrapping round to a negative number.
    void bannerSumsStopAtTheLimit_data() {
        QTest::addColumn<qint64>("second");
        // The two rows are the largest overflow and the smallest one. In plain 64-bit wrapping,
        // the limit plus one would come out as -9223372036854775808 and twice the limit as -2;
        // both must stay at 9223372036854775807.
        QTest::newRow("twice the limit") << kMax;
        QTest::newRow("the limit and one") << qint64{1};
    }

    void bannerSumsStopAtTheLimit() {
        QFETCH(qint64, second);
        const ParkingStats huge{kMax, 1, kMax, kMax};
        const ParkingStats other{second, 1, second, second};
        Canned c({made(QStringLiteral("Gare Routière"), 0, huge),
                  made(QStringLiteral("Marché"), 0, other)});
        QCOMPARE(c.tile("remote-inside"), kMax);
        QCOMPARE(c.tile("remote-today"), kMax);
        QCOMPARE(c.tile("remote-month"), kMax);
        // The count of vehicles is written without separators, while the revenues are grouped by
        // thousands and carry the currency. The full text is compared, so a conversion through a
        // floating-point type, which would lose the last digits, fails here.
        QCOMPARE(c.shown("remote-inside"), QStringLiteral("9223372036854775807"));
        const QString top =
            QStringLiteral("9\u202F223\u202F372\u202F036\u202F854\u202F775\u202F807 F");
        QCOMPARE(c.shown("remote-today"), top);
        QCOMPARE(c.shown("remote-month"), top);
    }

    void stripBarHeight_data() {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("top");
        QTest::addColumn<qreal>("height");
        // A bar is 3 pixels plus a share of the remaining 31, in proportion to the month's best
        // day: 500 out of 1 000 gives 3 + 15.5 = 18.5. The 3 pixels keep a day without revenue
        // visible.
        QTest::newRow("no stays") << qint64{0} << qint64{1000} << 3.0;
        QTest::newRow("the top") << qint64{1000} << qint64{1000} << 34.0;
        QTest::newRow("half") << qint64{500} << qint64{1000} << 18.5;
        // The top is 1 and not 0 here because topOf() returns at least 1, as the next test checks;
        // the proportion thus has a divisor other than zero.
        QTest::newRow("month without revenue") << qint64{0} << qint64{1} << 3.0;
    }

    void stripBarHeight() {
        QFETCH(qint64, total);
        QFETCH(qint64, top);
        QFETCH(qreal, height);
        QCOMPARE(RemoteStrip::barHeight(total, top), height);
    }

    void stripDrawsEveryDayOfTheMonth() {
        // A month whose days all have zero revenue still gets a top of 1.
        QCOMPARE(RemoteStrip::topOf({RevenuePoint{at("2025-03-01T00:00:00.000"), 0, 0}}), 1);
        Remote r;
        r.configure();
        r.publishGare();
        r.show();
        r.settle();
        const RemoteStrip* strip = r.screen->cards().at(0)->strip();
        QCOMPARE(strip->height(), 34);
        // One bar per day from the 1st up to the clock's date, including days without stays; days
        // still to come have none. Index i is therefore day i + 1.
        QCOMPARE(strip->barCount(), 14);
        // The 1st has no stay, the 2nd holds the month's top, the 14th is today.
        QCOMPARE(strip->barRect(0).height(), 3.0);
        // The vertical axis points down, so a bottom of 34 in a strip 34 high means that the bar
        // stands on the lower edge.
        QCOMPARE(strip->barRect(0).bottom(), 34.0);
        QCOMPARE(strip->barRect(1).height(), 34.0);
        // Today's 700 against the top of 1 000 from the 2nd: 21.7 + 3 = 24.7 pixels.
        QCOMPARE(strip->barRect(13).height(), 700.0 * 31 / 1000 + 3);
        QVERIFY(strip->barRect(0).right() <= strip->barRect(1).left());
        QVERIFY(strip->isToday(13));
        QCOMPARE(strip->barColor(13), QColor(0xF2, 0xA9, 0x00));
        QColor navy(0x0E, 0x3A, 0x5B);
        // Days before today are drawn in a translucent navy, so the opaque amber of the current
        // day stands out.
        navy.setAlphaF(0.55);
        QCOMPARE(strip->barColor(0), navy);
    }

    // A refresh while a read runs is answered by that read: no second one, no more requests.
    void aRefreshDuringAReadStartsNoOther() {
        Remote r;
        r.configure();
        r.publishGare();
        r.show();
        r.settle();
        r.server.clearRequests();
        // Keeps the next read running long enough for the other refreshes to fall inside it.
        r.server.setDelay(std::chrono::milliseconds(200));
        r.screen->refresh();
        const int reads = r.screen->reads();
        // Waits until the read has really reached the server, so that the click and the call below
        // come during it and not before it.
        QTRY_COMPARE(r.server.requests().size(), 1);
        r.click(QStringLiteral("remote-refresh"));
        r.screen->refresh();
        QCOMPARE(r.screen->reads(), reads);
        QTRY_VERIFY_WITH_TIMEOUT(!r.screen->isReading(), 10000);
        // Leaves time, after the read has ended, for a refresh that was queued instead of absorbed
        // to start and send its request.
        QTest::qWait(300);
        // One request: the listing; its files were read before and kept by their ids.
        QCOMPARE(r.server.requests().size(), 1);
        // The figures are still complete although no file was fetched again.
        QCOMPARE(r.tile("remote-today"), 700);
    }

    // Leaving the view abandons its read: the request in flight goes unanswered, no other goes.
    void leavingTheViewStopsItsRead() {
        Remote r;
        r.configure();
        r.publishGare();
        r.server.setDelay(std::chrono::milliseconds(300));
        r.show();
        QTRY_COMPARE(r.server.requests().size(), 1);
        // Deletes the screen while its first request waits for the delayed answer.
        delete r.screen.data();
        // Four times the server's delay: the answer has long come back, and a read that was still
        // alive would have gone on from the listing to the files and added requests to the log.
        QTest::qWait(1200);
        QCOMPARE(r.server.requests().size(), 1);
    }

    void detailShowsThePresentAndTheAverage() {
        Remote r;
        r.configure();
        r.publishParking(QStringLiteral("gare"), QStringLiteral("Gare Routière"));
        // Whole minutes 30, 45 and 61: 136 / 3 truncated is 45.
        r.publishDevice(QStringLiteral("gare"), QStringLiteral("deva0001"), 2,
                        "2025-03-14T17:50:00.000",
                        {row(QStringLiteral("GRA-000005"), "2025-03-14T12:00:00.000", nullptr, 500),
                         row(QStringLiteral("GRA-000004"), "2025-03-14T11:00:00.000", nullptr, 500),
                         row(QStringLiteral("GRA-000003"), "2025-03-14T08:00:00.000",
                             "2025-03-14T08:30:00.000", 200),
                         row(QStringLiteral("GRA-000002"), "2025-03-13T08:00:00.000",
                             "2025-03-13T08:45:59.000", 200),
                         row(QStringLiteral("GRA-000001"), "2025-03-12T08:00:00.000",
                             "2025-03-12T09:01:00.000", 200)});
        // This device adds no stay and nobody inside, but it counts as the second phone in the
        // last line. Its synchronisation is 60 minutes old while the detail announces 10, so the
        // age shown is that of the most recent device.
        r.publishDevice(QStringLiteral("gare"), QStringLiteral("devb0002"), 0,
                        "2025-03-14T17:00:00.000", {});
        r.show();
        r.settle();
        RemoteDetailScreen* detail = r.openDetail();
        QVERIFY(detail != nullptr);
        QCOMPARE(child<TitleBar>(detail, {})->title(), QStringLiteral("Gare Routière"));
        QCOMPARE(detail->chart()->height(), 200);
        QCOMPARE(detail->chart()->points().size(), std::size_t{14});
        // Labels are days of the month and indices start at zero: index 11 is the 12th, and index
        // 13 is today, the highlighted one.
        QCOMPARE(detail->chart()->label(11), QStringLiteral("12"));
        QVERIFY(detail->chart()->highlighted(13));
        QVERIFY(!detail->chart()->highlighted(12));
        QCOMPARE(child<SectionLabel>(detail, QStringLiteral("remote-detail-inside-title"))->text(),
                 QStringLiteral("AU PARKING · 2"));
        const auto inside =
            child(detail, QStringLiteral("remote-detail-inside"))->findChildren<SessionTile*>();
        // The title takes its 2 from the published state and the list takes its tiles from the
        // open rows; this data makes the two agree.
        QCOMPARE(inside.size(), 2);
        QVERIFY(child(detail, QStringLiteral("remote-detail-nobody")) == nullptr);
        // Rows give the full entry date.
        QCOMPARE(child<QLabel>(inside.front(), QStringLiteral("session-subtitle"))->text(),
                 QStringLiteral("14/03/2025 12:00 · 6 h 00"));
        QCOMPARE(
            child<QLabel>(detail, QStringLiteral("remote-detail-update"))->text(),
            QStringLiteral("Mis à jour il y a 10 min · 2 téléphone(s) · durée moyenne 45 min"));
    }

    void detailListsTheLatestFifty_data() {
        QTest::addColumn<int>("present");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("latest");
        QTest::addColumn<QString>("average");
        // Sixty finished stays are cut to the latest 50, each lasting 20 minutes. The other row
        // has no finished stay, so there is no duration to average and a dash stands in its place.
        QTest::newRow("nobody inside") << 0 << 60 << 50 << QStringLiteral("20 min");
        QTest::newRow("nobody left") << 3 << 0 << 3 << QStringLiteral("-");
    }

    void detailListsTheLatestFifty() {
        QFETCH(int, present);
        QFETCH(int, left);
        QFETCH(int, latest);
        QFETCH(QString, average);
        Remote r;
        r.configure();
        r.publishParking(QStringLiteral("gare"), QStringLiteral("Gare Routière"));
        QJsonArray rows;
        // Oldest first in the file; the view puts the newest first.
        for (int i = 0; i < present + left; ++i) {
            const QString in =
                (at("2025-03-01T06:00:00.000") + std::chrono::hours(4 * i)).toIsoString();
            const QString out =
                (at("2025-03-01T06:20:00.000") + std::chrono::hours(4 * i)).toIsoString();
            // The entry time is a placeholder, replaced just below: row() takes C strings, while
            // these times are computed. Ticket numbers are padded to six digits, so the first is
            // GRA-000001.
            QJsonObject stay = row(QStringLiteral("GRA-%1").arg(i + 1, 6, 10, QChar(u'0')),
                                   "2025-03-01T00:00:00.000", nullptr, 100);
            stay.insert(QStringLiteral("in"), in);
            // The first `present` stays keep their null exit and are still inside; the others
            // leave 20 minutes after they entered.
            if (i >= present) {
                stay.insert(QStringLiteral("out"), out);
            }
            rows.append(stay);
        }
        // Thirty seconds before the clock, so less than a minute: the detail says "à l'instant"
        // instead of a number of minutes.
        r.publishDevice(QStringLiteral("gare"), QStringLiteral("deva0001"), present,
                        "2025-03-14T17:59:30.000", rows);
        r.show();
        r.settle();
        RemoteDetailScreen* detail = r.openDetail();
        QVERIFY(detail != nullptr);
        QCOMPARE(child<SectionLabel>(detail, QStringLiteral("remote-detail-inside-title"))->text(),
                 QStringLiteral("AU PARKING · %1").arg(present));
        auto* nobody = child(detail, QStringLiteral("remote-detail-nobody"));
        QCOMPARE(nobody != nullptr, present == 0);
        if (nobody) {
            QCOMPARE(nobody->findChild<QLabel*>()->text(),
                     QStringLiteral("Aucun véhicule présent."));
        }
        const auto rowsShown =
            child(detail, QStringLiteral("remote-detail-latest"))->findChildren<SessionTile*>();
        QCOMPARE(rowsShown.size(), latest);
        // The highest ticket is the last entry, so it must lead the list: GRA-000060 in the first
        // row of the table, GRA-000003 in the second.
        QCOMPARE(rowsShown.front()->session().ticketNumber,
                 QStringLiteral("GRA-%1").arg(present + left, 6, 10, QChar(u'0')));
        QCOMPARE(
            child<QLabel>(detail, QStringLiteral("remote-detail-update"))->text(),
            QStringLiteral("Mis à jour à l'instant · 1 téléphone(s) · durée moyenne ") + average);
    }

    void unknownTypeShowsAsMotoAndMissingPlateAsItsType() {
        Remote r;
        r.configure();
        r.publishParking(QStringLiteral("gare"), QStringLiteral("Gare Routière"));
        r.publishDevice(QStringLiteral("gare"), QStringLiteral("deva0001"), 1,
                        "2025-03-14T17:59:30.000",
                        {row(QStringLiteral("GRA-000002"), "2025-03-14T12:00:00.000", nullptr, 500,
                             "CAMION", nullptr),
                         row(QStringLiteral("GRA-000001"), "2025-03-14T11:00:00.000",
                             "2025-03-14T11:30:00.000", 2000, "VOITURE", "LT 1234 A")});
        r.show();
        r.settle();
        RemoteDetailScreen* detail = r.openDetail();
        QVERIFY(detail != nullptr);
        const auto rows =
            child(detail, QStringLiteral("remote-detail-latest"))->findChildren<SessionTile*>();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(child<VehicleAvatar>(rows[0], QStringLiteral("session-avatar"))->type(),
                 VehicleType::moto);
        // Without a plate the plate widget is not created, and the title falls back to the name of
        // the type, here the fallback type.
        QVERIFY(child(rows[0], QStringLiteral("session-plate")) == nullptr);
        QCOMPARE(child<QLabel>(rows[0], QStringLiteral("session-title"))->text(),
                 QStringLiteral("Moto"));
        QCOMPARE(child<VehicleAvatar>(rows[1], QStringLiteral("session-avatar"))->type(),
                 VehicleType::voiture);
        QVERIFY(child(rows[1], QStringLiteral("session-plate")) != nullptr);
    }

    void keyboardOpensTheDetail() {
        Remote r;
        r.configure();
        r.publishGare();
        r.show();
        r.settle();
        RemoteCard* card = r.screen->cards().at(0);
        // The card must be reachable with the Tab key; setting the focus by hand as below would
        // not reveal that it is not.
        QVERIFY(card->focusPolicy() & Qt::TabFocus);
        card->setFocus(Qt::TabFocusReason);
        QTest::keyClick(card, Qt::Key_Return);
        QTRY_VERIFY(qobject_cast<RemoteDetailScreen*>(r.window->navigator->top()));
    }

    void reportsOpenTheRemoteView() {
        Remote r;
        // The synchronisation is left unconfigured: the button must lead to the remote view all
        // the same, since that is where the settings are offered.
        const AppUser admin = r.app->installed();
        r.app->auth->login(admin, QStringLiteral("1234"));
        auto* reports = new ReportsScreen(*r.app->controller);
        // A window of its own with the reports as first page; the one in Remote is not created,
        // because show() is not called.
        testing::PageWindow window(reports);
        auto* open = child<QPushButton>(reports, QStringLiteral("open-remote"));
        QVERIFY(open != nullptr);
        QCOMPARE(open->text(), QStringLiteral("À distance"));
        QTest::mouseClick(open, Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<RemoteScreen*>(window.navigator->top()));
    }
};

// Supplies main() with an application object and runs the slots. The class is declared with
// Q_OBJECT in a source file, so the generated moc code has to be included after it.
QTEST_MAIN(TestRemoteScreen)
#include "test_remote_screen.moc"
