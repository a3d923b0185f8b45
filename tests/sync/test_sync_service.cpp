// The sync service against a local server that speaks the GitHub contents API: two
// installations publish, a third reads every parking back.

#include <QtTest>

#include "core/app_controller.h"
#include "core/auth.h"
#include "core/park_session_store.h"
#include "core/park_store.h"
#include "core/text_format.h"
#include "support/controller_services.h"
#include "support/github_server.h"
#include "support/task_failure.h"
#include "support/test_database.h"
#include "support/test_sync.h"
#include "sync/remote_figures.h"

using namespace tambelio;
using testing::at;
using testing::failureOf;
using testing::GitHubServer;
using testing::run;

namespace {

// Runs sync services against a local GitHub server and checks which files reach the repository,
// what the service says about itself, and what a reader adds up from those files. A test starts a
// Fixture, builds Installations on its server, calls configure() to store the settings, puts stays
// into the database with enter(), and pushes. run() waits for a task and gives its failure text,
// so an empty result means success. Service time is the installation's fixed clock, moved by hand
// with advance(), while scheduled pushes and server delays pass in real time. The server's request
// log is the main evidence, so tests clear it just before the step they measure.
const QString kRepo = QStringLiteral("owner/tambelio-data");
const QString kToken = QStringLiteral("github_pat_0123456789abcdefghij");

// One installation: its own data folder, device id and clock, publishing to `server`.
struct Installation {
    // The order of these members matters: sync is built on data's store and on the clock, and C++
    // destroys members in reverse, so the service goes before what it was built on.
    testing::TestDatabase data;
    testing::FixedClock clock;
    std::unique_ptr<SyncService> sync;
    Parking parking;

    // The device id is stored first because it names the folder this installation publishes to,
    // such as parkings/<id>/deva0001/. pushDelay is the real wait before a scheduled push; a test
    // that waits for one passes a short value, and the 20 s default keeps scheduled pushes out of
    // the others.
    Installation(const GitHubServer& server, const char* now, const QString& device,
                 std::chrono::milliseconds pushDelay = std::chrono::seconds(20))
        : clock(at(now)) {
        data.store->setMeta(QStringLiteral("device_id"), device);
        sync = testing::makeSyncService(*data.store, data.dir.path(), clock.clock(),
                                        server.baseUrl(), pushDelay);
        parking = data.store->createParking(QStringLiteral("Parking Central"),
                                            at("2025-01-01T08:00:00.000"));
        sync->load();
    }

    // saveConfig() asks the server before it stores anything, so this leaves requests in the log.
    // They write no file: writtenPaths() is unaffected, but a test that counts requests must clear
    // the log afterwards.
    void configure() { QVERIFY(!run(sync->saveConfig(SyncConfig{kRepo, kToken})).has_value()); }

    // Writes the stay straight to the database, without the controller, so no push is scheduled
    // and the test must ask for one. The entry time comes from `when`, not from the clock, which
    // lets a test put stays in other days or months. Without `where` the stay goes to the
    // installation's own parking.
    ParkingSession enter(const char* when, Money price, const Parking* where = nullptr) {
        ParkSessionStore store(*data.db, where ? *where : parking, data.store->deviceId(),
                               QStringLiteral("A"), QStringLiteral("Awa"));
        ParkingSession stay;
        stay.ticketNumber = store.nextTicketBase();
        stay.enteredAt = at(when);
        stay.price = price;
        // save() returns the id, copied into the stay so that the caller gets the row as stored.
        stay.id = store.save(stay);
        return stay;
    }

    QString device() { return data.store->deviceId(); }
};

// Declare it before the installations in a test: locals are destroyed in reverse, so the server
// outlives the services that talk to it.
struct Fixture {
    GitHubServer server{kRepo, kToken.toLatin1()};
    Fixture() {
        if (!server.start()) {
            // qFatal ends the whole program, since each test using this fixture would otherwise
            // fail later with a misleading network error.
            qFatal("the GitHub server does not listen");
        }
    }

    // Paths come in the order of the requests since the last clearRequests(), and a file written
    // twice is listed twice, so this shows both order and repetition. Requests that wrote nothing
    // add nothing.
    QStringList writtenPaths() const {
        QStringList paths;
        for (const auto& request : server.requests()) {
            paths << request.written;
        }
        return paths;
    }

    // An absent file gives JSON null, so reading a number or a text from it throws instead of
    // passing for a real value. Content that is not JSON makes parse() throw.
    nlohmann::json file(const QString& path) const {
        const std::optional<QByteArray> bytes = server.file(path);
        return bytes ? nlohmann::json::parse(bytes->toStdString()) : nlohmann::json();
    }
};

}  // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table of rows for the
// slot of the same name. Tests that need a server build their own, so no repository or database
// carries over from one to the next.
class TestSyncService : public QObject {
    Q_OBJECT

private slots:
    // Follows one installation through four situations in a row: first push, nothing changed, live
    // figures grown old, new stay. Each step relies on the clock and the stored hashes left by the
    // one before.
    void pushWritesEachFileThenOnlyWhatChanged() {
        Fixture f;
        Installation a(f.server, "2025-03-14T18:00:00.000", QStringLiteral("deva0001"));
        a.configure();
        QCOMPARE(a.sync->state(), SyncState::idle);
        a.enter("2025-03-14T08:00:00.000", 100);
        // On 14 March the previous month is no longer sent, so this stay appears in no file below:
        // no 2025-02.json is expected, and March holds one session.
        a.enter("2025-02-27T08:00:00.000", 300);

        QVERIFY(!run(a.sync->pushAll()).has_value());
        QCOMPARE(a.sync->state(), SyncState::ok);
        const QString base = QStringLiteral("parkings/") + a.parking.id;
        QCOMPARE(f.writtenPaths(),
                 QStringList({base + "/parking.json", base + "/deva0001/2025-03.json",
                              base + "/deva0001/etat.json"}));
        const auto month = f.file(base + "/deva0001/2025-03.json");
        QCOMPARE(month["sessions"].size(), std::size_t{1});
        QCOMPARE(month["sessions"][0]["a"].get<int>(), 100);
        // Only the stay of 14 March counts for today: 100, not 400.
        QCOMPARE(f.file(base + "/deva0001/etat.json")["today_total"].get<int>(), 100);
        QCOMPARE(a.sync->lastSync(), std::optional(at("2025-03-14T18:00:00.000")));
        QCOMPARE(a.data.store->meta(QStringLiteral("sync_last")),
                 std::optional<QString>(QStringLiteral("2025-03-14T18:00:00.000")));
        // The token travels in the Authorization header only.
        for (const QString& path : f.server.paths()) {
            QVERIFY(!f.server.file(path)->contains(kToken.toUtf8()));
        }
        // The token is kept in the local database too, but the stored value must not contain it as
        // typed.
        QVERIFY(!a.data.store->meta(QStringLiteral("sync_token"))->contains(kToken));

        // Nothing changed: nothing written, not even the live figures' time...
        f.server.clearRequests();
        a.clock.advance(std::chrono::minutes(10));
        QVERIFY(!run(a.sync->pushAll()).has_value());
        QCOMPARE(f.writtenPaths(), QStringList());
        QCOMPARE(a.sync->state(), SyncState::ok);
        // A push that finds nothing to write still counts as a sync, so lastSync moves to 18:10
        // although no file changed.
        QCOMPARE(a.sync->lastSync(), std::optional(at("2025-03-14T18:10:00.000")));
        // ...until they are 25 minutes old: written again, so that the remote view, which calls
        // a device stale after 40 minutes, still sees this one alive between two 10-minute timers.
        a.clock.advance(std::chrono::minutes(14));
        // It is 18:24 here and etat.json dates from 18:00: at 24 minutes it is still left alone.
        QVERIFY(!run(a.sync->pushAll()).has_value());
        QCOMPARE(f.writtenPaths(), QStringList());
        a.clock.advance(std::chrono::minutes(1));
        QVERIFY(!run(a.sync->pushAll()).has_value());
        // At 18:25 the age reaches 25 minutes and the file goes, alone: the description and the
        // month have not changed. The log was last cleared before 18:10, so the list also proves
        // that the two earlier pushes wrote nothing.
        QCOMPARE(f.writtenPaths(), QStringList({base + "/deva0001/etat.json"}));
        QCOMPARE(f.file(base + "/deva0001/etat.json")["synced_at"].get<std::string>(),
                 std::string("2025-03-14T18:25:00.000"));

        // A new stay: its month file follows.
        f.server.clearRequests();
        a.enter("2025-03-14T18:05:00.000", 200);
        QVERIFY(!run(a.sync->pushAll()).has_value());
        // etat.json was written at this same clock time, 18:25, yet goes again because its figures
        // changed; the age rule only matters when they did not. parking.json stays out.
        QCOMPARE(f.writtenPaths(),
                 QStringList({base + "/deva0001/2025-03.json", base + "/deva0001/etat.json"}));
    }

    // The previous month is still sent during the first three days of a month, so that late
    // changes to it get through. The rows sit on both sides of midnight between the 3rd and the
    // 4th, and the January one checks that the month before falls in the previous year.
    void monthsSentByDayOfMonth_data() {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QStringList>("months");
        QTest::newRow("the 3rd") << "2025-03-03T23:59:59.000" << QStringList{"2025-03", "2025-02"};
        QTest::newRow("the 4th") << "2025-03-04T00:00:00.000" << QStringList{"2025-03"};
        QTest::newRow("2 January")
            << "2025-01-02T10:00:00.000" << QStringList{"2025-01", "2024-12"};
    }

    void monthsSentByDayOfMonth() {
        QFETCH(QString, now);
        QFETCH(QStringList, months);
        Fixture f;
        // The temporary byte array lives until the end of this statement, which is long enough:
        // the constructor turns the text into a time and does not keep the pointer.
        Installation a(f.server, now.toLatin1().constData(), QStringLiteral("deva0001"));
        a.configure();
        QVERIFY(!run(a.sync->pushAll()).has_value());
        QStringList sent;
        for (const QString& path : f.writtenPaths()) {
            // Month files are the ones whose name starts with the 2 of the year, which leaves out
            // parking.json and etat.json. Dropping the 5 characters of ".json" turns 2025-03.json
            // into 2025-03.
            if (path.endsWith(u".json") && path.section(u'/', -1).startsWith(u'2')) {
                sent << path.section(u'/', -1).chopped(5);
            }
        }
        // The order is checked too: the current month goes before the previous one.
        QCOMPARE(sent, months);
        // An empty month is a file with an empty list.
        const auto file = f.file(
            QStringLiteral("parkings/%1/deva0001/%2.json").arg(a.parking.id, months.first()));
        QVERIFY(file["sessions"].is_array() && file["sessions"].empty());
    }

    // Two kinds of failure with different messages: no answer at all reads as being offline, while
    // an answer with an error status is reported with its number. The enum travels as an int and
    // is cast back in the test.
    void failedPushIsRecordedAndTheNextRecovers_data() {
        QTest::addColumn<int>("outage");
        QTest::addColumn<QString>("message");
        QTest::newRow("connection closed")
            << int(GitHubServer::Outage::closeConnection) << SyncService::offlineMessage();
        QTest::newRow("server error 500")
            << int(GitHubServer::Outage::serverError) << QStringLiteral("GitHub a répondu 500.");
    }

    void failedPushIsRecordedAndTheNextRecovers() {
        QFETCH(int, outage);
        QFETCH(QString, message);
        Fixture f;
        Installation a(f.server, "2025-03-14T18:00:00.000", QStringLiteral("deva0001"));
        a.configure();
        QVERIFY(!run(a.sync->pushAll()).has_value());
        const auto firstSync = a.sync->lastSync();

        f.server.setOutage(GitHubServer::Outage(outage));
        // Entered during the outage. The failed push must not mark this stay as sent, or the next
        // one would find nothing to do.
        a.enter("2025-03-14T18:01:00.000", 100);
        a.clock.advance(std::chrono::minutes(5));
        QCOMPARE(run(a.sync->pushAll()), std::optional(message));
        QCOMPARE(a.sync->state(), SyncState::error);
        QCOMPARE(a.sync->lastError(), std::optional(message));
        // lastSync keeps the time of the last success, 18:00, although the failed attempt was made
        // at 18:05.
        QCOMPARE(a.sync->lastSync(), firstSync);

        f.server.setOutage(GitHubServer::Outage::none);
        f.server.clearRequests();
        QVERIFY(!run(a.sync->pushAll()).has_value());
        QCOMPARE(a.sync->state(), SyncState::ok);
        QVERIFY(!a.sync->lastError());
        QVERIFY(f.writtenPaths().contains(
            QStringLiteral("parkings/%1/deva0001/2025-03.json").arg(a.parking.id)));
        // The first push had already published this month with an empty list, so one session here
        // proves that the stay entered during the outage arrived with the recovery, without any
        // further change.
        QCOMPARE(
            f.file(
                 QStringLiteral("parkings/%1/deva0001/2025-03.json").arg(a.parking.id))["sessions"]
                .size(),
            std::size_t{1});
    }

    void staleVersionIsSettledByOneRetry() {
        Fixture f;
        Installation a(f.server, "2025-03-14T18:00:00.000", QStringLiteral("deva0001"));
        a.configure();
        QVERIFY(!run(a.sync->pushAll()).has_value());
        // Another device rewrote the parking's description meanwhile.
        const QString path = QStringLiteral("parkings/%1/parking.json").arg(a.parking.id);
        f.server.setFile(path, "{\"id\": \"other\"}");
        // The local change is needed: with an unchanged description the push would have no reason
        // to write parking.json and would never meet the other version.
        a.parking = a.parking.copyWith(QStringLiteral("Parking Nord"), a.parking.prices,
                                       a.parking.helmetPrice, a.parking.allowEmptyPlate,
                                       a.parking.vehicles);
        a.data.store->saveParking(a.parking);
        QVERIFY(!run(a.sync->pushAll()).has_value());
        // The local description wins over the one written meanwhile, and the caller sees a single
        // successful push.
        QCOMPARE(f.file(path)["name"].get<std::string>(), std::string("Parking Nord"));
    }

    // A refused configuration must leave no trace: after each refusal config() is still empty, and
    // the state stays off after the first.
    void configurationIsCheckedBeforeItIsStored() {
        Fixture f;
        Installation a(f.server, "2025-03-14T18:00:00.000", QStringLiteral("deva0001"));
        QCOMPARE(a.sync->state(), SyncState::off);
        f.server.setPushPermission(false);
        QCOMPARE(
            run(a.sync->saveConfig(SyncConfig{kRepo, kToken})),
            std::optional(QStringLiteral("Le jeton peut lire mais pas écrire\u00A0: activez «\u00A0"
                                         "Contents\u00A0: Read and write\u00A0».")));
        QVERIFY(!a.sync->config());
        QCOMPARE(a.sync->state(), SyncState::off);
        // Write permission is still switched off here, yet the message is about the token: a
        // refused token is reported ahead of missing rights.
        QCOMPARE(run(a.sync->saveConfig(SyncConfig{kRepo, QStringLiteral("x").repeated(25)})),
                 std::optional(QStringLiteral("Jeton GitHub refusé (expiré ou incorrect).")));
        QVERIFY(!a.sync->config());

        f.server.setPushPermission(true);
        a.configure();
        QCOMPARE(a.sync->config()->repo, kRepo);
        QCOMPARE(a.sync->state(), SyncState::idle);
        QVERIFY(!run(a.sync->pushAll()).has_value());

        // Switched off: the keys go, the last push and the caches stay, and nothing is pushed.
        QVERIFY(!run(a.sync->saveConfig(std::nullopt)).has_value());
        QCOMPARE(a.sync->state(), SyncState::off);
        QVERIFY(!a.data.store->meta(QStringLiteral("sync_repo")));
        QVERIFY(!a.data.store->meta(QStringLiteral("sync_token")));
        QVERIFY(a.data.store->meta(QStringLiteral("sync_last")));
        QVERIFY(a.data.store->meta(QStringLiteral("sync_hash:parkings/") + a.parking.id +
                                   QStringLiteral("/parking.json")));
        f.server.clearRequests();
        // While the sync is off, pushAll() succeeds and does nothing, so callers need not check
        // the state first.
        QVERIFY(!run(a.sync->pushAll()).has_value());
        QCOMPARE(a.sync->state(), SyncState::off);
        QVERIFY(f.server.requests().isEmpty());
    }

    void pushesAskedForDuringAPushMakeOneMore() {
        Fixture f;
        Installation a(f.server, "2025-03-14T18:00:00.000", QStringLiteral("deva0001"));
        a.configure();
        // The delay keeps the first push running while the second and third are asked for; without
        // it they might not overlap.
        f.server.setDelay(std::chrono::milliseconds(20));
        f.server.clearRequests();
        std::optional<QString> first, second, third;
        // An empty failure means both "succeeded" and "not finished yet", hence the separate
        // flags.
        bool done1 = false, done2 = false, done3 = false;
        auto start = [](SyncService& sync, std::optional<QString>& failure,
                        bool& done) -> QCoro::Task<void> {
            failure = co_await failureOf(sync.pushAll());
            done = true;
        };
        // The spy must exist before the first start(): a QCoro task begins running as soon as it
        // is called, not when it is awaited.
        QSignalSpy ended(a.sync.get(), &SyncService::pushEnded);
        auto t1 = start(*a.sync, first, done1);
        auto t2 = start(*a.sync, second, done2);
        auto t3 = start(*a.sync, third, done3);
        QTRY_VERIFY_WITH_TIMEOUT(done1 && done2 && done3, 10000);
        // The second and third callers share the follow-up push, and both get its result.
        QVERIFY(!first && !second && !third);
        // The running push and a single follow-up.
        QCOMPARE(ended.count(), 2);
    }

    // The controller asks for a push after each change of stays, while the sync is on.
    void controllerChangeLeadsToOnePush() {
        Fixture f;
        Installation a(f.server, "2025-03-14T18:00:00.000", QStringLiteral("deva0001"),
                       std::chrono::milliseconds(100));
        // The controller takes these services by reference, so they are declared before it and
        // outlive it.
        testing::ControllerServices side(a.data.dir.path(), a.clock.clock());
        AuthService auth(*a.data.store, a.clock.clock());
        AppController controller(auth, side.ocr, side.photos, side.printer, *a.data.store, *a.sync,
                                 a.clock.clock());
        controller.load();
        controller.changed();
        // Three times the 100 ms push delay: long enough for a scheduled push to show itself if
        // the controller had asked for one while the sync is off.
        QTest::qWait(300);
        QVERIFY(f.server.requests().isEmpty());

        a.configure();
        f.server.clearRequests();
        // enter() goes around the controller, so the test reports the change itself with changed()
        // below.
        a.enter("2025-03-14T17:00:00.000", 100);
        controller.changed();
        controller.changed();
        QTRY_COMPARE(a.sync->state(), SyncState::ok);
        // The first push is over by now; this leaves time for a second one to start, should the
        // two changes have been scheduled separately.
        QTest::qWait(300);
        // Two changes within the delay: one push.
        QCOMPARE(f.writtenPaths().count(
                     QStringLiteral("parkings/%1/deva0001/etat.json").arg(a.parking.id)),
                 1);
    }

    // Caches describe one repository: another one, or one that lost the files, gets them all.
    void everyFileReachesANewOrEmptiedRepository() {
        Fixture f;
        Installation a(f.server, "2025-03-14T18:00:00.000", QStringLiteral("deva0001"));
        a.configure();
        QVERIFY(!run(a.sync->pushAll()).has_value());
        const QString base = QStringLiteral("parkings/") + a.parking.id;
        const QStringList all{base + "/parking.json", base + "/deva0001/2025-03.json",
                              base + "/deva0001/etat.json"};

        GitHubServer other{QStringLiteral("owner/autre-depot"), kToken.toLatin1()};
        QVERIFY(other.start());
        // The new service uses the same store, so the hashes recorded for the first repository are
        // still there. Unless they are dropped for another repository, the push would take every
        // file for unchanged and send nothing.
        a.sync = testing::makeSyncService(*a.data.store, a.data.dir.path(), a.clock.clock(),
                                          other.baseUrl());
        a.sync->load();
        QVERIFY(!run(a.sync->saveConfig(SyncConfig{QStringLiteral("owner/autre-depot"), kToken}))
                     .has_value());
        QVERIFY(!run(a.sync->pushAll()).has_value());
        QStringList written = other.paths();
        // The server lists its paths in its own order, so both lists are sorted: what matters here
        // is which files arrived, not when.
        written.sort();
        QStringList expected = all;
        expected.sort();
        QCOMPARE(written, expected);

        // Every file deleted behind this installation's back: the next write finds out, and
        // everything goes again.
        for (const QString& path : all) {
            other.removeFile(path);
        }
        // The stay alone would only touch the month file and etat.json. Finding parking.json back
        // as well shows that the push noticed the loss and sent everything.
        a.enter("2025-03-14T18:05:00.000", 100);
        QVERIFY(!run(a.sync->pushAll()).has_value());
        for (const QString& path : all) {
            QVERIFY2(other.file(path).has_value(), qPrintable(path));
        }
    }

    // Switched off while a push runs: nothing more is written and the state stays off.
    void switchingOffStopsTheRunningPush() {
        Fixture f;
        Installation a(f.server, "2025-03-14T18:00:00.000", QStringLiteral("deva0001"));
        // With a second parking the full push has 2 × 3 = 6 files, enough for it to be stopped
        // partway.
        a.data.store->createParking(QStringLiteral("Marché"), at("2025-01-02T08:00:00.000"));
        a.configure();
        f.server.clearRequests();
        f.server.setDelay(std::chrono::milliseconds(50));
        bool ended = false;
        std::optional<QString> failure;
        // The state goes in as parameters: a coroutine lambda's captures die with the lambda.
        auto start = [](SyncService& sync, std::optional<QString>& failure,
                        bool& ended) -> QCoro::Task<void> {
            failure = co_await failureOf(sync.pushAll());
            ended = true;
        };
        auto push = start(*a.sync, failure, ended);
        // Waits until the server has recorded a first write, so that the switch really comes in
        // the middle of the push.
        QTRY_VERIFY(!f.writtenPaths().isEmpty());
        QVERIFY(!run(a.sync->saveConfig(std::nullopt)).has_value());
        const qsizetype written = f.writtenPaths().size();
        QTRY_VERIFY(ended);
        // A push stopped by switching off is no failure, and it does not count as a sync either:
        // lastSync stays empty.
        QVERIFY(!failure);
        QCOMPARE(a.sync->state(), SyncState::off);
        QVERIFY(!a.sync->lastSync());
        // The write on its way when the switch came is the last one.
        QVERIFY(f.writtenPaths().size() <= written + 1);
        // Fewer than the six files of a full push: it stopped short and did not merely finish
        // before the switch.
        QVERIFY(f.writtenPaths().size() < 6);
    }

    // GitHub's rate limit: said with its time, waited out without a request, then the push goes.
    void aRateLimitIsWaitedOut() {
        Fixture f;
        Installation a(f.server, "2025-03-14T18:00:00.000", QStringLiteral("deva0001"));
        a.configure();
        f.server.clearRequests();
        f.server.refuseForRateLimit(429, {{"Retry-After", "600"}}, QStringLiteral("Slow down"));
        // 600 seconds after the clock's 18:00 is 18:10. The message gives the time of the next
        // try, not the length of the wait.
        const QString message =
            QStringLiteral("GitHub limite les envois\u00A0: nouvel essai à 18:10");
        QCOMPARE(run(a.sync->pushAll()), std::optional(message));
        QCOMPARE(a.sync->state(), SyncState::error);
        QCOMPARE(a.sync->lastError(), std::optional(message));
        QCOMPARE(f.server.requests().size(), 1);

        a.clock.advance(std::chrono::minutes(9));
        QCOMPARE(run(a.sync->pushAll()), std::optional(message));
        // At 18:09 the service answers from memory: same message, same announced time, and the
        // count of requests is still the one from the refusal.
        QCOMPARE(f.server.requests().size(), 1);

        // Exactly 18:10: the announced minute itself is allowed, not just the time after it.
        a.clock.advance(std::chrono::minutes(1));
        QVERIFY(!run(a.sync->pushAll()).has_value());
        QCOMPARE(a.sync->state(), SyncState::ok);
        QVERIFY(!a.sync->lastError());
        QVERIFY(f.writtenPaths().contains(
            QStringLiteral("parkings/%1/deva0001/etat.json").arg(a.parking.id)));
    }

    void scheduledPushWaitsForItsDelay() {
        Fixture f;
        Installation a(f.server, "2025-03-14T18:00:00.000", QStringLiteral("deva0001"));
        a.sync->schedule();  // off: nothing
        a.configure();
        f.server.clearRequests();
        a.sync->schedule();
        a.sync->schedule();
        // 200 ms of real time against the default delay of 20 s: neither of the two calls may push
        // at once.
        QTest::qWait(200);
        QVERIFY(f.server.requests().isEmpty());
    }

    // Two devices share a parking, one of them has a second parking, and a third installation with
    // nothing published reads it all back. The expected sums can only come out right if month
    // files and live figures of both devices are combined.
    void remoteViewAddsUpEveryDevice() {
        Fixture f;
        Installation a(f.server, "2025-03-14T18:00:00.000", QStringLiteral("deva0001"));
        Installation b(f.server, "2025-03-14T18:30:00.000", QStringLiteral("devb0002"));
        // b holds the same parking as a, and one of its own.
        b.data.db->exec("UPDATE parkings SET id = '" + a.parking.id.toStdString() +
                        "' WHERE id = '" + b.parking.id.toStdString() + "'");
        // The row now has a's id, so the copy in memory must follow before any enter(), which
        // attaches stays through this member. createParking() gave b an id of its own, hence the
        // direct SQL.
        b.parking.id = a.parking.id;
        const Parking own =
            b.data.store->createParking(QStringLiteral("Marché"), at("2025-01-02T08:00:00.000"));
        a.configure();
        b.configure();
        a.enter("2025-03-14T08:00:00.000", 100);
        a.enter("2025-03-02T08:00:00.000", 300);
        a.enter("2025-02-20T08:00:00.000", 5000);
        b.enter("2025-03-14T09:00:00.000", 200);
        b.enter("2025-03-10T09:00:00.000", 50, &own);
        QVERIFY(!run(a.sync->pushAll()).has_value());
        QVERIFY(!run(b.sync->pushAll()).has_value());

        Installation reader(f.server, "2025-03-14T19:00:00.000", QStringLiteral("devc0003"));
        reader.configure();
        std::optional<std::vector<RemoteParking>> read;
        // run() only tells whether the task failed, so this wrapper puts the result in `read`. The
        // lambda has a name because its captures must live until the coroutine has finished.
        auto fetch = [&]() -> QCoro::Task<void> { read = co_await reader.sync->fetchRemote(); };
        QVERIFY(!run(fetch()).has_value());
        QCOMPARE(read->size(), std::size_t{2});
        // The order of the parkings is not relied on: the shared one is picked by its name.
        const RemoteParking& shared =
            read->at(0).name == u"Parking Central" ? read->at(0) : read->at(1);
        QCOMPARE(shared.devices, 2);
        // Inside: three stays from a and one from b, the February one included as it has not left.
        // Today: 2 entries, 100 + 200 = 300. This month: 100 + 300 + 200 = 600, without February's
        // 5000.
        QCOMPARE(shared.stats, (ParkingStats{4, 2, 300, 600}));
        // Of the two devices' times, 18:00 and 18:30, the later one is shown.
        QCOMPARE(shared.lastSync, std::optional(at("2025-03-14T18:30:00.000")));
        // Only March stays are listed, since neither device sent February's file on the 14th; the
        // newest comes first.
        QCOMPARE(shared.sessions.size(), std::size_t{3});
        QCOMPARE(shared.sessions.front().enteredAt, at("2025-03-14T09:00:00.000"));
        // One point per day from 1 to 14 March, days without entries included, so index 1 is 2
        // March with its single stay of 300.
        QCOMPARE(shared.daily.size(), std::size_t{14});
        QCOMPARE(shared.daily[1], (RevenuePoint{at("2025-03-02T00:00:00.000"), 1, 300}));
    }

    // The rows go wrong at different depths: the text, the outer value, the list, a missing field,
    // a field that cannot be read, a field of the wrong type. Each must cost that one file and not
    // the whole reading.
    void remoteFileOfTheWrongShapeIsLeftOut_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("{oops");
        QTest::newRow("not an object") << QByteArray("[1, 2]");
        QTest::newRow("sessions not a list") << QByteArray("{\"sessions\": 3}");
        QTest::newRow("row without entry time") << QByteArray("{\"sessions\": [{\"t\": \"X-1\"}]}");
        QTest::newRow("unreadable entry time")
            << QByteArray("{\"sessions\": [{\"t\": \"X-1\", \"in\": \"hier\"}]}");
        QTest::newRow("amount as text") << QByteArray(
            "{\"sessions\": [{\"t\": \"X-1\", \"in\": \"2025-03-14T08:00:00.000\", "
            "\"a\": \"cent\"}]}");
    }

    void remoteFileOfTheWrongShapeIsLeftOut() {
        QFETCH(QByteArray, content);
        Fixture f;
        Installation a(f.server, "2025-03-14T18:00:00.000", QStringLiteral("deva0001"));
        a.configure();
        a.enter("2025-03-14T08:00:00.000", 100);
        QVERIFY(!run(a.sync->pushAll()).has_value());
        // A second device whose month file is broken, and a folder name that is not one.
        f.server.setFile(QStringLiteral("parkings/%1/devx0009/2025-03.json").arg(a.parking.id),
                         content);
        f.server.setFile(QStringLiteral("parkings/%1/devx0009/etat.json").arg(a.parking.id),
                         "{\"inside\": 4}");
        // Folder names are outside input: one that would not stay one URL segment is skipped.
        f.server.setFile(QStringLiteral("parkings/bad\\name/parking.json"), "{\"name\": \"X\"}");
        std::optional<std::vector<RemoteParking>> read;
        auto fetch = [&]() -> QCoro::Task<void> { read = co_await a.sync->fetchRemote(); };
        QVERIFY(!run(fetch()).has_value());
        QCOMPARE(read->size(), std::size_t{1});
        QCOMPARE(read->front().devices, 2);
        // The second device's etat.json is fine, so its 4 inside are added to a's 1, and it counts
        // as a device. Its broken month file adds nothing: today and the month stay at a's 100.
        QCOMPARE(read->front().stats, (ParkingStats{5, 1, 100, 100}));
        // What was left out is said, not hidden in smaller totals.
        QCOMPARE(read->front().unreadableFiles, 1);
    }

    // Counts from other installations are outside input: their sum stops at the limit.
    void hostileInsideCountsSaturate() {
        Fixture f;
        Installation a(f.server, "2025-03-14T18:00:00.000", QStringLiteral("deva0001"));
        a.configure();
        QVERIFY(!run(a.sync->pushAll()).has_value());
        for (const char* device : {"devx0001", "devx0002"}) {
            f.server.setFile(
                QStringLiteral("parkings/%1/%2/etat.json").arg(a.parking.id, QLatin1String(device)),
                "{\"inside\": 9223372036854775807}");
        }
        std::optional<std::vector<RemoteParking>> read;
        auto fetch = [&]() -> QCoro::Task<void> { read = co_await a.sync->fetchRemote(); };
        QVERIFY(!run(fetch()).has_value());
        QCOMPARE(read->front().stats.inside, std::numeric_limits<std::int64_t>::max());
    }

    // The listing tells which files changed: a refresh fetches those alone.
    void aRefreshFetchesOnlyWhatChanged() {
        Fixture f;
        Installation a(f.server, "2025-03-14T18:00:00.000", QStringLiteral("deva0001"));
        a.data.store->createParking(QStringLiteral("Marché"), at("2025-01-02T08:00:00.000"));
        a.configure();
        a.enter("2025-03-14T08:00:00.000", 100);
        QVERIFY(!run(a.sync->pushAll()).has_value());
        std::optional<std::vector<RemoteParking>> read;
        auto fetch = [&]() -> QCoro::Task<void> { read = co_await a.sync->fetchRemote(); };
        f.server.clearRequests();
        QVERIFY(!run(fetch()).has_value());
        // The listing, then the two parkings' six files in one request.
        QCOMPARE(f.server.requests().size(), 2);
        // Each file asked for appears as one object(oid: in the query, so counting them gives the
        // number of files fetched: 2 × 3 = 6.
        QCOMPARE(f.server.requests().back().body.count("object(oid:"), 6);

        a.enter("2025-03-14T09:00:00.000", 200);
        a.clock.advance(std::chrono::minutes(1));
        QVERIFY(!run(a.sync->pushAll()).has_value());
        f.server.clearRequests();
        QVERIFY(!run(fetch()).has_value());
        // The month file and etat.json of the parking that changed.
        QCOMPARE(f.server.requests().size(), 2);
        QCOMPARE(f.server.requests().back().body.count("object(oid:"), 2);
        // The description was not fetched this time, so finding the parking by name shows that its
        // earlier copy is still in use.
        const RemoteParking& central =
            read->at(0).name == u"Parking Central" ? read->at(0) : read->at(1);
        QCOMPARE(central.stats.todayTotal, Money{300});

        f.server.clearRequests();
        QVERIFY(!run(fetch()).has_value());
        // Only the listing: with no file changed there is no second request, and the figures come
        // from what was read before.
        QCOMPARE(f.server.requests().size(), 1);
    }

    // Units are cut, never rounded: 23 h 59 reads as 23 h, and 3 days and 5 seconds as 3 days. A
    // time in the future, as when another device's clock runs ahead, reads as just now instead of
    // a negative age.
    void agoReadsWholeUnits_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("in the future") << qint64(-60) << "à l'instant";
        QTest::newRow("59 s") << qint64(59) << "à l'instant";
        QTest::newRow("1 min") << qint64(60) << "il y a 1 min";
        QTest::newRow("59 min") << qint64(59 * 60) << "il y a 59 min";
        QTest::newRow("60 min") << qint64(60 * 60) << "il y a 1 h";
        QTest::newRow("23 h 59") << qint64(23 * 3600 + 59 * 60) << "il y a 23 h";
        QTest::newRow("24 h") << qint64(24 * 3600) << "il y a 1 j";
        QTest::newRow("3 days") << qint64(3 * 24 * 3600 + 5) << "il y a 3 j";
    }

    void agoReadsWholeUnits() {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        const LocalDateTime now = at("2025-03-14T18:00:00.000");
        QCOMPARE(ago(now - std::chrono::seconds(seconds), now), text);
        QCOMPARE(ago(std::nullopt, now), QStringLiteral("jamais synchronisé"));
        // Exactly 40 minutes is still fresh, 41 is stale, and a device that never synced counts as
        // stale. These checks do not depend on the row and simply repeat with each.
        QVERIFY(!isStale(now - std::chrono::minutes(40), now));
        QVERIFY(isStale(now - std::chrono::minutes(41), now));
        QVERIFY(isStale(std::nullopt, now));
    }

    // The range crosses 29 February 2024, so a walk that assumed 28 days would lose a point. One
    // stay falls in the last second of a day and one in the first of another, to pin down which
    // day each belongs to.
    void dailyRevenueWalksTheCalendar() {
        std::vector<ParkingSession> stays(3);
        stays[0].enteredAt = at("2024-02-28T23:59:59.000");
        stays[0].price = 100;
        stays[1].enteredAt = at("2024-03-01T00:00:00.000");
        stays[1].price = 50;
        stays[2].enteredAt = at("2024-03-02T10:00:00.000");
        stays[2].price = 999;  // after now's day
        // The range starts on the day of the first time and ends with the whole day of the second,
        // so 27 February to 1 March makes four points. Days without entries get a point with
        // zeros.
        const auto points =
            dailyRevenue(stays, at("2024-02-27T00:00:00.000"), at("2024-03-01T12:00:00.000"));
        const std::vector<RevenuePoint> expected{{at("2024-02-27T00:00:00.000"), 0, 0},
                                                 {at("2024-02-28T00:00:00.000"), 1, 100},
                                                 {at("2024-02-29T00:00:00.000"), 0, 0},
                                                 {at("2024-03-01T00:00:00.000"), 1, 50}};
        QCOMPARE(points, expected);
        // The 7 inside is passed in and comes back as it is. summarize() sets no upper end, unlike
        // dailyRevenue(): the stay of 2 March counts for today and for the month, giving 2 entries
        // and 50 + 999 = 1049. February's 100 is in neither.
        QCOMPARE(summarize(stays, at("2024-03-01T12:00:00.000"), 7),
                 (ParkingStats{7, 2, 1049, 1049}));
    }
};

// Gives the tests an event loop without a graphical interface; sockets, timers and coroutines need
// that loop to make progress.
QTEST_GUILESS_MAIN(TestSyncService)
#include "test_sync_service.moc"
