/*
 * Describes a table of stay counts and amounts per parking, month and vehicle type, and the
 * triggers that keep it in step with parking_sessions. The trigger bodies are put together from
 * two pieces of SQL, one adding a stay to its group and one taking it out. The same description
 * serves both the check for the table and its creation. Triggers, recount query and matchesRecount
 * must all form groups the same way, or a correct table would be taken for a wrong one.
 */
#include "core/revenue_month_sums.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <string>
#include <string_view>
#include <unordered_map>

#include "core/kept_table.h"

namespace tambelio {

namespace {

// Only SQL that any SQLite since 2012 understands, as for the ticket counts.
constexpr const char* kCreateTable =
    "CREATE TABLE revenue_month_sums (parking_id TEXT NOT NULL, month TEXT NOT NULL, "
    "vehicle_type TEXT NOT NULL, n INTEGER NOT NULL, total INTEGER NOT NULL, "
    "PRIMARY KEY (parking_id, month, vehicle_type))";

// `row` is NEW or OLD. An = with NULL is not true in SQL, so a stay without a parking matches no
// group and the updates need no test of their own.
std::string keyOf(const std::string& row) {
    return "parking_id = " + row + ".parking_id AND month = substr(" + row +
           ".entered_at, 1, 7) AND vehicle_type = " + row + ".vehicle_type";
}

// Inserts an empty group if there is none, then adds to it, so first and later stays take the same
// path: a stay of 500 turns (0, 0) into (1, 500), and one of 700 then makes it (2, 1200).
std::string counted(const std::string& row) {
    return "INSERT INTO revenue_month_sums (parking_id, month, vehicle_type, n, total) SELECT " +
           row + ".parking_id, substr(" + row + ".entered_at, 1, 7), " + row +
           ".vehicle_type, 0, 0 WHERE " + row +
           ".parking_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM revenue_month_sums WHERE " +
           keyOf(row) + "); UPDATE revenue_month_sums SET n = n + 1, total = total + " + row +
           ".amount WHERE " + keyOf(row) + "; ";
}

// A group that falls to 0 stays is deleted, because the recount yields no empty groups and a
// leftover row would make matchesRecount fail.
std::string uncounted(const std::string& row) {
    return "UPDATE revenue_month_sums SET n = n - 1, total = total - " + row + ".amount WHERE " +
           keyOf(row) + "; DELETE FROM revenue_month_sums WHERE n = 0 AND " + keyOf(row) + "; ";
}

// One group's key: its three texts, each ended by a NUL.
void keyOf(std::string& key, std::string_view parking, std::string_view month,
           std::string_view type) {
    key.clear();
    for (std::string_view part : {parking, month, type}) {
        key.append(part);
        // Without the NUL, "ab" then "c" and "a" then "bc" would give the same key.
        key.push_back('\0');
    }
}

bool matchesRecount(SQLite::Database& db) {
    struct Sum {
        std::int64_t n = 0;
        double total = 0;
    };
    std::unordered_map<std::string, Sum> counted;
    std::string key;
    SQLite::Statement stays(db,
                            "SELECT parking_id, entered_at, vehicle_type, amount "
                            "FROM parking_sessions WHERE parking_id IS NOT NULL");
    while (stays.executeStep()) {
        keyOf(key, columnText(stays.getColumn(0)),
              leadingCharacters(columnText(stays.getColumn(1)), 7), columnText(stays.getColumn(2)));
        Sum& sum = counted[key];
        ++sum.n;
        // As TOTAL adds them: NULL as nothing, other values as their double.
        sum.total += stays.getColumn(3).getDouble();
    }
    SQLite::Statement kept(db,
                           "SELECT parking_id, month, vehicle_type, n, total "
                           "FROM revenue_month_sums");
    std::size_t rows = 0;
    while (kept.executeStep()) {
        ++rows;
        keyOf(key, columnText(kept.getColumn(0)), columnText(kept.getColumn(1)),
              columnText(kept.getColumn(2)));
        const auto found = counted.find(key);
        if (found == counted.end() || found->second.n != kept.getColumn(3).getInt64() ||
            castToInteger(found->second.total) != kept.getColumn(4).getInt64()) {
            return false;
        }
    }
    // Each kept row has matched a group of its own, since the primary key rules out duplicates;
    // equal counts therefore mean that no recounted group is missing from the table.
    return rows == counted.size();
}

}  // namespace

// The update trigger compares with IS NOT because <> gives NULL when one side is NULL, and a stay
// that gains a parking would go uncounted. It takes the old values out before adding the new, so a
// stay moved from March to April leaves one group and joins the other.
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
        matchesRecount,
    };
}

bool hasRevenueMonthSums(SQLite::Database& db) {
    return hasKeptTable(db, revenueMonthSumsTable());
}

void ensureRevenueMonthSums(SQLite::Database& db) {
    ensureKeptTable(db, revenueMonthSumsTable());
}

}  // namespace tambelio
