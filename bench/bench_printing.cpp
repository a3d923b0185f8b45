// From printTickets to the last byte accepted by CUPS, for one client ticket, on a raw queue
// of a private scheduler whose device is a loopback listener (as a network receipt printer).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "bench_queue.h"
#include "tickets/bluetooth_printer.h"
#include "tickets/linux_printer.h"

using namespace tambelio;

namespace {

// Benchmark functions receive only the state, so main hands over its printer and the ticket
// through these two globals. The printer lives on main's stack: the pointer is set before the run
// and cleared after it.
BluetoothThermalPrinter* g_printer = nullptr;
TicketDocument g_ticket;

void printClientTicket(benchmark::State& state) {
    for (auto _ : state) {
        // The vector is moved into printTickets, so each turn builds a new one; that copy of the
        // ticket is part of the measured time.
        std::vector<TicketDocument> documents{g_ticket};
        QCoro::waitFor(g_printer->printTickets(std::move(documents)));
    }
}
// One print per repetition: the aggregates cover 20 single prints.
BENCHMARK(printClientTicket)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::BenchQueue queue(QStringLiteral("Caisse_banc"));
    if (!queue.start()) {
        return 1;
    }
    QTemporaryDir prefs;
    // Declared after the folder, so destroyed before it: the settings can still write their file
    // then.
    QSettings settings(prefs.filePath(QStringLiteral("p.ini")), QSettings::IniFormat);
    BluetoothThermalPrinter printer(std::make_unique<LinuxPrinterApi>(), settings, systemClock());
    // Awaited before the run, which keeps the choice of printer out of the measured time.
    QCoro::waitFor(printer.select(queue.device()));
    ParkingSettings parking;
    parking.parkingName = QStringLiteral("Parking de la Gare");
    ParkingSession stay;
    stay.ticketNumber = QStringLiteral("PGA-000042");
    stay.enteredAt = LocalDateTime::now();
    stay.licensePlate = QStringLiteral("11 AB 2345");
    stay.price = 200;
    g_ticket = TicketBuilder(parking).buildClient(stay);
    g_printer = &printer;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_printer = nullptr;
    return 0;
}
