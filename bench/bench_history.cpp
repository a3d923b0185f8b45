// The history tab on five years of a busy installation (about a million stays), as the guard or
// the owner feels it, driving the real screen in an offscreen window:
//   open:   from building the tab to its list of "Ce mois" (500 rows and the note) painted;
//   month:  from a tap on "Ce mois" on a tab showing today to the new list painted;
//   read:   the session store reading the month's first 500 stays, part of both;
//   scroll: one frame of a scroll through the 500 rows, in steps of 100 px; the counters give
//           the frames per second and the slowest frame.
//
//   bench_history [--data-dir=DIR] [Google Benchmark flags]
//
// The file is the one the storage benchmarks build once in DIR (default: $TMPDIR/tambelio-bench).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <cstdio>

#include "app/history_screen.h"
#include "core/park_session_store.h"
#include "screen_bench.h"
#include "ui/animation.h"
#include "ui/session_list_model.h"
#include "ui/session_list_view.h"
#include "ui/tambelio_theme.h"

using namespace tambelio;
using namespace tambelio::bench;

namespace {

const LocalDateTime kNow = LocalDateTime::fromParts(2026, 12, 15, 18);

ScreenServices* g_services = nullptr;

HistoryScreen* openTab() {
    auto* screen = new HistoryScreen(*g_services->controller);
    g_services->frame.setPage(screen);
    return screen;
}

// The 500 rows and, last, the note that says so.
bool showsTheMonth(HistoryScreen* screen) {
    SessionListModel* rows = screen->model();
    const QModelIndex last = rows->index(rows->rowCount() - 1, 0);
    return screen->preset() == PeriodPreset::month &&
           screen->sessions()->size() == static_cast<std::size_t>(HistoryScreen::kLimit) &&
           last.data(SessionListModel::RowKindRole).toInt() ==
               static_cast<int>(SessionListModel::RowKind::note);
}

void open(benchmark::State& state) {
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        HistoryScreen* screen = openTab();
        auto task = screen->setPreset(PeriodPreset::month);
        PaintWatch watch(screen->list()->viewport());
        untilPainted(watch);
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        if (!showsTheMonth(screen)) {
            state.SkipWithError("the tab does not show the month's first 500 stays");
            break;
        }
    }
}
BENCHMARK(open)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);

void month(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        HistoryScreen* screen = openTab();
        untilSettled(screen->list());
        auto* chip = screen->findChild<QPushButton*>(QStringLiteral("preset-month"));
        PaintWatch watch(screen->list()->viewport());
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        chip->click();
        untilPainted(watch);
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        if (!showsTheMonth(screen)) {
            state.SkipWithError("the tap does not show the month's first 500 stays");
            break;
        }
    }
}
BENCHMARK(month)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);

void read(benchmark::State& state) {
    ParkSessionStore& store = *g_services->controller->sessions();
    const auto [first, last] = HistoryScreen::presetDays(PeriodPreset::month, kNow);
    const HistoryFilter filter =
        HistoryFilter::today(kNow).copyWith(first, HistoryFilter::dayEnd(last));
    for (auto _ : state) {
        QStringList unreadable;
        benchmark::DoNotOptimize(store.history(filter, HistoryScreen::kLimit, &unreadable));
    }
}
BENCHMARK(read)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);

void scroll(benchmark::State& state) {
    HistoryScreen* screen = openTab();
    auto task = screen->setPreset(PeriodPreset::month);
    scrollThrough(state, screen->list(), 100);
}
BENCHMARK(scroll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    return runScreenBenchmarks(argc, argv, QStringLiteral("stays_1M.db"), 5 * 365 + 1, kNow,
                               g_services);
}
