#pragma once

#include <QString>
#include <compare>
#include <vector>

#include "core/local_date_time.h"

namespace tambelio {

struct YearMonth {
    int year = 0;
    int month = 0;  // 1 to 12
    auto operator<=>(const YearMonth&) const = default;
};

// The months whose file a push sends: the start time's month first and, on the first three
// days of a month, the month before too, so that exits recorded just after a month's end
// reach its file.
std::vector<YearMonth> monthsToSend(const LocalDateTime& start);

// Where each file lies in the repository.
QString parkingFilePath(const QString& parkingId);
QString etatFilePath(const QString& parkingId, const QString& deviceId);
// "parkings/<parking>/<device>/2025-03.json"
QString monthFilePath(const QString& parkingId, const QString& deviceId, YearMonth month);

}  // namespace tambelio
