// The backup and the restore of the five-year file (about a million stays):
//   backup:  today's copy written page by page off the UI thread, checked and renamed, while
//            the UI thread's loop turns and records an entry every 250 ms (or every 50 ms) on
//            the live file;
//            the longest frame and the slowest entry (its insert and commit) meanwhile;
//   restore: the copy checked and put in place of a scratch live file (the former kept aside),
//            then opened as start-up opens it; the restored file is compared with the copy's
//            source: every stay, the next ticket number (not taken yet), the kept tables.
//
//   bench_backup [--data-dir=DIR] [Google Benchmark flags]
#include <SQLiteCpp/Database.h>
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <cstdio>

#include "backup/backup_copy.h"
#include "backup/backup_service.h"
#include "core/kept_tables_check.h"
#include "core/memory_policy.h"
#include "core/park_database.h"
#include "core/park_session_store.h"
#include "core/park_store.h"
#include "longest_frame.h"
#include "storage_dataset.h"

using namespace tambelio;
using namespace tambelio::bench;

namespace {

const LocalDateTime kNow = LocalDateTime::fromParts(2026, 12, 15, 18);

Dataset* g_data = nullptr;
QString g_path;
QString g_folder;

// A digest of every stay, row by row in id order.
QByteArray staysDigest(SQLite::Database& db) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    SQLite::Statement rows(db, "SELECT * FROM parking_sessions ORDER BY id");
    while (rows.executeStep()) {
        for (int i = 0; i < rows.getColumnCount(); ++i) {
            hash.addData(QByteArray::fromStdString(rows.getColumn(i).getString()));
            hash.addData("|");
        }
    }
    return hash.result();
}

void backup(benchmark::State& state) {
    ParkStore store(*g_data->db);
    BackupService service(
        store, [] { return kNow; }, BackupService::Options{g_path, g_folder});
    ParkSessionStore entries(*g_data->db, g_data->mainParking, store.deviceId(),
                             QStringLiteral("A"), QStringLiteral("Awa"));
    double longestFrame = 0;
    double slowestEntry = 0;
    int entered = 0;
    qint64 stays = 0;
    for (auto _ : state) {
        QTimer gate;
        QObject::connect(&gate, &QTimer::timeout, [&] {
            ParkingSession stay;
            stay.ticketNumber = entries.nextTicketBase();
            stay.enteredAt = kNow;
            stay.price = 100;
            QElapsedTimer took;
            took.start();
            entries.save(stay);
            slowestEntry = std::max(slowestEntry, took.nsecsElapsed() / 1e6);
            ++entered;
        });
        gate.start(static_cast<int>(state.range(0)));
        BackupCopyInfo copy;
        longestFrame = std::max(longestFrame, longestFrameWhile(service.backUpNow(), copy));
        stays = copy.stays;
    }
    state.counters["longest_ui_frame_ms"] = longestFrame;
    state.counters["slowest_entry_ms"] = slowestEntry;
    state.counters["entries"] = entered;
    state.counters["stays"] = static_cast<double>(stays);
    state.counters["MB"] = static_cast<double>(QFile(g_path).size()) / 1e6;
}
BENCHMARK(backup)
    ->ArgName("entry_every_ms")
    ->Arg(250)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void restore(benchmark::State& state) {
    const QString copy = QDir(g_folder).filePath(QStringLiteral("tambelio-2026-12-15.db"));
    const QString scratch = g_folder + QStringLiteral("/live-scratch.db");
    QByteArray expected;
    {
        SQLite::Database source(copy.toStdString(), SQLite::OPEN_READONLY);
        expected = staysDigest(source);
    }
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(scratch);
        QFile::copy(g_path, scratch);
        const QString aside = g_folder + QStringLiteral("/aside.db");
        QFile::remove(aside);
        state.ResumeTiming();
        restoreCopy(copy, scratch, aside);
        auto db = openParkDatabase(scratch);
        ParkStore store(*db);
        benchmark::DoNotOptimize(store.parkings().size());
        state.PauseTiming();
        if (staysDigest(*db) != expected) {
            state.SkipWithError("the restored stays differ from the copy's");
        }
        // Numbering goes on after the last restored ticket: the next one is not taken yet.
        {
            const ParkSessionStore sessions(*db, g_data->mainParking, store.deviceId(),
                                            QStringLiteral("A"), QStringLiteral("Awa"));
            SQLite::Statement taken(
                *db, "SELECT COUNT(*) FROM parking_sessions WHERE ticket_number = ?");
            taken.bind(1, sessions.nextTicketBase().toStdString());
            if (!taken.executeStep() || taken.getColumn(0).getInt() != 0) {
                state.SkipWithError("the next ticket number is taken already");
            }
        }
        db.reset();
        if (!repairKeptTables(scratch).isEmpty()) {
            state.SkipWithError("the restored kept tables were wrong");
        }
        state.ResumeTiming();
    }
    QFile::remove(scratch);
}
BENCHMARK(restore)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QString dir;
    std::vector<char*> args = takeDataDirectory(argc, argv, dir);
    keepFreedMemoryForReuse();
    int count = static_cast<int>(args.size());
    QCoreApplication app(count, args.data());
    benchmark::Initialize(&count, args.data());
    g_path = dir + QStringLiteral("/stays_1M.db");
    g_folder = dir + QStringLiteral("/backups");
    Dataset data = openDataset({g_path, 5 * 365 + 1, kNow, 548});
    // As the application's own connection waits for a lock.
    data.db->setBusyTimeout(2000);
    g_data = &data;
    std::fprintf(stderr, "%lld séjours\n", static_cast<long long>(data.stays));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
