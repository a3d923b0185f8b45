// The history workbook: 500 stays (the most the history screen loads) to the bytes of an .xlsx
// file, XML written and zipped in memory.
//
//   bench_workbook [Google Benchmark flags]

#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <vector>

#include "export/history_xlsx.h"

using namespace tambelio;

namespace {

const LocalDateTime kNow = LocalDateTime::fromParts(2025, 3, 31, 18, 0);

// A month of a busy park, newest first as the history lists it: mostly motorbikes with
// helmets, some cars, tricycles and bicycles, a tenth still inside.
std::vector<ParkingSession> monthOfStays(int count) {
    QRandomGenerator random(20250331);
    const QString guards[] = {QStringLiteral("Koffi"), QStringLiteral("Awa Sèdjro"),
                              QStringLiteral("Mamadou")};
    std::vector<ParkingSession> stays;
    stays.reserve(size_t(count));
    LocalDateTime entered = kNow - std::chrono::minutes(5);
    for (int i = 0; i < count; ++i) {
        ParkingSession stay;
        const int pick = random.bounded(10);
        stay.vehicleType = pick < 6   ? VehicleType::moto
                           : pick < 8 ? VehicleType::voiture
                           : pick < 9 ? VehicleType::tricycle
                                      : VehicleType::velo;
        const bool helmets =
            stay.vehicleType == VehicleType::moto || stay.vehicleType == VehicleType::tricycle;
        stay.ticketNumber = QStringLiteral("%1-%2")
                                .arg(QString::fromUtf16(info(stay.vehicleType).ticketSuffix))
                                .arg(count - i, 5, 10, QLatin1Char('0'));
        if (stay.vehicleType != VehicleType::velo) {
            stay.licensePlate = QStringLiteral("%1 %2 RB")
                                    .arg(QChar(u'A' + random.bounded(26)))
                                    .arg(random.bounded(1000, 9999));
        }
        stay.enteredAt = entered;
        if (i >= count / 10) {
            stay.exitedAt = entered + std::chrono::minutes(20 + random.bounded(600));
        }
        stay.helmetCount = helmets ? random.bounded(3) : 0;
        stay.price = stay.vehicleType == VehicleType::voiture ? 500 : 200;
        stay.helmetPrice = helmets ? 100 : 0;
        stay.enteredBy = guards[random.bounded(3)];
        stays.push_back(stay);
        entered = entered - std::chrono::minutes(30 + random.bounded(60));
    }
    return stays;
}

void BM_HistoryXlsx500(benchmark::State& state) {
    const std::vector<ParkingSession> stays = monthOfStays(500);
    HistoryFilter month = HistoryFilter::today(kNow);
    month.from = LocalDateTime::fromParts(2025, 3, 1);
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray book =
            buildHistoryXlsx(month, kNow, QStringLiteral("Gare Routière"), stays);
        size = book.size();
        benchmark::DoNotOptimize(book.constData());
    }
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_HistoryXlsx500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
