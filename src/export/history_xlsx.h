#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "core/local_date_time.h"
#include "core/models.h"
#include "export/export_progress.h"

namespace tambelio {

// The history as an .xlsx workbook: sheet "Historique" with one row per stay and a total,
// sheet "Résumé" with the stays and amounts by vehicle type. Seven XML parts written by hand,
// zipped with Deflate and dated `now`. `progress` hears of the rows written.
QByteArray buildHistoryXlsx(const HistoryFilter& filter, const LocalDateTime& now,
                            const QString& parkingName, const std::vector<ParkingSession>& stays,
                            const ExportProgress& progress = {});

}  // namespace tambelio
