#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "core/local_date_time.h"
#include "core/models.h"

namespace tambelio {

// The figures of `stays` as of `now`: today's count and total, the month's total; `inside`
// as given.
ParkingStats summarize(const std::vector<ParkingSession>& stays, const LocalDateTime& now,
                       std::int64_t inside);

// One point per calendar day from `firstDay` to now's day, both included.
std::vector<RevenuePoint> dailyRevenue(const std::vector<ParkingSession>& stays,
                                       const LocalDateTime& firstDay, const LocalDateTime& now);

// Absent, or more than 40 minutes before now.
bool isStale(const std::optional<LocalDateTime>& time, const LocalDateTime& now);

// "Données incomplètes : 3 fichiers illisibles": figures that leave files out say so. Empty
// when none was left out.
QString incompleteNotice(std::int64_t unreadableFiles);

}  // namespace tambelio
