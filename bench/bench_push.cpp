// Whole pushes of a device holding 50 parkings — one busy with a month of 15,000 stays, the
// others with a few stays each — to a local server that speaks GitHub's GraphQL and contents
// APIs, run on its own thread so that the benchmark's CPU time is the application's alone:
//   changed=1: one stay of the busy month left since the last push: one parking's files;
//   changed=2: one stay changed in every parking since the last push: every parking's files;
//   changed=0: nothing changed since the last push: nothing is sent.
// The counters give the requests and the commits of one push, and the files it wrote: a push
// is one listing and one commit whatever changed.
//
//   bench_push [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <SQLiteCpp/Transaction.h>
#include <QCoreApplication>
#include <QThread>

#include "core/park_session_store.h"
#include "core/park_store.h"
#include "support/github_server.h"
#include "support/task_failure.h"
#include "support/test_database.h"
#include "support/test_sync.h"

using namespace tambelio;
using tambelio::testing::GitHubServer;

namespace {

const QString kRepo = QStringLiteral("owner/tambelio-data");
const QString kToken = QStringLiteral("github_pat_0123456789abcdefghij");
constexpr int kParkings = 50;
constexpr int kStaysInMonth = 15000;
constexpr int kFewStays = 4;
const LocalDateTime kNow = LocalDateTime::fromParts(2025, 3, 31, 20);

// What the pushes since a point sent.
struct Sent {
    int requests = 0;
    int commits = 0;
    qsizetype files = 0;
};

struct Bench {
    QThread serverThread;
    GitHubServer* server = nullptr;
    testing::TestDatabase data;
    testing::FixedClock clock{kNow};
    std::unique_ptr<SyncService> sync;
    // The busy parking first.
    std::vector<std::unique_ptr<ParkSessionStore>> sessions;

    Bench() {
        server = new GitHubServer(kRepo, kToken.toLatin1());
        // An empty repository's first file goes through the contents API: the measured pushes
        // are those of a repository that has commits.
        server->setFile(QStringLiteral("README.md"), "x");
        serverThread.start();
        server->moveToThread(&serverThread);
        bool listening = false;
        QMetaObject::invokeMethod(
            server, [this, &listening] { listening = server->start(); },
            Qt::BlockingQueuedConnection);
        if (!listening) {
            qFatal("the GitHub server does not listen");
        }
        data.store->setMeta(QStringLiteral("device_id"), QStringLiteral("bench001"));
        for (int p = 0; p < kParkings; ++p) {
            const QString name = p == 0 ? QStringLiteral("Parking de la Gare")
                                        : QStringLiteral("Parking %1").arg(p + 1);
            const Parking parking =
                data.store->createParking(name, LocalDateTime::fromParts(2025, 1, 1));
            sessions.push_back(
                std::make_unique<ParkSessionStore>(*data.db, parking, QStringLiteral("bench001"),
                                                   QStringLiteral("A"), QStringLiteral("Awa")));
        }
        fillBusyMonth();
        fillFewStays();
        sync = testing::makeSyncService(*data.store, data.dir.path(), clock.clock(),
                                        server->baseUrl());
        sync->load();
        run(sync->saveConfig(SyncConfig{kRepo, kToken}));
        run(sync->pushAll());
    }

    ~Bench() {
        // The server is deleted on its own thread while that thread's event loop still runs; after
        // quit() nothing would run the queued call and this one would wait forever.
        QMetaObject::invokeMethod(
            server, [this] { delete server; }, Qt::BlockingQueuedConnection);
        serverThread.quit();
        serverThread.wait();
    }

    void fillBusyMonth() {
        SQLite::Transaction transaction(*data.db);
        const LocalDateTime first = LocalDateTime::fromParts(2025, 3, 1, 6);
        for (int i = 0; i < kStaysInMonth; ++i) {
            ParkingSession stay;
            stay.vehicleType = i % 3 ? VehicleType::moto : VehicleType::voiture;
            stay.ticketNumber = QStringLiteral("PGA-%1").arg(i + 1, 6, 10, QChar(u'0'));
            stay.enteredAt = first + std::chrono::seconds(i * 170);
            stay.price = i % 3 ? 100 : 300;
            stay.licensePlate = QStringLiteral("11 AB %1").arg(i % 10000, 4, 10, QChar(u'0'));
            stay.plateCaptureMethod = PlateCaptureMethod::manual;
            const std::int64_t id = sessions.front()->save(stay);
            if (i % 40 != 0) {
                sessions.front()->markExited(id, stay.enteredAt + std::chrono::minutes(95));
            }
        }
        transaction.commit();
    }

    // The quiet parkings: a few stays of the day, the last one still inside.
    void fillFewStays() {
        SQLite::Transaction transaction(*data.db);
        for (std::size_t p = 1; p < sessions.size(); ++p) {
            for (int i = 0; i < kFewStays; ++i) {
                ParkingSession stay;
                stay.vehicleType = VehicleType::moto;
                stay.ticketNumber = sessions[p]->nextTicketBase();
                stay.enteredAt = kNow - std::chrono::hours(kFewStays - i);
                stay.price = 100;
                const std::int64_t id = sessions[p]->save(stay);
                if (i + 1 < kFewStays) {
                    sessions[p]->markExited(id, stay.enteredAt + std::chrono::minutes(40));
                }
            }
        }
        transaction.commit();
    }

    // One stay of the parking changes at `now`: one inside leaves, or else one enters.
    static void changeOneStay(ParkSessionStore& stays, const LocalDateTime& now) {
        const auto inside = stays.inside();
        if (!inside.empty()) {
            stays.markExited(*inside.back().id, now);
            return;
        }
        ParkingSession stay;
        stay.vehicleType = VehicleType::moto;
        stay.ticketNumber = stays.nextTicketBase();
        stay.enteredAt = now;
        stay.price = 100;
        stays.save(stay);
    }

    // A failed push ends the program, since its time would be that of an incomplete push.
    static void run(QCoro::Task<void> task) {
        if (const std::optional<QString> failed = testing::run(std::move(task))) {
            qFatal("push failed: %s", qPrintable(*failed));
        }
    }

    Sent sentSince(qsizetype from) const {
        Sent sent;
        QMetaObject::invokeMethod(
            server,
            [&] {
                const auto& requests = server->requests();
                for (qsizetype i = from; i < requests.size(); ++i) {
                    ++sent.requests;
                    // Only a successful commit names the files it wrote.
                    sent.commits += requests[i].written.isEmpty() ? 0 : 1;
                    sent.files += requests[i].written.size();
                }
            },
            Qt::BlockingQueuedConnection);
        return sent;
    }

    qsizetype requestCount() const {
        qsizetype count = 0;
        QMetaObject::invokeMethod(
            server, [&] { count = server->requests().size(); }, Qt::BlockingQueuedConnection);
        return count;
    }
};

Bench* g_bench = nullptr;

void push(benchmark::State& state) {
    Bench& b = *g_bench;
    const std::int64_t changed = state.range(0);
    const qsizetype start = b.requestCount();
    for (auto _ : state) {
        state.PauseTiming();
        const LocalDateTime now = *b.clock.now;
        if (changed == 1) {
            Bench::changeOneStay(*b.sessions.front(), now);
        } else if (changed == 2) {
            for (const auto& stays : b.sessions) {
                Bench::changeOneStay(*stays, now);
            }
        }
        b.clock.advance(std::chrono::seconds(1));
        state.ResumeTiming();
        Bench::run(b.sync->pushAll());
    }
    const Sent sent = b.sentSince(start);
    const auto perPush = [&state](double value) {
        return value / static_cast<double>(state.iterations());
    };
    state.counters["requests"] = perPush(sent.requests);
    state.counters["commits"] = perPush(sent.commits);
    state.counters["files"] = perPush(static_cast<double>(sent.files));
}
BENCHMARK(push)
    ->ArgName("changed")
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto bench = std::make_unique<Bench>();
    g_bench = bench.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_bench = nullptr;
    // Torn down while the application object still exists, and after the global pointer to it is
    // cleared.
    bench.reset();
    return 0;
}
