// Tickets and plates on the hot path of an entry: building and encoding a client ticket, and
// formatting a typed plate.
#include <benchmark/benchmark.h>

#include "core/memory_policy.h"
#include "plaque/plate_parser.h"
#include "tickets/escpos.h"
#include "tickets/ticket_document.h"

using namespace tambelio;

namespace {

ParkingSession stay() {
    ParkingSession s;
    s.ticketNumber = QStringLiteral("PGA-000042");
    s.vehicleType = VehicleType::moto;
    s.enteredAt = LocalDateTime::fromParts(2025, 3, 14, 8, 5, 9, 123);
    s.helmetCount = 1;
    s.price = 150;
    s.helmetPrice = 50;
    s.licensePlate = QStringLiteral("11 AB 2345");
    return s;
}

// The builder, the encoder and the stay are made once, as they do not depend on the iteration.
// What is timed is building the document and turning it into printer bytes, together.
void buildAndEncodeClientTicket(benchmark::State& state) {
    ParkingSettings settings;
    settings.parkingName = QStringLiteral("Parking de la Gare");
    const TicketBuilder builder(settings);
    // The argument is the paper width in millimetres. Any value other than 58 selects the 80 mm
    // paper.
    const EscPosTicketEncoder encoder(state.range(0) == 58 ? PaperWidth::mm58 : PaperWidth::mm80);
    const ParkingSession session = stay();
    for (auto _ : state) {
        benchmark::DoNotOptimize(encoder.encode(builder.buildClient(session)));
    }
}
BENCHMARK(buildAndEncodeClientTicket)
    ->Arg(58)
    ->Arg(80)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void formatTypedPlate(benchmark::State& state) {
    const PlateParser parser(PlateParser::standardFormats());
    const QString typed = QStringLiteral("burkina 11-ab 2345 moto");  // 23 characters
    for (auto _ : state) {
        // Only the first 20 characters are passed, "burkina 11-ab 2345 m", so the plate is whole
        // and the last word is cut. The copy made by left() is part of the time.
        benchmark::DoNotOptimize(parser.formatManualEntry(typed.left(20)));
    }
}
BENCHMARK(formatTypedPlate)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void formatLongText(benchmark::State& state) {
    const PlateParser parser(PlateParser::standardFormats());
    // 40 words, 200 characters: a pasted note with a plate in the middle.
    QStringList words;
    const char* pool[] = {"GARAGE", "TEL", "7012", "ab", "OUAGA", "x9", "HONDA", "SUD"};
    for (int i = 0; i < 40; ++i) {
        words << QString::fromLatin1(pool[i % 8]);
    }
    // Replaces "OUAGA", as 20 % 8 = 4, so the text holds a single full plate with other words on
    // both sides.
    words[20] = QStringLiteral("11AB2345");
    const QString text = words.join(u' ');
    // The pool has 30 characters, used five times: 150, less 5 for "OUAGA", plus 8 for the plate,
    // plus 39 spaces makes 192.
    state.counters["chars"] = static_cast<double>(text.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(parser.formatManualEntry(text));
    }
}
BENCHMARK(formatLongText)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    // Comes first, so that the policy already holds when the benchmarks start to allocate.
    keepFreedMemoryForReuse();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
