#pragma once

#include <QString>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/guard_takings.h"
#include "core/local_date_time.h"
#include "core/models.h"

namespace tambelio {

class AppController;
class ParkSessionStore;

// Revenue per vehicle type, in the order the types were first met.
using TypeSplit = std::vector<std::pair<VehicleType, RevenuePoint>>;

// The figures of one reports load.
struct ReportData {
    // 14 points, 13 days before today to today.
    std::vector<RevenuePoint> days;
    // 12 points, January to December of the chosen year.
    std::vector<RevenuePoint> months;
    TypeSplit byTypeYear;
    // From the first of the current month to today.
    TypeSplit byTypeMonth;
    // The stays each user recorded today, and since the first of the month.
    std::vector<GuardTakings> byGuardToday;
    std::vector<GuardTakings> byGuardMonth;
};

// What a load depends on: when it has not changed, the figures shown are current.
struct ReportKey {
    int revision = -1;
    QString parkingId;
    bool allParkings = false;
    int year = 0;
    bool operator==(const ReportKey&) const = default;
};

// Point i of the result carries the date of the first list's point i and the sums over all
// lists; as long as the first list.
std::vector<RevenuePoint> sumRevenue(const std::vector<std::vector<RevenuePoint>>& lists);
// One point per type met, in the order first met: the sums, dated as the last point added.
TypeSplit mergeRevenue(const std::vector<TypeSplit>& splits);
// A store's split in the types' order.
TypeSplit toSplit(const std::map<VehicleType, RevenuePoint>& byVehicle);

// Reads the figures of `stores` (summed) for the year `year`, as of `now`.
ReportData loadReport(const std::vector<const ParkSessionStore*>& stores, int year,
                      const LocalDateTime& now);

// The stores a load reads: the active parking's, or a read-only one per parking of the
// controller, in its order. The result owns the extra stores.
class ReportStores {
public:
    ReportStores(const AppController& controller, bool allParkings);
    ~ReportStores();
    ReportStores(const ReportStores&) = delete;
    ReportStores& operator=(const ReportStores&) = delete;

    const std::vector<const ParkSessionStore*>& stores() const { return m_stores; }

private:
    std::vector<std::unique_ptr<ParkSessionStore>> m_owned;
    std::vector<const ParkSessionStore*> m_stores;
};

// The four key figures.
// The last day's total.
Money todayTotal(const ReportData& data);
// The total of month `month` (1 to 12) of the loaded year.
Money monthTotal(const ReportData& data, int month);
Money yearTotal(const ReportData& data);
// The days' sum over the days with at least one stay, truncated; 0 when there is none.
Money dailyAverage(const std::vector<RevenuePoint>& days);

}  // namespace tambelio
