#pragma once

#include <SQLiteCpp/Database.h>
#include <benchmark/benchmark.h>

#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/app_frame.h"
#include "core/app_controller.h"
#include "core/auth.h"
#include "core/park_store.h"
#include "plaque/plate_ocr_service.h"
#include "plaque/plate_parser.h"
#include "plaque/plate_photo_store.h"
#include "storage_dataset.h"
#include "sync/sync_service.h"
#include "tickets/bluetooth_printer.h"

// What the benchmarks that drive a tab screen share: the services as start-up builds them on a
// dataset, a 560 × 940 frame, and a way to wait for a paint.
namespace tambelio {
class SessionListView;
}

namespace tambelio::bench {

// The offscreen platform unless one is chosen, and the memory policy of the application; call
// before the QApplication is built.
void prepareScreenProcess();

struct ScreenServices {
    ScreenServices(Dataset dataset, LocalDateTime now);
    ~ScreenServices();

    Dataset data;
    Clock clock;
    std::unique_ptr<ParkStore> store;
    std::unique_ptr<AuthService> auth;
    PlateParser parser{PlateParser::standardFormats()};
    PlateOcrService ocr{parser};
    QTemporaryDir folder;
    std::unique_ptr<PlatePhotoStore> photos;
    std::unique_ptr<QSettings> preferences;
    std::unique_ptr<BluetoothThermalPrinter> printer;
    std::unique_ptr<SyncService> sync;
    std::unique_ptr<AppController> controller;
    AppFrame frame;
};

// Notes when a widget has been painted.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget);
    ~PaintWatch() override;
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_widget;
};

// The main() of a screen benchmark: the application with the park's look, the dataset `file`
// of the data folder (--data-dir=DIR, default $TMPDIR/tambelio-bench) as of `now`, `prepare`
// run on it, the services in `services` while the benchmarks run.
int runScreenBenchmarks(int argc, char** argv, const QString& file, int days, LocalDateTime now,
                        ScreenServices*& services,
                        const std::function<void(Dataset&)>& prepare = {});

// Runs the event loop until `watch` saw a paint; the paint has ended when this returns.
void untilPainted(PaintWatch& watch);

// Waits until the list's rows have finished entering.
void untilSettled(SessionListView* list);

// One iteration is a full scroll of `list` from the top to the bottom, one frame per step of
// `step` px (its page when 0): move, then paint. The counters give the frames per scroll,
// the frames per second, the mean frame and the slowest one.
void scrollThrough(benchmark::State& state, SessionListView* list, int step);

}  // namespace tambelio::bench
