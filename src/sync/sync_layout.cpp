/*
 * Decides which month files a push covers and builds the repository path of each published file,
 * with device files one folder below their parking.
 */
#include "sync/sync_layout.h"

namespace tambelio {

namespace {

// Days of a month whose push also re-sends the month before.
constexpr int kCatchUpDays = 3;

QString parkingFolder(const QString& parkingId) {
    return QStringLiteral("parkings/") + parkingId;
}

}  // namespace

std::vector<YearMonth> monthsToSend(const LocalDateTime& start) {
    std::vector<YearMonth> months{{start.year(), start.month()}};
    if (start.day() <= kCatchUpDays) {
        // January steps back into the previous year: a start on 2 January 2025 gives 2025-01, then
        // 2024-12. From the 4th on, only the current month is returned.
        months.push_back(start.month() == 1 ? YearMonth{start.year() - 1, 12}
                                            : YearMonth{start.year(), start.month() - 1});
    }
    return months;
}

QString parkingFilePath(const QString& parkingId) {
    return parkingFolder(parkingId) + QStringLiteral("/parking.json");
}

QString etatFilePath(const QString& parkingId, const QString& deviceId) {
    return parkingFolder(parkingId) + u'/' + deviceId + QStringLiteral("/etat.json");
}

QString monthFilePath(const QString& parkingId, const QString& deviceId, YearMonth month) {
    // The month is padded to two digits, so March gives "03" and names sort by date.
    return parkingFolder(parkingId) + u'/' + deviceId + u'/' + QString::number(month.year) + u'-' +
           QStringLiteral("%1").arg(month.month, 2, 10, QChar(u'0')) + QStringLiteral(".json");
}

}  // namespace tambelio
