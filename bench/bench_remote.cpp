// The remote view's read: 10 parkings published by 3 devices each, every device's month file
// holding 300 stays, read back and summed by the sync service from a local server that speaks
// the GitHub contents API. The server runs on a thread of its own, so that the CPU time measured
// is the application's; the wall time includes the server's answers over loopback.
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

#include "support/github_server.h"
#include "support/task_failure.h"
#include "support/test_database.h"
#include "support/test_sync.h"
#include "sync/remote_figures.h"

using namespace tambelio;
using testing::failureOf;

namespace {

const QString kRepo = QStringLiteral("owner/tambelio-data");
// The server and the sync configuration are given the same repository and token; main converts
// this one to a QString for the configuration.
const QByteArray kToken = "github_pat_0123456789abcdefghij";
const LocalDateTime kNow = LocalDateTime::fromParts(2025, 3, 28, 18);
constexpr int kParkings = 10;
constexpr int kDevices = 3;
constexpr int kStays = 300;

// Set by main only while the benchmarks run, and cleared before the objects they point to are
// destroyed.
testing::GitHubServer* g_server = nullptr;
SyncService* g_sync = nullptr;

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

// Calls the server directly, so it must run before the server is moved to its thread.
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
            // The devices of a parking report different times: 5, 6 and 7 minutes before kNow.
            server.setFile(
                QStringLiteral("parkings/%1/%2/etat.json").arg(id, device),
                QJsonDocument(QJsonObject{{QStringLiteral("inside"), 12},
                                          {QStringLiteral("synced_at"),
                                           (kNow - std::chrono::minutes(5 + d)).toIsoString()}})
                    .toJson(QJsonDocument::Compact));
            server.setFile(QStringLiteral("parkings/%1/%2/2025-03.json").arg(id, device),
                           monthFile(p, d));
        }
    }
}

// The coroutine keeps references to both arguments, so they must outlive it; remoteRead waits for
// it to finish within the same expression. When the fetch throws, out keeps its former content.
QCoro::Task<void> readInto(SyncPort& sync, std::vector<RemoteParking>& out) {
    out = co_await sync.fetchRemote();
}

void remoteRead(benchmark::State& state) {
    std::vector<RemoteParking> read;
    for (auto _ : state) {
        // failureOf turns a failed read into its message, which marks the run as skipped instead
        // of letting an exception leave the benchmark.
        if (const auto failed = QCoro::waitFor(failureOf(readInto(*g_sync, read)))) {
            state.SkipWithError(qPrintable(*failed));
            return;
        }
        benchmark::DoNotOptimize(read.data());
    }
    // Counted after the loop, from the last read alone, so it adds nothing to the measured time.
    std::size_t stays = 0;
    for (const RemoteParking& parking : read) {
        stays += parking.sessions.size();
    }
    state.counters["parkings"] = static_cast<double>(read.size());
    state.counters["stays"] = static_cast<double>(stays);
    qsizetype requests = 0;
    QMetaObject::invokeMethod(
        g_server,
        [&requests] {
            // Counted and emptied in one call on the server's thread, so the next repetition
            // counts only its own requests.
            requests = g_server->requests().size();
            g_server->clearRequests();
        },
        Qt::BlockingQueuedConnection);
    state.counters["requests"] =
        static_cast<double>(requests) / static_cast<double>(state.iterations());
    // A full read gives 10 × 3 × 300 = 9000 stays. With fewer, the time would describe less work
    // than intended, so the run is reported as an error.
    if (stays != static_cast<std::size_t>(kParkings * kDevices * kStays)) {
        state.SkipWithError("stays missing from the read");
    }
}
BENCHMARK(remoteRead)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The figures alone: one parking's 900 stays summed and spread over the month's days.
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
    // The files are put in place while the server still belongs to this thread; from moveToThread
    // on, it is reached through its own thread's event loop.
    publish(*server);
    server->moveToThread(&serverThread);
    bool listening = false;
    QMetaObject::invokeMethod(
        server, [server, &listening] { listening = server->start(); },
        Qt::BlockingQueuedConnection);
    if (!listening) {
        std::fprintf(stderr, "the GitHub server does not listen\n");
        return 1;
    }
    // The inner scope destroys the sync service and its database before the server they talk to is
    // deleted.
    int status = 0;
    {
        testing::TestDatabase data;
        testing::FixedClock clock(kNow);
        auto sync = testing::makeSyncService(*data.store, data.dir.path(), clock.clock(),
                                             server->baseUrl());
        sync->load();
        const std::optional<QString> refused = QCoro::waitFor(
            failureOf(sync->saveConfig(SyncConfig{kRepo, QString::fromLatin1(kToken)})));
        if (refused) {
            std::fprintf(stderr, "configuration refused: %s\n", qPrintable(*refused));
            // No early return here: the server and its thread still have to be shut down below.
            status = 1;
        } else {
            g_server = server;
            g_sync = sync.get();
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
            g_sync = nullptr;
            g_server = nullptr;
        }
    }
    // Deleted on its own thread, before quit() ends the event loop that runs this call. The wait()
    // that follows matters too, as a QThread must not be destroyed while running.
    QMetaObject::invokeMethod(
        server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return status;
}
