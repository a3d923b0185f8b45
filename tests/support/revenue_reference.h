#pragma once

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <vector>

#include "core/db_bind.h"
#include "core/park_session_store.h"

namespace tambelio::testing {

// The twelve months of `year`, January to December, summed from the stays themselves: what
// the kept monthly sums must always give.
inline std::vector<RevenuePoint> revenueByMonthRecount(const ParkSessionStore& store, int year) {
    // The texts of month m of 2025 are exactly those in ["2025-MM", "2025-(MM+1)"), December
    // ending before "2025-13".
    const QString yearText = QString::number(year);
    const auto key = [&](int month) {
        return yearText + u'-' + QString::number(month).rightJustified(2, u'0');
    };
    SQLite::Statement query(store.database(),
                            "SELECT COUNT(*), TOTAL(amount) FROM parking_sessions "
                            "WHERE parking_id = ? AND entered_at >= ? AND entered_at < ?");
    std::vector<RevenuePoint> out;
    for (int month = 1; month <= 12; ++month) {
        query.reset();
        bindText(query, 1, store.parking().id);
        bindText(query, 2, key(month));
        bindText(query, 3, key(month + 1));
        query.executeStep();
        out.push_back({LocalDateTime::fromParts(year, month, 1), query.getColumn(0).getInt64(),
                       query.getColumn(1).getInt64()});
    }
    return out;
}

}  // namespace tambelio::testing
