// The gate as the guard feels it, on the five-year file (about 1,000,000 stays), driving the
// real screens in an offscreen window:
//   entry: from pressing "Enregistrer · ticket client" to the client ticket accepted by the
//          spooler (a raw queue of a private CUPS scheduler whose device is a loopback
//          listener, as a network receipt printer), the duplicate-plate check in the path;
//   entry with the question: the same when the plate is still inside, "Enregistrer quand
//          même ?" answered by Enter on "Enregistrer";
//   scan:  from Enter on a scanned payload to the result panel laid out.
// Every wait is bounded: a benchmark that waits too long stops with an error.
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
#include <chrono>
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

QCoro::Task<void> showPage(PageNavigator* navigator, Page* page) {
    QCoro::Task<QVariant> shown = navigator->push(page);
    const QVariant result = co_await std::move(shown);
    Q_UNUSED(result);
}

constexpr auto kLongestWait = std::chrono::seconds(30);

// Runs the event loop until `done` holds; false when it did not within kLongestWait.
template <typename Done>
bool spinUntil(Done done) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (std::chrono::milliseconds(waited.elapsed()) > kLongestWait) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// A plate of its own for each entry, so that no save meets a vehicle still inside unasked.
QString freshPlate() {
    static int next = 0;
    ++next;
    return QStringLiteral("%1 BE %2").arg(next % 90 + 10).arg(next / 90 % 9000 + 1000);
}

// One entry on the screen, from "Enregistrer · ticket client" to the spooler's acceptance;
// with `plateInside`, a stay with the same plate is inside and Enter answers the question.
void timeEntry(benchmark::State& state, bool plateInside) {
    Gate& g = *g_gate;
    for (auto _ : state) {
        const QString plate = freshPlate();
        std::optional<std::int64_t> earlier;
        if (plateInside) {
            ParkingSession stay;
            stay.vehicleType = VehicleType::moto;
            stay.enteredAt = kNow - std::chrono::hours(1);
            stay.licensePlate = plate;
            stay.ticketNumber = g.store->nextTicketBase();
            earlier = g.store->save(stay);
        }
        auto* entry = new VehicleEntryScreen(VehicleType::moto, g.ocr, *g.store, *g.printer,
                                             *g.photos, g.clock);
        detach(showPage(g.navigator, entry));
        entry->findChild<SegmentedChoice*>(QStringLiteral("helmet-choice"))->segment(1)->click();
        entry->findChild<QLineEdit*>(QStringLiteral("plate-field"))->setText(plate);
        QCoreApplication::processEvents();
        bool printed = false;
        QObject::connect(entry, &VehicleEntryScreen::clientPrintDone, [&] { printed = true; });

        g.spooler->clock.start();
        g.spooler->acceptedAt = -1;
        entry->findChild<QPushButton*>(QStringLiteral("save-print"))->click();
        if (plateInside) {
            QPushButton* save = nullptr;
            if (!spinUntil([&] {
                    save = g.frame.findChild<QPushButton*>(QStringLiteral("duplicate-save"));
                    return save != nullptr && save->isVisible();
                })) {
                state.SkipWithError("the duplicate question did not show");
                break;
            }
            // A key goes down and comes up: the button answers as it comes up.
            save->setFocus(Qt::OtherFocusReason);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(save, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(save, &release);
        }
        if (!spinUntil([&] { return printed; })) {
            state.SkipWithError("the client ticket did not reach the spooler in time");
            break;
        }
        state.SetIterationTime(static_cast<double>(g.spooler->acceptedAt) / 1e9);

        if (!entry->clientPrinted()) {
            state.SkipWithError("the client ticket was not printed");
            break;
        }
        // The stays this benchmark leaves go out, so that the number inside stays the same.
        g.store->markExited(*entry->savedSession()->id, kNow);
        if (earlier) {
            g.store->markExited(*earlier, kNow);
        }
        entry->goBack();
        QCoreApplication::processEvents();
    }
}

void entrySaveToSpooler(benchmark::State& state) {
    timeEntry(state, false);
}
BENCHMARK(entrySaveToSpooler)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3);

void entryWithDuplicateQuestion(benchmark::State& state) {
    timeEntry(state, true);
}
BENCHMARK(entryWithDuplicateQuestion)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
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
    detach(showPage(g.navigator, scan));
    QCoreApplication::processEvents();
    QLineEdit* field = scan->input()->field();
    for (auto _ : state) {
        field->setText(payload);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);

        QElapsedTimer timer;
        timer.start();
        QApplication::sendEvent(field, &enter);
        if (!spinUntil([&] { return visiblePanel(scan) != nullptr; })) {
            state.SkipWithError("no result shown");
            break;
        }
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
    // Active, as the guard's window is: the keyboard reaches the focused button.
    QApplication::setActiveWindow(&gate->frame);
    g_gate = gate.get();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_gate = nullptr;
    gate.reset();
    return 0;
}
