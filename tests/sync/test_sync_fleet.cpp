// Several installations sharing one repository: one commit per push, devices that commit at the
// same moment, the commit budget they keep together, and the fleet over two hours of clock.

#include <QtTest>

#include "core/park_session_store.h"
#include "core/park_store.h"
#include "support/fleet_simulation.h"
#include "support/github_server.h"
#include "support/task_failure.h"
#include "support/test_database.h"
#include "support/test_sync.h"

using namespace tambelio;
using namespace std::chrono_literals;
using testing::at;
using testing::failureOf;
using testing::GitHubServer;
using testing::run;

namespace {

const QString kRepo = QStringLiteral("owner/tambelio-data");
const QString kToken = QStringLiteral("github_pat_0123456789abcdefghij");

// One installation with `parkings` parkings, publishing to `server`.
struct Installation {
    testing::TestDatabase data;
    testing::FixedClock clock{at("2025-03-14T18:00:00.000")};
    std::unique_ptr<SyncService> sync;
    std::vector<Parking> parkings;

    Installation(const GitHubServer& server, const QString& device, int parkingCount = 1) {
        data.store->setMeta(QStringLiteral("device_id"), device);
        for (int i = 0; i < parkingCount; ++i) {
            parkings.push_back(data.store->createParking(QStringLiteral("Parking %1").arg(i + 1),
                                                         at("2025-01-01T08:00:00.000")));
        }
        sync =
            testing::makeSyncService(*data.store, data.dir.path(), clock.clock(), server.baseUrl());
        sync->load();
        QVERIFY(!run(sync->saveConfig(SyncConfig{kRepo, kToken})).has_value());
    }

    void enter(const Parking& parking, Money price) {
        ParkSessionStore store(*data.db, parking, data.store->deviceId(), QStringLiteral("A"),
                               QStringLiteral("Awa"));
        ParkingSession stay;
        stay.ticketNumber = store.nextTicketBase();
        stay.enteredAt = *clock.now;
        stay.price = price;
        store.save(stay);
    }
};

// A repository that has a commit already, as GitHub's are once anything was published.
void seed(GitHubServer& server) {
    server.setFile(QStringLiteral("README.md"), "TAMBELIO");
}

}  // namespace

class TestSyncFleet : public QObject {
    Q_OBJECT

private slots:
    // Whatever changed, a push is one listing and one commit.
    void aPushIsOneCommitInTwoRequests() {
        GitHubServer server(kRepo, kToken.toLatin1());
        QVERIFY(server.start());
        seed(server);
        Installation a(server, QStringLiteral("deva0001"), 8);
        QVERIFY(!run(a.sync->pushAll()).has_value());
        QCOMPARE(server.commitTimes().size(), 1);
        QCOMPARE(server.paths().size(), 1 + 8 * 3);

        server.clearRequests();
        for (const Parking& parking : a.parkings) {
            a.enter(parking, 100);
        }
        a.clock.advance(1min);
        QVERIFY(!run(a.sync->pushAll()).has_value());
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(server.commitTimes().size(), 2);
        // Every month file and every etat.json in it; the descriptions did not change.
        QCOMPARE(server.requests().back().written.size(), 8 * 2);

        // Nothing new: no request at all.
        server.clearRequests();
        QVERIFY(!run(a.sync->pushAll()).has_value());
        QVERIFY(server.requests().isEmpty());
    }

    // Three devices pushing at once: each commit is built on the head it read, two find it
    // moved, read again and land too.
    void threeInstallationsCommittingAtOnceAllLand() {
        GitHubServer server(kRepo, kToken.toLatin1());
        QVERIFY(server.start());
        seed(server);
        server.setDelay(30ms);
        std::vector<std::unique_ptr<Installation>> devices;
        for (const char* name : {"deva0001", "devb0002", "devc0003"}) {
            devices.push_back(std::make_unique<Installation>(server, QString::fromLatin1(name)));
            devices.back()->enter(devices.back()->parkings.front(), 200);
        }
        std::vector<std::optional<std::optional<QString>>> results(devices.size());
        for (std::size_t i = 0; i < devices.size(); ++i) {
            auto task = failureOf(devices[i]->sync->pushAll());
            std::move(task).then(
                [&results, i](std::optional<QString> failure) { results[i] = failure; });
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(results.begin(), results.end(),
                                             [](const auto& r) { return r.has_value(); }),
                                 20000);
        for (const auto& result : results) {
            QVERIFY2(!result->has_value(), qPrintable(result->value_or(QString())));
        }
        int stale = 0;
        for (const auto& request : server.requests()) {
            stale += request.body.contains("createCommitOnBranch") && request.written.isEmpty();
        }
        QVERIFY2(stale >= 1, "the pushes did not meet");
        QCOMPARE(server.commitTimes().size(), 3);
        for (const auto& device : devices) {
            const QString folder =
                QStringLiteral("parkings/%1/%2/")
                    .arg(device->parkings.front().id, device->data.store->deviceId());
            QVERIFY(server.file(folder + QStringLiteral("etat.json")));
            QVERIFY(server.file(folder + QStringLiteral("2025-03.json")));
        }
    }

    // A device alone publishes a change 20 s later; beside others it spaces its commits so
    // that together they keep to the budget.
    void commitsAreSpacedForTheFleet() {
        GitHubServer server(kRepo, kToken.toLatin1());
        QVERIFY(server.start());
        seed(server);
        Installation a(server, QStringLiteral("deva0001"));
        QCOMPARE(a.sync->commitSpacing(), 24s);
        a.enter(a.parkings.front(), 100);
        a.sync->schedule();
        QCOMPARE(*a.sync->nextPushAt() - *a.clock.now, 20s);
        a.clock.advance(20s);
        QVERIFY(!run(a.sync->pushIfDue()).has_value());
        QCOMPARE(server.commitTimes().size(), 1);
        QVERIFY(!a.sync->nextPushAt());

        // Two more devices appear in the repository: three share the budget.
        for (const char* device : {"devb0002", "devc0003"}) {
            server.setFile(QStringLiteral("parkings/autre/%1/etat.json").arg(QLatin1String(device)),
                           "{}");
        }
        a.clock.advance(5s);
        a.enter(a.parkings.front(), 100);
        QVERIFY(!run(a.sync->pushAll()).has_value());
        QCOMPARE(a.sync->commitSpacing(), 72s);
        a.enter(a.parkings.front(), 100);
        a.sync->schedule();
        QCOMPARE(*a.sync->nextPushAt() - *a.clock.now, 72s);
        // Asked again meanwhile: the push on its way takes the change along.
        a.clock.advance(30s);
        a.sync->schedule();
        QCOMPARE(*a.sync->nextPushAt() - *a.clock.now, 42s);
    }

    // Past GitHub's budget the commit is refused with the wait: nothing goes before it, the
    // state says when, and the push then happens by itself.
    void aSpentBudgetIsWaitedOutAndSaid() {
        GitHubServer server(kRepo, kToken.toLatin1());
        QVERIFY(server.start());
        seed(server);
        Installation a(server, QStringLiteral("deva0001"));
        server.setClock([now = a.clock.now] { return now->toQDateTime().toUTC(); });
        server.setCreationLimit(1, 0);
        QVERIFY(!run(a.sync->pushAll()).has_value());
        a.enter(a.parkings.front(), 100);
        a.clock.advance(10min);
        const std::optional<QString> refused = run(a.sync->pushAll());
        // The first commit leaves the hour's window 50 minutes later.
        const QString expected = rateLimitMessage(*a.clock.now + 50min);
        QCOMPARE(refused, std::optional(expected));
        QCOMPARE(a.sync->lastError(), std::optional(expected));
        QCOMPARE(a.sync->state(), SyncState::error);
        QCOMPARE(*a.sync->nextPushAt() - *a.clock.now, 50min);

        server.clearRequests();
        QCOMPARE(run(a.sync->pushAll()), std::optional(expected));
        QVERIFY(server.requests().isEmpty());
        a.clock.advance(50min);
        QVERIFY(!run(a.sync->pushIfDue()).has_value());
        QCOMPARE(a.sync->state(), SyncState::ok);
        QCOMPARE(server.commitTimes().size(), 2);
    }

    // Three devices of 50 parkings, an entry a minute each, for two hours of clock: GitHub never
    // refuses, the fleet stays under 40 % of its 500 commits an hour, no card turns stale.
    void aFleetKeepsWithinGitHubsLimits() {
        GitHubServer server(kRepo, kToken.toLatin1());
        QVERIFY(server.start());
        seed(server);
        const testing::FleetFigures figures =
            testing::simulateFleet(server, {.devices = 3, .parkingsPerDevice = 50});
        QCOMPARE(figures.refusals, 0);
        QVERIFY2(figures.busiestHour <= 200, qPrintable(QString::number(figures.busiestHour)));
        // Each device commits about every 72 s: some 50 an hour.
        QVERIFY2(figures.busiestHour >= 100, qPrintable(QString::number(figures.busiestHour)));
        QVERIFY2(figures.oldestCard < 40min,
                 qPrintable(QString::number(figures.oldestCard.count())));
    }
};

QTEST_GUILESS_MAIN(TestSyncFleet)

#include "test_sync_fleet.moc"
