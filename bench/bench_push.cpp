// A whole push of a busy parking to a local server that speaks the GitHub contents API, run on
// its own thread so that the benchmark's CPU time is the application's alone:
//   changed:   one stay of the month left since the last push: the month file and etat.json
//              are written again;
//   unchanged: nothing changed since the last push: nothing is written.
// The counters give the requests and the writes of one push.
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
constexpr int kStaysInMonth = 15000;
const LocalDateTime kNow = LocalDateTime::fromParts(2025, 3, 31, 20);

struct Bench {
    QThread serverThread;
    GitHubServer* server = nullptr;
    testing::TestDatabase data;
    testing::FixedClock clock{kNow};
    std::unique_ptr<SyncService> sync;
    std::unique_ptr<ParkSessionStore> sessions;

    Bench() {
        serverThread.start();
        server = new GitHubServer(kRepo, kToken.toLatin1());
        server->moveToThread(&serverThread);
        bool listening = false;
        QMetaObject::invokeMethod(
            server, [this, &listening] { listening = server->start(); },
            Qt::BlockingQueuedConnection);
        if (!listening) {
            qFatal("the GitHub server does not listen");
        }
        data.store->setMeta(QStringLiteral("device_id"), QStringLiteral("bench001"));
        const Parking parking = data.store->createParking(QStringLiteral("Parking de la Gare"),
                                                          LocalDateTime::fromParts(2025, 1, 1));
        sessions = std::make_unique<ParkSessionStore>(*data.db, parking, QStringLiteral("bench001"),
                                                      QStringLiteral("A"), QStringLiteral("Awa"));
        fillMonth();
        sync = testing::makeSyncService(*data.store, data.dir.path(), clock.clock(),
                                        server->baseUrl());
        sync->load();
        run(sync->saveConfig(SyncConfig{kRepo, kToken}));
        run(sync->pushAll());
    }

    ~Bench() {
        QMetaObject::invokeMethod(
            server, [this] { delete server; }, Qt::BlockingQueuedConnection);
        serverThread.quit();
        serverThread.wait();
    }

    void fillMonth() {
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
            const std::int64_t id = sessions->save(stay);
            if (i % 40 != 0) {
                sessions->markExited(id, stay.enteredAt + std::chrono::minutes(95));
            }
        }
        transaction.commit();
    }

    static void run(QCoro::Task<void> task) {
        if (const std::optional<QString> failed = testing::run(std::move(task))) {
            qFatal("push failed: %s", qPrintable(*failed));
        }
    }

    // The requests of the pushes since `from`, split into writes and the rest.
    std::pair<int, int> requestsSince(qsizetype from) const {
        int writes = 0;
        int all = 0;
        QMetaObject::invokeMethod(
            server,
            [&] {
                const auto& requests = server->requests();
                for (qsizetype i = from; i < requests.size(); ++i) {
                    ++all;
                    writes += requests[i].method == "PUT" ? 1 : 0;
                }
            },
            Qt::BlockingQueuedConnection);
        return {all, writes};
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
    const bool changed = state.range(0) == 1;
    std::int64_t nextExit = 1;
    const qsizetype start = b.requestCount();
    for (auto _ : state) {
        state.PauseTiming();
        if (changed) {
            // A stay of the month leaves: its month file differs.
            const auto inside = b.sessions->inside();
            if (!inside.empty()) {
                b.sessions->markExited(*inside.back().id, kNow + std::chrono::seconds(nextExit++));
            }
        }
        b.clock.advance(std::chrono::seconds(1));
        state.ResumeTiming();
        Bench::run(b.sync->pushAll());
    }
    const auto [all, writes] = b.requestsSince(start);
    state.counters["requests"] = static_cast<double>(all) / static_cast<double>(state.iterations());
    state.counters["writes"] =
        static_cast<double>(writes) / static_cast<double>(state.iterations());
}
BENCHMARK(push)
    ->ArgName("changed")
    ->Arg(1)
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
    bench.reset();
    return 0;
}
