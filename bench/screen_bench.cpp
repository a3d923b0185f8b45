#include "screen_bench.h"

#include <QCoreApplication>

#include "core/memory_policy.h"
#include "tickets/linux_printer.h"

namespace tambelio::bench {

void prepareScreenProcess() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    keepFreedMemoryForReuse();
}

ScreenServices::ScreenServices(Dataset dataset, LocalDateTime now)
    : data(std::move(dataset)), clock([now] { return now; }) {
    store = std::make_unique<ParkStore>(*data.db);
    auth = std::make_unique<AuthService>(*store, clock);
    photos = std::make_unique<PlatePhotoStore>(folder.path(), 7);
    preferences =
        std::make_unique<QSettings>(folder.filePath(QStringLiteral("p.ini")), QSettings::IniFormat);
    printer = std::make_unique<BluetoothThermalPrinter>(std::make_unique<LinuxPrinterApi>(),
                                                        *preferences, clock);
    controller = std::make_unique<AppController>(*auth, ocr, *photos, *printer, *store, clock);
    controller->load();
    frame.resize(560, 940);
    frame.show();
}

ScreenServices::~ScreenServices() {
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

bool PaintWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_widget && event->type() == QEvent::Paint) {
        painted = true;
    }
    return false;
}

void untilPainted(PaintWatch& watch) {
    while (!watch.painted) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

}  // namespace tambelio::bench
