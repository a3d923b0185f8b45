// The remote view's read: 50 parkings published by 3 devices each, every device's month file
// holding 100 stays, read back and summed by the sync service from a local server that speaks
// GitHub's GraphQL API and waits 300 ms before each answer, as a distant GitHub would. The
// server runs on a thread of its own, so that the CPU time measured is the application's; the
// times are wall times, the waits included:
//   firstRead: a service that read nothing yet (a new one each time);
//   refresh:   the same service again, nothing changed in the repository.
// The counters give the requests of one read and the test server's CPU time on them.
//
//   bench_remote [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <ctime>

#include "support/github_server.h"
#include "support/task_failure.h"
#include "support/test_database.h"
#include "support/test_sync.h"
#include "sync/remote_figures.h"

using namespace tambelio;
using testing::failureOf;

namespace {

const QString kRepo = QStringLiteral("owner/tambelio-data");
const QByteArray kToken = "github_pat_0123456789abcdefghij";
const LocalDateTime kNow = LocalDateTime::fromParts(2025, 3, 28, 18);
constexpr int kParkings = 50;
constexpr int kDevices = 3;
constexpr int kStays = 100;
constexpr std::chrono::milliseconds kLatency{300};

testing::GitHubServer* g_server = nullptr;
// The store that holds the configuration, shared by the services made from it.
testing::TestDatabase* g_data = nullptr;
testing::FixedClock* g_clock = nullptr;

// Picked by i % 5, so two stays in five are MOTO and the other types have one in five each.
const char* const kTypes[] = {"MOTO", "MOTO", "VOITURE", "TRICYCLE", "VELO"};

// A month of one device: stays spread over the 28 days so far, most of them ended.
QByteArray monthFile(int parking, int device) {
    QJsonArray rows;
    const LocalDateTime first = LocalDateTime::fromParts(2025, 3, 1, 6);
    for (int i = 0; i < kStays; ++i) {
        // Multiplying before dividing keeps the spacing even: 27 days over 300 stays is 129.6
        // minutes, so i = 1 gives 129 and i = 299 gives 38750, which is 28 March at 03:50. Adding
        // the device number sets the three devices' entries a minute apart.
        const LocalDateTime in = first + std::chrono::minutes(i * 27 * 24 * 60 / kStays + device);
        // Tickets are unique over all files: parking 2, device 1, i = 0 gives P2B-000001. One stay
        // in ten, where i % 10 is 9, has a null exit, so 30 of the 300 are still inside. The
        // amount follows h: 200, 300 or 400 for 0, 1 or 2.
        QJsonObject row{{QStringLiteral("t"), QStringLiteral("P%1%2-%3")
                                                  .arg(parking)
                                                  .arg(QChar(u'A' + device))
                                                  .arg(i + 1, 6, 10, QChar(u'0'))},
                        {QStringLiteral("v"), QLatin1String(kTypes[i % 5])},
                        {QStringLiteral("p"), QStringLiteral("AB %1 CD").arg(1000 + i)},
                        {QStringLiteral("in"), in.toIsoString()},
                        {QStringLiteral("out"),
                         i % 10 == 9 ? QJsonValue(QJsonValue::Null)
                                     : QJsonValue((in + std::chrono::minutes(95)).toIsoString())},
                        {QStringLiteral("h"), i % 3},
                        {QStringLiteral("a"), 200 + 100 * (i % 3)},
                        {QStringLiteral("by"), QStringLiteral("Awa")}};
        rows.append(row);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("sessions"), rows}})
        .toJson(QJsonDocument::Compact);
}

void publish(testing::GitHubServer& server) {
    for (int p = 0; p < kParkings; ++p) {
        const QString id = QStringLiteral("parking%1").arg(p, 2, 10, QChar(u'0'));
        server.setFile(QStringLiteral("parkings/%1/parking.json").arg(id),
                       QJsonDocument(QJsonObject{{QStringLiteral("id"), id},
                                                 {QStringLiteral("name"),
                                                  QStringLiteral("Parking %1").arg(p + 1)}})
                           .toJson(QJsonDocument::Compact));
        for (int d = 0; d < kDevices; ++d) {
            const QString device = QStringLiteral("dev%1").arg(d, 5, 10, QChar(u'0'));
            // Each parking's figures of its own time: no two files share a blob.
            const LocalDateTime synced =
                kNow - std::chrono::minutes(5 + d) - std::chrono::seconds(p);
            server.setFile(
                QStringLiteral("parkings/%1/%2/etat.json").arg(id, device),
                QJsonDocument(QJsonObject{{QStringLiteral("inside"), 12},
                                          {QStringLiteral("synced_at"), synced.toIsoString()}})
                    .toJson(QJsonDocument::Compact));
            server.setFile(QStringLiteral("parkings/%1/%2/2025-03.json").arg(id, device),
                           monthFile(p, d));
        }
    }
}

std::unique_ptr<SyncService> makeService() {
    auto sync = testing::makeSyncService(*g_data->store, g_data->dir.path(), g_clock->clock(),
                                         g_server->baseUrl());
    sync->load();
    return sync;
}

qsizetype requestCount() {
    qsizetype count = 0;
    QMetaObject::invokeMethod(
        g_server, [&count] { count = g_server->requests().size(); }, Qt::BlockingQueuedConnection);
    return count;
}

// The CPU time the server's thread spent so far: the test server's own work, which a wall time
// includes and GitHub's would not cost this way.
std::chrono::nanoseconds serverCpu() {
    timespec spent{};
    QMetaObject::invokeMethod(
        g_server, [&spent] { clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent); },
        Qt::BlockingQueuedConnection);
    return std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec);
}

// What the reads of one benchmark sent, and the server's CPU time on them.
struct Spent {
    qsizetype requests = 0;
    std::chrono::nanoseconds server{0};
};

// The coroutine keeps references to both arguments, so they must outlive it; remoteRead waits for
// it to finish within the same expression. When the fetch throws, out keeps its former content.
QCoro::Task<void> readInto(SyncPort& sync, std::vector<RemoteParking>& out) {
    out = co_await sync.fetchRemote();
}

// One read timed, added to `spent`. False when it failed.
bool timedRead(benchmark::State& state, SyncService& sync, std::vector<RemoteParking>& read,
               Spent& spent) {
    const qsizetype before = requestCount();
    const std::chrono::nanoseconds serverBefore = serverCpu();
    state.ResumeTiming();
    const auto failed = QCoro::waitFor(failureOf(readInto(sync, read)));
    state.PauseTiming();
    if (failed) {
        state.SkipWithError(qPrintable(*failed));
        return false;
    }
    benchmark::DoNotOptimize(read.data());
    spent.requests += requestCount() - before;
    spent.server += serverCpu() - serverBefore;
    return true;
}

void report(benchmark::State& state, const std::vector<RemoteParking>& read, const Spent& spent) {
    std::size_t stays = 0;
    for (const RemoteParking& parking : read) {
        stays += parking.sessions.size();
    }
    state.counters["parkings"] = static_cast<double>(read.size());
    state.counters["stays"] = static_cast<double>(stays);
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["requests"] = static_cast<double>(spent.requests) / iterations;
    state.counters["server_cpu_ms"] =
        std::chrono::duration<double, std::milli>(spent.server).count() / iterations;
    if (stays != static_cast<std::size_t>(kParkings * kDevices * kStays)) {
        state.SkipWithError("stays missing from the read");
    }
}

// What a device that opens the remote view for the first time waits for.
void firstRead(benchmark::State& state) {
    std::vector<RemoteParking> read;
    Spent spent;
    for (auto _ : state) {
        state.PauseTiming();
        // A new service holds none of the files.
        const std::unique_ptr<SyncService> sync = makeService();
        if (!timedRead(state, *sync, read, spent)) {
            return;
        }
        state.ResumeTiming();
    }
    report(state, read, spent);
}
BENCHMARK(firstRead)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The view's refresh when no device published meanwhile: the listing alone.
void refresh(benchmark::State& state) {
    const std::unique_ptr<SyncService> sync = makeService();
    std::vector<RemoteParking> read;
    if (const auto failed = QCoro::waitFor(failureOf(readInto(*sync, read)))) {
        state.SkipWithError(qPrintable(*failed));
        return;
    }
    Spent spent;
    for (auto _ : state) {
        state.PauseTiming();
        if (!timedRead(state, *sync, read, spent)) {
            return;
        }
        state.ResumeTiming();
    }
    report(state, read, spent);
}
BENCHMARK(refresh)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The figures alone: one parking's 300 stays summed and spread over the month's days.
void summarise(benchmark::State& state) {
    std::vector<ParkingSession> stays;
    for (int i = 0; i < kDevices * kStays; ++i) {
        ParkingSession stay;
        // Entries 43 minutes apart: the last, i = 899, comes 38,657 minutes after the first, on 28
        // March at 02:17, still before kNow. The stays are built once, outside the loop.
        stay.enteredAt = LocalDateTime::fromParts(2025, 3, 1, 6) + std::chrono::minutes(i * 43);
        stay.price = 200 + 100 * (i % 3);
        stays.push_back(stay);
    }
    const LocalDateTime first = LocalDateTime::fromParts(2025, 3, 1);
    for (auto _ : state) {
        const ParkingStats stats = summarize(stays, kNow, 12);
        const std::vector<RevenuePoint> daily = dailyRevenue(stays, first, kNow);
        benchmark::DoNotOptimize(stats);
        benchmark::DoNotOptimize(daily.data());
    }
}
// Uses neither the server nor the sync service. No iteration count is set, so the library picks
// one long enough to time such short work.
BENCHMARK(summarise)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QThread serverThread;
    serverThread.start();
    auto* server = new testing::GitHubServer(kRepo, kToken);
    publish(*server);
    server->setDelay(kLatency);
    server->moveToThread(&serverThread);
    bool listening = false;
    QMetaObject::invokeMethod(
        server, [server, &listening] { listening = server->start(); },
        Qt::BlockingQueuedConnection);
    if (!listening) {
        std::fprintf(stderr, "the GitHub server does not listen\n");
        return 1;
    }
    int status = 0;
    {
        testing::TestDatabase data;
        testing::FixedClock clock(kNow);
        g_server = server;
        g_data = &data;
        g_clock = &clock;
        // Saved once in the store: every service made from it then reads that configuration.
        const std::optional<QString> refused = QCoro::waitFor(
            failureOf(makeService()->saveConfig(SyncConfig{kRepo, QString::fromLatin1(kToken)})));
        if (refused) {
            std::fprintf(stderr, "configuration refused: %s\n", qPrintable(*refused));
            status = 1;
        } else {
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
        }
        g_clock = nullptr;
        g_data = nullptr;
        g_server = nullptr;
    }
    QMetaObject::invokeMethod(
        server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return status;
}
