/*
 * Computes the figures shown in the remote view from plain stays. The functions keep no state and
 * take `now` as an argument, so one reading can use a single instant throughout. Sums go through
 * saturatingAdd.
 */
#include "sync/remote_figures.h"

#include "core/money.h"

namespace tambelio {

ParkingStats summarize(const std::vector<ParkingSession>& stays, const LocalDateTime& now,
                       std::int64_t inside) {
    // Stays are assigned by entry time, from midnight of today or of the 1st, so one that entered
    // yesterday and left today adds nothing to today's total.
    const LocalDateTime today = now.startOfDay();
    const LocalDateTime monthStart = LocalDateTime::fromParts(now.year(), now.month(), 1);
    ParkingStats stats;
    stats.inside = inside;
    for (const ParkingSession& stay : stays) {
        if (stay.enteredAt >= today) {
            ++stats.todayCount;
            stats.todayTotal = saturatingAdd(stats.todayTotal, stay.amount());
        }
        if (stay.enteredAt >= monthStart) {
            stats.monthTotal = saturatingAdd(stats.monthTotal, stay.amount());
        }
    }
    return stats;
}

std::vector<RevenuePoint> dailyRevenue(const std::vector<ParkingSession>& stays,
                                       const LocalDateTime& firstDay, const LocalDateTime& now) {
    std::vector<RevenuePoint> points;
    // A `firstDay` after today gives no points at all.
    const LocalDateTime last = now.startOfDay();
    // addDays moves by the calendar, never by 24 hours.
    for (LocalDateTime day = firstDay.startOfDay(); day <= last; day = day.addDays(1)) {
        points.push_back({day, 0, 0});
    }
    for (const ParkingSession& stay : stays) {
        // Stays before the first day are dropped here, as a negative difference would turn into a
        // huge index. With a first day of the 1st, an entry on the 3rd at 14:00 gives 48 h / 24 h
        // = index 2.
        if (points.empty() || stay.enteredAt < points.front().date) {
            continue;
        }
        // The local clock has no shifts: days are 24 hours apart, and the date check keeps any
        // point honest.
        const auto index = static_cast<std::size_t>(
            (stay.enteredAt.startOfDay() - points.front().date) / std::chrono::hours(24));
        if (index < points.size() && points[index].date == stay.enteredAt.startOfDay()) {
            ++points[index].count;
            points[index].total = saturatingAdd(points[index].total, stay.amount());
        }
    }
    return points;
}

bool isStale(const std::optional<LocalDateTime>& time, const LocalDateTime& now) {
    // Exactly 40 minutes is still fresh, and so is a time later than `now`.
    return !time || now - *time > std::chrono::minutes(40);
}

QString incompleteNotice(std::int64_t unreadableFiles) {
    if (unreadableFiles <= 0) {
        return {};
    }
    return QStringLiteral("Données incomplètes\u00A0: ") + QString::number(unreadableFiles) +
           (unreadableFiles >= 2 ? QStringLiteral(" fichiers illisibles")
                                 : QStringLiteral(" fichier illisible"));
}

}  // namespace tambelio
