// The reports tab on five years of a busy installation (about a million stays over four
// parkings), driven in an offscreen window:
//   load:   the figures of every parking summed (14 days, 12 months, the year's and the
//           month's split by type), as one change of choice reads them;
//   open:   from building the tab to its figures of every parking painted;
//   growth: the chart's 800 ms growth after a change of mode, frame by frame: each frame is the
//           window's whole update (layout, paint, flush); the counters give the frames per
//           second delivered, the frames per second the mean frame would allow, the mean frame
//           and the slowest one.
//
//   bench_reports [--data-dir=DIR] [Google Benchmark flags]
//
// The file is the one the storage benchmarks build once in DIR (default: $TMPDIR/tambelio-bench).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

#include "app/reports_screen.h"
#include "core/guard_takings.h"
#include "core/park_session_store.h"
#include "core/report_data.h"
#include "screen_bench.h"
#include "support/revenue_reference.h"
#include "ui/animation.h"
#include "ui/revenue_bar_chart.h"
#include "ui/tambelio_theme.h"

using namespace tambelio;
using namespace tambelio::bench;

namespace {

const LocalDateTime kNow = LocalDateTime::fromParts(2026, 12, 15, 18);

ScreenServices* g_services = nullptr;

void load(benchmark::State& state) {
    const AppController& controller = *g_services->controller;
    Money year = 0;
    for (auto _ : state) {
        const ReportStores stores(controller, true);
        const ReportData data = loadReport(stores.stores(), kNow.year(), kNow);
        year = yearTotal(data);
        benchmark::DoNotOptimize(year);
    }
    state.counters["parkings"] = static_cast<double>(controller.parkings().size());
    if (year <= 0) {
        state.SkipWithError("no revenue read");
    }
}
BENCHMARK(load)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);

// The load's reads over every parking, one at a time: 0 the 14 days, 1 the 12 months and 2 the
// year by type summed from the stays (for comparison), 3 the month by type; 4 the months and the
// year by type from the kept monthly sums, as the load reads them; 5 the month split by user.
void loadPart(benchmark::State& state) {
    const ReportStores stores(*g_services->controller, true);
    const LocalDateTime first = kNow.addDays(-13).startOfDay();
    const LocalDateTime yearStart = LocalDateTime::fromParts(kNow.year(), 1, 1);
    const LocalDateTime yearEnd = LocalDateTime::fromParts(kNow.year(), 12, 31, 23, 59, 59);
    const LocalDateTime monthStart = LocalDateTime::fromParts(kNow.year(), kNow.month(), 1);
    for (auto _ : state) {
        for (const ParkSessionStore* store : stores.stores()) {
            switch (state.range(0)) {
                case 0:
                    benchmark::DoNotOptimize(store->revenueByDay(first, kNow));
                    break;
                case 1:
                    benchmark::DoNotOptimize(testing::revenueByMonthRecount(*store, kNow.year()));
                    break;
                case 2:
                    benchmark::DoNotOptimize(store->byVehicle(yearStart, yearEnd));
                    break;
                case 3:
                    benchmark::DoNotOptimize(
                        store->byVehicle(monthStart, HistoryFilter::dayEnd(kNow)));
                    break;
                case 4:
                    benchmark::DoNotOptimize(store->yearRevenue(kNow.year()));
                    break;
                default:
                    benchmark::DoNotOptimize(
                        takingsByUser(*store, monthStart, monthStart.addMonths(1)));
                    break;
            }
        }
    }
}
BENCHMARK(loadPart)
    ->DenseRange(0, 5)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3);

ReportsScreen* openAll() {
    auto* screen = new ReportsScreen(*g_services->controller);
    g_services->frame.setPage(screen);
    screen->setAllParkings(true);
    while (!screen->data()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return screen;
}

void open(benchmark::State& state) {
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        ReportsScreen* screen = openAll();
        PaintWatch watch(screen->chart());
        untilPainted(watch);
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(open)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

// Times each update of the window: the event is delivered inside the filter.
class FrameClock : public QObject {
public:
    explicit FrameClock(QWidget* window) : m_window(window) { window->installEventFilter(this); }
    ~FrameClock() override { m_window->removeEventFilter(this); }
    std::vector<double> frames;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_window || event->type() != QEvent::UpdateRequest || m_inside) {
            return false;
        }
        m_inside = true;
        QElapsedTimer timer;
        timer.start();
        QCoreApplication::sendEvent(watched, event);
        frames.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        m_inside = false;
        return true;
    }

private:
    QWidget* m_window;
    bool m_inside = false;
};

void growth(benchmark::State& state) {
    anim::setInstant(false);
    ReportsScreen* screen = openAll();
    std::vector<double> frames;
    double seconds = 0;
    for (auto _ : state) {
        FrameClock clock(&g_services->frame);
        QElapsedTimer timer;
        timer.start();
        // A new chart, which grows from nothing.
        screen->setMonthly(!screen->monthly());
        RevenueBarChart* chart = screen->chart();
        while (chart->growth() < 1) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        frames.insert(frames.end(), clock.frames.begin(), clock.frames.end());
    }
    if (frames.empty()) {
        state.SkipWithError("no frame painted");
        return;
    }
    double sum = 0;
    for (double f : frames) {
        sum += f;
    }
    const double mean = sum / static_cast<double>(frames.size());
    state.counters["frames"] =
        static_cast<double>(frames.size()) / static_cast<double>(state.iterations());
    state.counters["fps"] = static_cast<double>(frames.size()) / seconds;
    state.counters["fps_possible"] = 1000.0 / mean;
    state.counters["frame_ms"] = mean;
    state.counters["slowest_ms"] = *std::max_element(frames.begin(), frames.end());
}
BENCHMARK(growth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    return runScreenBenchmarks(argc, argv, QStringLiteral("stays_1M.db"), 5 * 365 + 1, kNow,
                               g_services);
}
