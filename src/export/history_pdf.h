#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <vector>

#include "core/local_date_time.h"
#include "core/models.h"
#include "export/export_progress.h"

// The printable history report: a header with the parking and the period, four key figures
// and one table row per stay, on as many A4 landscape pages as needed.
namespace tambelio {

// The whole document in memory. A failure of the PDF writer is a TambelioError with a French
// message. `progress` hears of the pages drawn.
QByteArray renderHistoryPdf(const HistoryFilter& filter, const LocalDateTime& now,
                            const QString& parkingName, const std::vector<ParkingSession>& stays,
                            const ExportProgress& progress = {});

// The same, built on a thread of its own from copies of the inputs, so the caller's event loop
// keeps running while it waits.
QCoro::Task<QByteArray> buildHistoryPdf(HistoryFilter filter, LocalDateTime now,
                                        QString parkingName, std::vector<ParkingSession> stays);

}  // namespace tambelio
