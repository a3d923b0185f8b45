// History exports of a long list: the PDF report and the workbook of 500 stays, the most the
// history screen shows at once, built in memory.
//
//   bench_exports [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "core/memory_policy.h"
#include "core/models.h"
#include "export/history_pdf.h"
#include "export/history_xlsx.h"

using namespace tambelio;

namespace {

const LocalDateTime kNow = LocalDateTime::fromParts(2025, 3, 14, 18, 30);
const QString kParkingName = QStringLiteral("Gare Routière");

// The month so far, as the history's "Ce mois" filter gives it.
HistoryFilter monthFilter() {
    HistoryFilter filter;
    filter.from = LocalDateTime::fromParts(2025, 3, 1);
    filter.to = HistoryFilter::dayEnd(kNow);
    return filter;
}

// `n` stays of a busy gate, newest first: every vehicle type, helmets on two-wheelers and
// tricycles, typed plates and a few bicycles without one, four guards, the latest still inside.
std::vector<ParkingSession> makeStays(int n) {
    struct Tariff {
        VehicleType type;
        Money price;
    };
    static const std::array<Tariff, 7> mix{{{VehicleType::moto, 100},
                                            {VehicleType::moto, 100},
                                            {VehicleType::voiture, 300},
                                            {VehicleType::moto, 100},
                                            {VehicleType::tricycle, 200},
                                            {VehicleType::velo, 50},
                                            {VehicleType::voiture, 300}}};
    static const std::array<QString, 4> guards{
        QStringLiteral("Moussa Ouédraogo"), QStringLiteral("Aïcha Traoré"),
        QStringLiteral("Jean-Baptiste Kaboré"), QStringLiteral("Zoé Sawadogo")};
    static const std::array<QString, 5> letters{QStringLiteral("AB"), QStringLiteral("GH"),
                                                QStringLiteral("KL"), QStringLiteral("MN"),
                                                QStringLiteral("BF")};
    std::vector<ParkingSession> stays;
    stays.reserve(n);
    for (int i = n; i >= 1; --i) {
        const Tariff& tariff = mix[i % mix.size()];
        ParkingSession s;
        s.id = i;
        s.parkingId = QStringLiteral("gareroutie");
        s.ticketNumber = QStringLiteral("PGA-%1").arg(i, 6, 10, QLatin1Char('0'));
        s.vehicleType = tariff.type;
        s.enteredAt = kNow - std::chrono::minutes(37 * (n - i + 1));
        s.helmetCount = info(tariff.type).takesHelmets ? i % 3 : 0;
        s.price = tariff.price;
        s.helmetPrice = 50;
        if (tariff.type != VehicleType::velo || i % 2 == 0) {
            s.licensePlate = QStringLiteral("%1 %2 %3")
                                 .arg(11 + i % 60)
                                 .arg(letters[i % letters.size()])
                                 .arg(1000 + (i * 7919) % 9000);
        }
        s.enteredBy = guards[(i / 12) % guards.size()];
        // The last hour's vehicles are still inside, and a few that stayed for days.
        if (n - i >= 2 && i % 23 != 0) {
            s.exitedAt = s.enteredAt + std::chrono::minutes(25 + (i * 13) % 600);
            s.exitedBy = s.enteredBy;
        }
        stays.push_back(s);
    }
    return stays;
}

void BM_HistoryPdf500(benchmark::State& state) {
    const std::vector<ParkingSession> stays = makeStays(500);
    const HistoryFilter filter = monthFilter();
    for (auto _ : state) {
        const QByteArray pdf = renderHistoryPdf(filter, kNow, kParkingName, stays);
        benchmark::DoNotOptimize(pdf.data());
        state.counters["bytes"] = static_cast<double>(pdf.size());
    }
}
BENCHMARK(BM_HistoryPdf500)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_HistoryXlsx500(benchmark::State& state) {
    const std::vector<ParkingSession> stays = makeStays(500);
    const HistoryFilter filter = monthFilter();
    for (auto _ : state) {
        const QByteArray book = buildHistoryXlsx(filter, kNow, kParkingName, stays);
        benchmark::DoNotOptimize(book.data());
        state.counters["bytes"] = static_cast<double>(book.size());
    }
}
BENCHMARK(BM_HistoryXlsx500)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    keepFreedMemoryForReuse();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
