/*
 * Gathers the figures of one or several session stores and folds them into a single report.
 * loadReport asks each store for its days, months, vehicle types and guards, keeps one list per
 * store, then merges them: days and months by position, vehicle types by type. The totals and the
 * average at the end work on figures already loaded and read no store. ReportStores chooses the
 * stores and must outlive any use of the pointers it hands out.
 */
#include "core/report_data.h"

#include <algorithm>
#include <chrono>

#include "core/app_controller.h"
#include "core/money.h"
#include "core/park_session_store.h"
#include "core/park_store.h"

namespace tambelio {

namespace {

constexpr int kDays = 14;

}  // namespace

std::vector<RevenuePoint> sumRevenue(const std::vector<std::vector<RevenuePoint>>& lists) {
    if (lists.empty()) {
        return {};
    }
    std::vector<RevenuePoint> out = lists.front();
    for (std::size_t l = 1; l < lists.size(); ++l) {
        const std::vector<RevenuePoint>& list = lists[l];
        // Points are matched by position, not by date, so the lists must start on the same day or
        // month. Points beyond the end of the first list are dropped.
        for (std::size_t i = 0; i < out.size() && i < list.size(); ++i) {
            out[i].count += list[i].count;
            out[i].total = saturatingAdd(out[i].total, list[i].total);
        }
    }
    return out;
}

TypeSplit mergeRevenue(const std::vector<TypeSplit>& splits) {
    TypeSplit out;
    for (const TypeSplit& split : splits) {
        for (const auto& [type, point] : split) {
            // Searching the result itself keeps the types in the order first met. A type with 3
            // stays for 1500 in one split and 2 for 1000 in the next ends as 5 stays for 2500.
            auto found = std::find_if(out.begin(), out.end(),
                                      [type](const auto& entry) { return entry.first == type; });
            if (found == out.end()) {
                out.emplace_back(type, point);
                continue;
            }
            found->second.date = point.date;
            found->second.count += point.count;
            found->second.total = saturatingAdd(found->second.total, point.total);
        }
    }
    return out;
}

TypeSplit toSplit(const std::map<VehicleType, RevenuePoint>& byVehicle) {
    return {byVehicle.begin(), byVehicle.end()};
}

ReportData loadReport(const std::vector<const ParkSessionStore*>& stores, int year,
                      const LocalDateTime& now) {
    // Thirteen days of 24 hours back; the local clock has no shifts, so this is a calendar day.
    const LocalDateTime firstDay = (now - std::chrono::hours(24 * (kDays - 1))).startOfDay();
    const LocalDateTime monthStart = LocalDateTime::fromParts(now.year(), now.month(), 1);
    const LocalDateTime todayEnd = HistoryFilter::dayEnd(now);

    std::vector<std::vector<RevenuePoint>> days;
    std::vector<std::vector<RevenuePoint>> months;
    std::vector<TypeSplit> byYear;
    std::vector<TypeSplit> byMonth;
    for (const ParkSessionStore* store : stores) {
        days.push_back(store->revenueByDay(firstDay, now));
    }
    // The months and the year's split from the kept monthly sums: reading a year of stays
    // would grow with the traffic.
    for (const ParkSessionStore* store : stores) {
        ParkSessionStore::YearRevenue read = store->yearRevenue(year);
        months.push_back(std::move(read.months));
        byYear.push_back(toSplit(read.byVehicle));
    }
    for (const ParkSessionStore* store : stores) {
        byMonth.push_back(toSplit(store->byVehicle(monthStart, todayEnd)));
    }
    const LocalDateTime todayStart = now.startOfDay();
    const LocalDateTime nextMonth = monthStart.addMonths(1);
    std::vector<std::vector<GuardTakings>> guardsToday;
    std::vector<std::vector<GuardTakings>> guardsMonth;
    for (const ParkSessionStore* store : stores) {
        guardsToday.push_back(takingsByUser(*store, todayStart, todayStart.addDays(1)));
        guardsMonth.push_back(takingsByUser(*store, monthStart, nextMonth));
    }
    // Filled by position, so the order must follow ReportData's fields. Neighbouring lists share a
    // type: swapping the year's split with the month's would still compile.
    return {sumRevenue(days),      sumRevenue(months),        mergeRevenue(byYear),
            mergeRevenue(byMonth), mergeTakings(guardsToday), mergeTakings(guardsMonth)};
}

// The active store is borrowed from the controller, not owned. Without one the list stays empty,
// and the report's days and months come out empty too.
ReportStores::ReportStores(const AppController& controller, bool allParkings) {
    ParkSessionStore* active = controller.sessions();
    if (!allParkings) {
        if (active) {
            m_stores.push_back(active);
        }
        return;
    }
    for (const Parking& parking : controller.parkings()) {
        // Read-only stores: letter "A" and nobody signed in, as for any other reader.
        m_owned.push_back(std::make_unique<ParkSessionStore>(controller.store().database(), parking,
                                                             controller.deviceId(),
                                                             QStringLiteral("A"), std::nullopt));
        // The pointer is to the store on the heap, so it stays valid when m_owned grows and moves
        // its elements.
        m_stores.push_back(m_owned.back().get());
    }
}

// Defined here because the header only declares ParkSessionStore, and unique_ptr needs the
// complete type to delete it.
ReportStores::~ReportStores() = default;

Money todayTotal(const ReportData& data) {
    return data.days.empty() ? 0 : data.days.back().total;
}

Money monthTotal(const ReportData& data, int month) {
    const auto index = static_cast<std::size_t>(month - 1);
    // Month 0 would wrap to a huge index, but the lower bound is tested as well; March reads index
    // 2.
    return month >= 1 && index < data.months.size() ? data.months[index].total : 0;
}

Money yearTotal(const ReportData& data) {
    Money sum = 0;
    for (const RevenuePoint& point : data.months) {
        sum = saturatingAdd(sum, point.total);
    }
    return sum;
}

Money dailyAverage(const std::vector<RevenuePoint>& days) {
    Money sum = 0;
    Money withStays = 0;
    for (const RevenuePoint& point : days) {
        sum = saturatingAdd(sum, point.total);
        // A day without stays does not lower the average: totals 3000, 0 and 2001 with counts 4, 0
        // and 1 give 5001 / 2 = 2500.
        if (point.count >= 1) {
            ++withStays;
        }
    }
    return withStays == 0 ? 0 : sum / withStays;
}

}  // namespace tambelio
