// The CPU side of a push for a busy month: turning 15,000 stored stays into the month file and
// its change-check digest.
#include <benchmark/benchmark.h>

#include "core/memory_policy.h"
#include "sync/sync_documents.h"

using namespace tambelio;

namespace {

// Rows as the session store reads them: one shared list of names, SQLite's own value types.
std::vector<DbRow> monthOfStays(int count) {
    std::vector<DbRow> rows;
    rows.reserve(static_cast<std::size_t>(count));
    const LocalDateTime start = LocalDateTime::fromParts(2025, 3, 1, 6);
    for (int i = 0; i < count; ++i) {
        // One arrival every 170 seconds: the 15,000th comes 14,999 × 170 = 2,549,830 seconds after
        // the start, on 30 March around 18:17. Somewhat above 15,600 rows the stays would run over
        // into April.
        const LocalDateTime in = start + std::chrono::seconds(i * 170);
        // One row in forty has no exit, starting with the first: 375 of 15,000.
        const bool inside = i % 40 == 0;
        // The different divisors mix the empty values: no plate on one row in five, no device on
        // one in seven. The amount follows the helmets, so i = 2 gives two helmets and 100 + 2 ×
        // 50 = 200.
        rows.push_back(DbRow{
            {QStringLiteral("id"), std::int64_t{i + 1}},
            {QStringLiteral("ticket_number"),
             QStringLiteral("PGA-%1").arg(i + 1, 6, 10, QChar(u'0'))},
            {QStringLiteral("vehicle_type"),
             i % 3 ? QStringLiteral("MOTO") : QStringLiteral("VOITURE")},
            {QStringLiteral("entered_at"), in.toIsoString()},
            {QStringLiteral("helmet_count"), std::int64_t{i % 3}},
            {QStringLiteral("amount"), std::int64_t{100 + (i % 3) * 50}},
            {QStringLiteral("license_plate"),
             i % 5 ? DbValue(QStringLiteral("11 AB %1").arg(i % 10000, 4, 10, QChar(u'0')))
                   : DbValue()},
            {QStringLiteral("plate_capture_method"), QStringLiteral("MANUEL")},
            {QStringLiteral("plate_ocr_raw_text"), DbValue()},
            {QStringLiteral("plate_photo_path"), DbValue()},
            {QStringLiteral("plate_verified"), std::int64_t{0}},
            {QStringLiteral("exited_at"),
             inside ? DbValue() : DbValue((in + std::chrono::minutes(95)).toIsoString())},
            {QStringLiteral("parking_id"), QStringLiteral("p1abcdefgh")},
            {QStringLiteral("entered_by"), QStringLiteral("Awa")},
            {QStringLiteral("exited_by"), QStringLiteral("Awa")},
            {QStringLiteral("device_id"), i % 7 ? DbValue(QStringLiteral("dev12345")) : DbValue()},
        });
    }
    return rows;
}

// The rows are built once, outside the loop. Each iteration covers building the document,
// computing its digest and freeing the document.
void monthFileAndDigest(benchmark::State& state) {
    const std::vector<DbRow> rows = monthOfStays(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const SyncJson document =
            monthDocument(QStringLiteral("p1abcdefgh"), QStringLiteral("dev12345"), rows);
        benchmark::DoNotOptimize(contentDigest(document));
    }
}
// The argument reaches monthOfStays through state.range(0). MeasureProcessCPUTime counts the CPU
// time of the whole process, so work done on other threads would be included.
BENCHMARK(monthFileAndDigest)
    ->Arg(15000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    // Set before anything is measured, so that all repetitions run under the same memory policy.
    keepFreedMemoryForReuse();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
