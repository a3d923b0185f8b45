// Work the application does off its UI thread, timed while that thread's event loop runs: the
// recount of the kept tables after start-up, and the export of a month of stays. Each reports
// the longest gap between two turns of the UI thread's loop meanwhile (its longest frame).
//
// On the five-year file of about a million stays (built once in the data folder):
//
//   bench_background [--data-dir=DIR] [Google Benchmark flags]
#include <SQLiteCpp/Database.h>
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

#include "core/kept_tables_check.h"
#include "core/memory_policy.h"
#include "core/park_session_store.h"
#include "export/history_export.h"
#include "longest_frame.h"
#include "storage_dataset.h"

using namespace tambelio;
using namespace tambelio::bench;

namespace {

const LocalDateTime kNow = LocalDateTime::fromParts(2026, 12, 15, 18);

Dataset* g_data = nullptr;
QString g_path;

// The recount at a million stays; `damaged` makes one month wrong first, so that the repair
// (a rebuild of the table in one transaction) is timed too.
void keptTablesCheck(benchmark::State& state) {
    const bool damaged = state.range(0) != 0;
    double longest = 0;
    for (auto _ : state) {
        if (damaged) {
            state.PauseTiming();
            g_data->db->exec(
                "UPDATE revenue_month_sums SET total = total + 1 WHERE rowid = "
                "(SELECT MIN(rowid) FROM revenue_month_sums)");
            state.ResumeTiming();
        }
        QStringList repaired;
        longest =
            std::max(longest, longestFrameWhile(repairKeptTablesInBackground(g_path), repaired));
        if (repaired.isEmpty() == damaged) {
            state.SkipWithError("unexpected check result");
            break;
        }
    }
    state.counters["longest_ui_frame_ms"] = longest;
    state.counters["stays"] = static_cast<double>(g_data->stays);
}
BENCHMARK(keptTablesCheck)
    ->ArgName("damaged")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The history of the last 32 days of the main parking (about 15,000 stays) exported whole, off
// the UI thread: 0 the PDF report, 1 the workbook.
void exportMonth(benchmark::State& state) {
    const bool pdf = state.range(0) == 0;
    HistoryFilter filter;
    filter.from = kNow.startOfDay().addDays(-31);
    filter.to = HistoryFilter::dayEnd(kNow);
    QObject context;
    double longest = 0;
    HistoryExport built;
    for (auto _ : state) {
        int percents = 0;
        longest = std::max(longest, longestFrameWhile(exportHistoryInBackground(
                                                          g_path, g_data->mainParking, filter, kNow,
                                                          pdf, &context, [&](int) { ++percents; }),
                                                      built));
        benchmark::DoNotOptimize(built.bytes.data());
    }
    state.counters["longest_ui_frame_ms"] = longest;
    state.counters["stays"] = static_cast<double>(built.stays);
    state.counters["MB"] = static_cast<double>(built.bytes.size()) / 1e6;
}
BENCHMARK(exportMonth)
    ->ArgName("xlsx")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QString dir;
    std::vector<char*> args = takeDataDirectory(argc, argv, dir);
    keepFreedMemoryForReuse();
    int count = static_cast<int>(args.size());
    QCoreApplication app(count, args.data());
    benchmark::Initialize(&count, args.data());
    g_path = dir + QStringLiteral("/stays_1M.db");
    Dataset data = openDataset({g_path, 5 * 365 + 1, kNow, 548});
    g_data = &data;
    std::fprintf(stderr, "%lld séjours\n", static_cast<long long>(data.stays));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
