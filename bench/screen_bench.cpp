/*
 * Runs the application's widgets and services under Google Benchmark, on a stored dataset and with
 * a clock that stands still. runScreenBenchmarks prepares the process, opens the data, builds one
 * ScreenServices and lends it to the benchmarks through a pointer that is valid only during the
 * run. Scrolling is timed from moving the scroll bar to the paint that follows, which PaintWatch
 * notices as an event filter while the event loop is turned by hand.
 */
#include "screen_bench.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>

#include "core/memory_policy.h"
#include "sync/token_protection.h"
#include "tickets/linux_printer.h"
#include "ui/session_list_view.h"
#include "ui/tambelio_theme.h"

namespace tambelio::bench {

// Must run before QApplication is created, which is when Qt reads the platform name. A platform
// already set in the environment is kept, so the screens can also be shown on a real display.
void prepareScreenProcess() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    keepFreedMemoryForReuse();
}

// The order matters: each service takes references to those built before it, and the controller,
// which needs nearly all of them, comes last.
ScreenServices::ScreenServices(Dataset dataset, LocalDateTime now)
    : data(std::move(dataset)), clock([now] { return now; }) {
    store = std::make_unique<ParkStore>(*data.db);
    auth = std::make_unique<AuthService>(*store, clock);
    photos = std::make_unique<PlatePhotoStore>(folder.path(), 7);
    preferences =
        std::make_unique<QSettings>(folder.filePath(QStringLiteral("p.ini")), QSettings::IniFormat);
    printer = std::make_unique<BluetoothThermalPrinter>(std::make_unique<LinuxPrinterApi>(),
                                                        *preferences, clock);
    // Not configured: the benchmarks push nowhere.
    sync = std::make_unique<SyncService>(
        *store,
        SyncConfigStore(*store, TokenProtector(folder.filePath(QStringLiteral("sync.key")))), clock,
        SyncService::Options{});
    controller =
        std::make_unique<AppController>(*auth, ocr, *photos, *printer, *store, *sync, clock);
    controller->load();
    frame.resize(560, 940);
    frame.show();
}

ScreenServices::~ScreenServices() {
    // The body runs before any member is destroyed, so the frame lets go of its page while the
    // controller and services still exist.
    frame.setPage(nullptr);
}

PaintWatch::PaintWatch(QWidget* widget) : m_widget(widget) {
    widget->installEventFilter(this);
}

PaintWatch::~PaintWatch() {
    if (m_widget) {
        m_widget->removeEventFilter(this);
    }
}

// The flag goes up just before the widget paints, since a filter sees the event first. Returning
// false lets the paint go on.
bool PaintWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_widget && event->type() == QEvent::Paint) {
        painted = true;
    }
    return false;
}

// The flag is read only after processEvents returns, when the paint has been carried out. There is
// no time limit, so the caller must have caused a repaint.
void untilPainted(PaintWatch& watch) {
    while (!watch.painted) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// Waits at least 50 ms, even when no entrance is playing, and longer until the entrance ends.
void untilSettled(SessionListView* list) {
    QElapsedTimer settle;
    settle.start();
    while (list->isEntering() || settle.elapsed() < 50) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// A positive step is a distance in scroll bar units; zero or less moves by one viewport height.
void scrollThrough(benchmark::State& state, SessionListView* list, int step) {
    QScrollBar* bar = list->verticalScrollBar();
    const int move = step > 0 ? step : list->viewport()->height();
    // Past the entrance, as a guard scrolling a list already shown.
    untilSettled(list);
    std::int64_t frames = 0;
    double total = 0.0;
    double slowest = 0.0;
    for (auto _ : state) {
        bar->setValue(0);
        QCoreApplication::processEvents();
        double scroll = 0.0;
        while (bar->value() < bar->maximum()) {
            // Installed before the bar moves, so the paint that the move causes cannot be missed.
            PaintWatch watch(list->viewport());
            QElapsedTimer timer;
            timer.start();
            // The last move is cut to the end: with a maximum of 1000 and moves of 300, the stops
            // are 300, 600, 900 and 1000, four frames.
            bar->setValue(std::min(bar->maximum(), bar->value() + move));
            untilPainted(watch);
            const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
            scroll += seconds;
            slowest = std::max(slowest, seconds);
            ++frames;
        }
        // Only the scrolling counts, not the return to the top. The benchmark must be registered
        // with UseManualTime for this value to be used.
        state.SetIterationTime(scroll);
        total += scroll;
    }
    state.counters["frames"] =
        static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.counters["fps"] = static_cast<double>(frames) / total;
    state.counters["frame_ms"] = total * 1e3 / static_cast<double>(frames);
    state.counters["slowest_ms"] = slowest * 1e3;
}

int runScreenBenchmarks(int argc, char** argv, const QString& file, int days, LocalDateTime now,
                        ScreenServices*& services, const std::function<void(Dataset&)>& prepare) {
    QString dir;
    std::vector<char*> args = takeDataDirectory(argc, argv, dir);
    prepareScreenProcess();
    int count = static_cast<int>(args.size());
    // QApplication keeps a reference to count, which must therefore outlive it. It removes Qt's
    // own flags before Google Benchmark reads the rest.
    QApplication app(count, args.data());
    benchmark::Initialize(&count, args.data());
    applyParkLook(app);

    Dataset data = openDataset({dir + u'/' + file, days, now});
    if (prepare) {
        prepare(data);
    }
    std::fprintf(stderr, "%lld séjours\n", static_cast<long long>(data.stays));
    // Declared after app, so the widgets are destroyed before the QApplication they need.
    auto owned = std::make_unique<ScreenServices>(std::move(data), now);
    services = owned.get();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    services = nullptr;
    return 0;
}

}  // namespace tambelio::bench
