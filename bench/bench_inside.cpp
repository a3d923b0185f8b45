// The vehicles-inside tab with 10,000 stays inside (a busy event, or stays never closed), as
// the guard feels it, driving the real screen in an offscreen window:
//   open:    from building the tab to its list laid out and painted;
//   read:    the session store reading the stays inside, part of the opening;
//   search:  from a keystroke in the search field to the filtered list painted;
//   chip:    from a tap on a vehicle-type chip to the reloaded list painted;
//   scroll:  one frame of a scroll from the top to the bottom (move, then paint), in steps of
//            100 px (a fast fling) or of a whole page; the counters give the frames per second
//            over the full scroll and the slowest frame.
//
//   bench_inside [--data-dir=DIR] [Google Benchmark flags]
//
// The file (25 days of a busy installation, 10,000 of its main parking's stays left open) is
// built once in DIR (default: $TMPDIR/tambelio-bench).
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>

#include "app/app_frame.h"
#include "app/inside_screen.h"
#include "core/app_controller.h"
#include "core/park_session_store.h"
#include "screen_bench.h"
#include "ui/session_list_model.h"
#include "ui/session_list_view.h"
#include "ui/tambelio_theme.h"

using namespace tambelio;
using namespace tambelio::bench;

namespace {

const LocalDateTime kNow = LocalDateTime::fromParts(2026, 12, 15, 18);
constexpr int kInside = 10'000;

ScreenServices* g_services = nullptr;

// Closes every stay of the parking but its `count` latest entries.
void leaveInside(SQLite::Database& db, const QString& parkingId, int count) {
    SQLite::Statement closeAll(db,
                               "UPDATE parking_sessions SET exited_at = entered_at "
                               "WHERE parking_id = ? AND exited_at IS NULL");
    closeAll.bind(1, parkingId.toStdString());
    closeAll.exec();
    SQLite::Statement reopen(db,
                             "UPDATE parking_sessions SET exited_at = NULL, exited_by = NULL "
                             "WHERE id IN (SELECT id FROM parking_sessions WHERE parking_id = ? "
                             "ORDER BY entered_at DESC LIMIT ?)");
    reopen.bind(1, parkingId.toStdString());
    reopen.bind(2, count);
    reopen.exec();
}

InsideScreen* openTab() {
    auto* screen = new InsideScreen(*g_services->controller);
    g_services->frame.setPage(screen);
    return screen;
}

void open(benchmark::State& state) {
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        InsideScreen* screen = openTab();
        PaintWatch watch(screen->list()->viewport());
        untilPainted(watch);
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        if (screen->model()->rowCount() != kInside) {
            state.SkipWithError("the tab does not show every stay inside");
            break;
        }
    }
}
BENCHMARK(open)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);

// The part of the opening that is the store reading the stays.
void read(benchmark::State& state) {
    ParkSessionStore& store = *g_services->controller->sessions();
    for (auto _ : state) {
        QStringList unreadable;
        benchmark::DoNotOptimize(store.inside(std::nullopt, &unreadable));
    }
}
BENCHMARK(read)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);

void search(benchmark::State& state) {
    InsideScreen* screen = openTab();
    QCoreApplication::processEvents();
    QLineEdit* field = screen->findChild<QLineEdit*>(QStringLiteral("inside-search"));
    // Typing "12" then erasing it, one key at a time.
    const std::array<int, 4> keys{Qt::Key_1, Qt::Key_2, Qt::Key_Backspace, Qt::Key_Backspace};
    std::size_t next = 0;
    for (auto _ : state) {
        const int key = keys[next++ % keys.size()];
        const QString text = key == Qt::Key_Backspace ? QString() : QString(QChar(key));
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        PaintWatch watch(screen->list()->viewport());
        QElapsedTimer timer;
        timer.start();
        QApplication::sendEvent(field, &press);
        untilPainted(watch);
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(search)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40)->Repetitions(3);

void chip(benchmark::State& state) {
    InsideScreen* screen = openTab();
    QCoreApplication::processEvents();
    const std::array<const char*, 3> chips{"chip-moto", "chip-voiture", "chip-all"};
    std::size_t next = 0;
    for (auto _ : state) {
        auto* button =
            screen->findChild<QPushButton*>(QString::fromLatin1(chips[next++ % chips.size()]));
        PaintWatch watch(screen->list()->viewport());
        QElapsedTimer timer;
        timer.start();
        button->click();
        untilPainted(watch);
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(chip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30)->Repetitions(3);

// One iteration is a full scroll from the top to the bottom, one frame per step: move the list
// by the step, then paint. state.range(0) is the step in px, 0 for a whole page.
void scroll(benchmark::State& state) {
    InsideScreen* screen = openTab();
    QCoreApplication::processEvents();
    scrollThrough(state, screen->list(), static_cast<int>(state.range(0)));
}
BENCHMARK(scroll)
    ->Arg(100)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    return runScreenBenchmarks(argc, argv, QStringLiteral("inside_10k.db"), 25, kNow, g_services,
                               [](Dataset& data) {
                                   leaveInside(*data.db, data.mainParking.id, kInside);
                                   std::fprintf(stderr, "%d au parking\n", kInside);
                               });
}
