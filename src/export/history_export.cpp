#include "export/history_export.h"

#include <SQLiteCpp/Database.h>

#include <QMetaObject>
#include <QPointer>
#include <atomic>
#include <memory>

#include "core/blocking_call.h"
#include "core/park_session_store.h"
#include "export/history_pdf.h"
#include "export/history_xlsx.h"

namespace tambelio {

namespace {

// An entry being saved meanwhile holds the file for a few milliseconds.
constexpr int kBusyTimeoutMs = 5000;
// Reading the stays, against building the document.
constexpr double kReadShare = 0.1;

}  // namespace

HistoryExport exportHistory(const QString& databasePath, const Parking& parking,
                            const HistoryFilter& filter, const LocalDateTime& now, bool pdf,
                            const ExportProgress& progress) {
    HistoryExport out;
    std::vector<ParkingSession> stays;
    {
        SQLite::Database db(databasePath.toStdString(), SQLite::OPEN_READONLY);
        db.setBusyTimeout(kBusyTimeoutMs);
        const ParkSessionStore store(db, parking, QString(), QString(), std::nullopt);
        stays = store.history(filter, ParkSessionStore::kNoLimit, &out.unreadable);
    }
    out.stays = static_cast<std::int64_t>(stays.size());
    const auto building = [&progress](double done) {
        if (progress) {
            progress(kReadShare + (1 - kReadShare) * done);
        }
    };
    building(0);
    out.bytes = pdf ? renderHistoryPdf(filter, now, parking.name, stays, building)
                    : buildHistoryXlsx(filter, now, parking.name, stays, building);
    return out;
}

QCoro::Task<HistoryExport> exportHistoryInBackground(QString databasePath, Parking parking,
                                                     HistoryFilter filter, LocalDateTime now,
                                                     bool pdf, QObject* context,
                                                     std::function<void(int)> percent) {
    // Lives on this thread until the build ends, after its last call: what the building
    // thread tells goes through it, and whatever is still queued when it goes is dropped.
    QObject relay;
    // Told once per whole percent, so that the caller's event loop is not flooded.
    auto last = std::make_shared<std::atomic_int>(-1);
    ExportProgress progress = [last, relay = &relay, target = QPointer<QObject>(context),
                               percent = std::move(percent)](double done) {
        const int reached = static_cast<int>(done * 100);
        if (!percent || reached == last->exchange(reached)) {
            return;
        }
        QMetaObject::invokeMethod(
            relay,
            [target, percent, reached] {
                if (target) {
                    percent(reached);
                }
            },
            Qt::QueuedConnection);
    };
    QCoro::Task<HistoryExport> building = runOnThread<HistoryExport>(
        [databasePath = std::move(databasePath), parking = std::move(parking),
         filter = std::move(filter), now, pdf, progress = std::move(progress)] {
            return exportHistory(databasePath, parking, filter, now, pdf, progress);
        });
    HistoryExport built = co_await std::move(building);
    co_return built;
}

}  // namespace tambelio
