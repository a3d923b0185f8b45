#include "core/revenue_month_sums.h"

#include <string>

#include "core/kept_table.h"

namespace tambelio {

namespace {

// Only SQL that any SQLite since 2012 understands, as for the ticket counts.
constexpr const char* kCreateTable =
    "CREATE TABLE revenue_month_sums (parking_id TEXT NOT NULL, month TEXT NOT NULL, "
    "vehicle_type TEXT NOT NULL, n INTEGER NOT NULL, total INTEGER NOT NULL, "
    "PRIMARY KEY (parking_id, month, vehicle_type))";

std::string keyOf(const std::string& row) {
    return "parking_id = " + row + ".parking_id AND month = substr(" + row +
           ".entered_at, 1, 7) AND vehicle_type = " + row + ".vehicle_type";
}

std::string counted(const std::string& row) {
    return "INSERT INTO revenue_month_sums (parking_id, month, vehicle_type, n, total) SELECT " +
           row + ".parking_id, substr(" + row + ".entered_at, 1, 7), " + row +
           ".vehicle_type, 0, 0 WHERE " + row +
           ".parking_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM revenue_month_sums WHERE " +
           keyOf(row) + "); UPDATE revenue_month_sums SET n = n + 1, total = total + " + row +
           ".amount WHERE " + keyOf(row) + "; ";
}

std::string uncounted(const std::string& row) {
    return "UPDATE revenue_month_sums SET n = n - 1, total = total - " + row + ".amount WHERE " +
           keyOf(row) + "; DELETE FROM revenue_month_sums WHERE n = 0 AND " + keyOf(row) + "; ";
}

}  // namespace

KeptTable revenueMonthSumsTable() {
    return {
        "revenue_month_sums",
        kCreateTable,
        "parking_id, month, vehicle_type, n, total",
        // TOTAL, not SUM: a damaged amount must not fail the recount with an overflow.
        "SELECT parking_id, substr(entered_at, 1, 7), vehicle_type, COUNT(*), "
        "CAST(TOTAL(amount) AS INTEGER) FROM parking_sessions WHERE parking_id IS NOT NULL "
        "GROUP BY 1, 2, 3",
        {
            {"revenue_month_sum_insert",
             "AFTER INSERT ON parking_sessions BEGIN " + counted("NEW") + "END"},
            {"revenue_month_sum_delete",
             "AFTER DELETE ON parking_sessions BEGIN " + uncounted("OLD") + "END"},
            {"revenue_month_sum_update",
             "AFTER UPDATE OF parking_id, entered_at, vehicle_type, amount ON parking_sessions "
             "WHEN OLD.parking_id IS NOT NEW.parking_id OR OLD.entered_at IS NOT NEW.entered_at "
             "OR OLD.vehicle_type IS NOT NEW.vehicle_type OR OLD.amount IS NOT NEW.amount "
             "BEGIN " +
                 uncounted("OLD") + counted("NEW") + "END"},
        },
    };
}

bool hasRevenueMonthSums(SQLite::Database& db) {
    return hasKeptTable(db, revenueMonthSumsTable());
}

void ensureRevenueMonthSums(SQLite::Database& db) {
    ensureKeptTable(db, revenueMonthSumsTable());
}

}  // namespace tambelio
