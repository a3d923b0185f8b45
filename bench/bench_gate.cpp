// The gate as the guard feels it, on the five-year file (about 1,000,000 stays), driving the
// real screens in an offscreen window:
//   entry: from pressing "Enregistrer · ticket client" to the client ticket accepted by the
//          spooler (a raw queue of a private CUPS scheduler whose device is a loopback
//          listener, as a network receipt printer);
//   scan:  from Enter on a scanned payload to the result panel laid out.
//
//   bench_gate [--data-dir=DIR] [Google Benchmark flags]
//
// The file is built once in DIR (default: $TMPDIR/tambelio-bench), shared with bench_storage.
#include <SQLiteCpp/Database.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

#include "app/app_frame.h"
#include "bench_queue.h"
#include "core/error_hooks.h"
#include "core/memory_policy.h"
#include "core/park_session_store.h"
#include "plaque/plate_ocr_service.h"
#include "plaque/plate_parser.h"
#include "plaque/plate_photo_store.h"
#include "plaque/vehicle_entry_screen.h"
#include "storage_dataset.h"
#include "tickets/bluetooth_printer.h"
#include "tickets/desktop_scan_input.h"
#include "tickets/linux_printer.h"
#include "tickets/ticket_qr.h"
#include "tickets/ticket_scan_screen.h"
#include "tickets/ticket_scan_service.h"
#include "ui/animation.h"
#include "ui/page_navigator.h"
#include "ui/segmented_choice.h"
#include "ui/tambelio_theme.h"

using namespace tambelio;
using namespace tambelio::bench;

namespace {

const LocalDateTime kNow = LocalDateTime::fromParts(2026, 12, 15, 18);

// The real back-end, noting when the spooler took the last job.
class SpoolerClock final : public BluetoothPrinterApi {
public:
    explicit SpoolerClock(std::unique_ptr<BluetoothPrinterApi> api) : m_api(std::move(api)) {}

    QElapsedTimer clock;
    qint64 acceptedAt = -1;  // ns on `clock`

    QCoro::Task<bool> permissionGranted() override { return m_api->permissionGranted(); }
    QCoro::Task<std::vector<BtDevice>> pairedDevices() override { return m_api->pairedDevices(); }
    QCoro::Task<bool> connect(QString address) override { return m_api->connect(address); }
    QCoro::Task<bool> isConnected() override { return m_api->isConnected(); }
    QCoro::Task<bool> disconnect() override { return m_api->disconnect(); }
    QCoro::Task<bool> write(QByteArray bytes) override {
        QCoro::Task<bool> job = m_api->write(std::move(bytes));
        const bool accepted = co_await std::move(job);
        acceptedAt = clock.nsecsElapsed();
        co_return accepted;
    }

private:
    std::unique_ptr<BluetoothPrinterApi> m_api;
};

// Everything the two screens need, as start-up builds it.
struct Gate {
    Dataset data;
    std::unique_ptr<ParkSessionStore> store;
    PlateParser parser{PlateParser::standardFormats()};
    PlateOcrService ocr{parser};
    QTemporaryDir folder;
    std::unique_ptr<PlatePhotoStore> photos;
    std::unique_ptr<QSettings> preferences;
    SpoolerClock* spooler = nullptr;
    std::unique_ptr<BluetoothThermalPrinter> printer;
    AppFrame frame;
    PageNavigator* navigator = new PageNavigator(new QWidget);
    Clock clock = [] { return kNow; };
};

Gate* g_gate = nullptr;

QCoro::Task<void> pushPage(PageNavigator* navigator, Page* page) {
    QCoro::Task<QVariant> shown = navigator->push(page);
    const QVariant result = co_await std::move(shown);
    Q_UNUSED(result);
}

// Runs the event loop until `done` holds.
template <typename Done>
void spinUntil(Done done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
}

void entrySaveToSpooler(benchmark::State& state) {
    Gate& g = *g_gate;
    const QString plate = QStringLiteral("11 AB 2345");
    // A vehicle with this plate still inside would make each save ask "Enregistrer quand
    // même ?": the stays this benchmark leaves go out, before and after each entry.
    while (const std::optional<ParkingSession> inside = g.store->insideWithPlate(plate)) {
        g.store->markExited(*inside->id, kNow);
    }
    for (auto _ : state) {
        auto* entry = new VehicleEntryScreen(VehicleType::moto, g.ocr, *g.store, *g.printer,
                                             *g.photos, g.clock);
        detach(pushPage(g.navigator, entry));
        entry->findChild<SegmentedChoice*>(QStringLiteral("helmet-choice"))->segment(1)->click();
        entry->findChild<QLineEdit*>(QStringLiteral("plate-field"))->setText(plate);
        QCoreApplication::processEvents();
        bool printed = false;
        QObject::connect(entry, &VehicleEntryScreen::clientPrintDone, [&] { printed = true; });

        g.spooler->clock.start();
        g.spooler->acceptedAt = -1;
        entry->findChild<QPushButton*>(QStringLiteral("save-print"))->click();
        spinUntil([&] { return printed; });
        state.SetIterationTime(static_cast<double>(g.spooler->acceptedAt) / 1e9);

        if (!entry->clientPrinted()) {
            state.SkipWithError("the client ticket was not printed");
            break;
        }
        g.store->markExited(*entry->savedSession()->id, kNow);
        entry->goBack();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(entrySaveToSpooler)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3);

QWidget* visiblePanel(QWidget* scan) {
    for (QWidget* panel : scan->findChildren<QWidget*>(QStringLiteral("scan-result"))) {
        if (panel->isVisible()) {
            return panel;
        }
    }
    return nullptr;
}

void scanEnterToResult(benchmark::State& state) {
    Gate& g = *g_gate;
    const std::vector<ParkingSession> inside = g.store->inside();
    if (inside.empty()) {
        state.SkipWithError("no stay inside");
        return;
    }
    const ParkingSession& stay = inside.front();
    const QString payload = TicketQr::encode(stay.ticketNumber + QStringLiteral("-C"), stay);
    auto* scan = new TicketScanScreen(std::make_unique<TicketScanService>(*g.store, g.clock),
                                      QStringLiteral("FCFA"));
    detach(pushPage(g.navigator, scan));
    QCoreApplication::processEvents();
    QLineEdit* field = scan->input()->field();
    for (auto _ : state) {
        field->setText(payload);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);

        QElapsedTimer timer;
        timer.start();
        QApplication::sendEvent(field, &enter);
        spinUntil([&] { return visiblePanel(scan) != nullptr; });
        // Laid out and painted, as the guard sees it.
        visiblePanel(scan)->repaint();
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);

        visiblePanel(scan)->findChild<QPushButton*>(QStringLiteral("scan-next"))->click();
        // The panel left behind goes now, not at the next turn of a loop that never returns.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    scan->goBack();
    QCoreApplication::processEvents();
}
BENCHMARK(scanEnterToResult)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    QString dir;
    std::vector<char*> args = takeDataDirectory(argc, argv, dir);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    keepFreedMemoryForReuse();
    int count = static_cast<int>(args.size());
    QApplication app(count, args.data());
    benchmark::Initialize(&count, args.data());
    applyParkLook(app);

    BenchQueue queue(QStringLiteral("Caisse_banc"));
    if (!queue.start()) {
        return 1;
    }

    auto gate = std::make_unique<Gate>();
    gate->data = openDataset({dir + QStringLiteral("/stays_1M.db"), 5 * 365 + 1, kNow});
    std::fprintf(stderr, "1M : %lld séjours\n", static_cast<long long>(gate->data.stays));
    gate->store = std::make_unique<ParkSessionStore>(*gate->data.db, gate->data.mainParking,
                                                     QStringLiteral("bench001"),
                                                     QStringLiteral("A"), QStringLiteral("Awa"));
    gate->photos = std::make_unique<PlatePhotoStore>(gate->folder.path(), 7);
    gate->preferences = std::make_unique<QSettings>(gate->folder.filePath(QStringLiteral("p.ini")),
                                                    QSettings::IniFormat);
    auto spooler = std::make_unique<SpoolerClock>(std::make_unique<LinuxPrinterApi>());
    gate->spooler = spooler.get();
    gate->printer = std::make_unique<BluetoothThermalPrinter>(std::move(spooler),
                                                              *gate->preferences, gate->clock);
    QCoro::waitFor(gate->printer->select(queue.device()));
    gate->frame.resize(560, 940);
    gate->frame.setPage(gate->navigator);
    gate->frame.show();
    g_gate = gate.get();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_gate = nullptr;
    gate.reset();
    return 0;
}
