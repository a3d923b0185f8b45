/*
 * Names the daily copies and decides which ones have outlived their use. Names and days convert
 * both ways, so a folder listing is enough to know what exists and no index is kept.
 * daysToRemove() gathers the days to keep in one set, filled by three rules that may pick the same
 * day, and returns the remainder.
 */
#include "backup/backup_plan.h"

#include <QDateTime>
#include <algorithm>
#include <set>

namespace tambelio {

namespace {

const QString kPrefix = QStringLiteral("tambelio-");
const QString kSuffix = QStringLiteral(".db");
constexpr int kDaily = 7;
constexpr int kWeekly = 4;
constexpr int kMonthly = 12;

// The latest day of each of the `count` latest periods that `period` tells apart.
template <typename Period>
void keepLatestOfEach(const std::vector<QDate>& newestFirst, int count, Period period,
                      std::set<QDate>& kept) {
    std::set<decltype(period(QDate()))> seen;
    for (const QDate& day : newestFirst) {
        // Counts periods that hold a copy, not calendar periods: a month without backups uses up
        // no place.
        if (static_cast<int>(seen.size()) == count) {
            return;
        }
        if (seen.insert(period(day)).second) {
            kept.insert(day);
        }
    }
}

}  // namespace

QString backupFileName(const QDate& day) {
    return kPrefix + day.toString(Qt::ISODate) + kSuffix;
}

std::optional<QDate> backupDay(const QString& fileName) {
    // Exactly 22 characters: the longer set-aside names fail here, so pruning never sees them.
    if (!fileName.startsWith(kPrefix) || !fileName.endsWith(kSuffix) ||
        fileName.size() != kPrefix.size() + 10 + kSuffix.size()) {
        return std::nullopt;
    }
    const QDate day = QDate::fromString(fileName.mid(kPrefix.size(), 10), Qt::ISODate);
    return day.isValid() ? std::optional(day) : std::nullopt;
}

QString setAsideFileName(const QDateTime& at) {
    return kPrefix + QStringLiteral("avant-restauration-") +
           at.toString(QStringLiteral("yyyy-MM-dd-HHmmss")) + kSuffix;
}

std::vector<QDate> daysToRemove(std::vector<QDate> days, const QDate& keep) {
    std::sort(days.begin(), days.end(), std::greater<>());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    // Put in first, since a clock set back can make it older than the other days.
    std::set<QDate> kept{keep};
    for (std::size_t i = 0; i < days.size() && i < kDaily; ++i) {
        kept.insert(days[i]);
    }
    keepLatestOfEach(
        days, kWeekly,
        [](const QDate& day) {
            int year = 0;
            const int week = day.weekNumber(&year);
            // The year is the ISO week's own: 2024-12-30 falls in week 1 of 2025 and gives 202501.
            return year * 100 + week;
        },
        kept);
    keepLatestOfEach(
        days, kMonthly, [](const QDate& day) { return day.year() * 12 + day.month(); }, kept);
    std::vector<QDate> removed;
    for (const QDate& day : days) {
        if (!kept.contains(day)) {
            removed.push_back(day);
        }
    }
    return removed;
}

}  // namespace tambelio
