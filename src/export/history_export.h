#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "core/local_date_time.h"
#include "core/models.h"
#include "export/export_progress.h"

class QObject;

namespace tambelio {

// A history report as exported: the PDF report or the workbook of every stay of the period.
struct HistoryExport {
    QByteArray bytes;
    // The stays it holds.
    std::int64_t stays = 0;
    // Ticket numbers of rows that could not be read as stays, left out of it.
    QStringList unreadable;
};

// Reads every stay of `filter` in `parking` (newest first, as the history lists them) from the
// database file at `databasePath`, over a read-only connection of its own, and builds the
// report: `pdf` true for the PDF, else the workbook. A report that names a period holds the
// whole period, however many stays it has.
HistoryExport exportHistory(const QString& databasePath, const Parking& parking,
                            const HistoryFilter& filter, const LocalDateTime& now, bool pdf,
                            const ExportProgress& progress = {});

// The same on a thread of its own. `percent` hears, on `context`'s thread, each whole percent
// reached; nothing after `context` is gone.
QCoro::Task<HistoryExport> exportHistoryInBackground(QString databasePath, Parking parking,
                                                     HistoryFilter filter, LocalDateTime now,
                                                     bool pdf, QObject* context,
                                                     std::function<void(int)> percent);

}  // namespace tambelio
