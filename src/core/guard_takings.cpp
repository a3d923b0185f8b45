/*
 * Sums up what users did at the gate from the parking_sessions table. shiftTakings answers for one
 * user, takingsByUser for everyone who recorded stays in one parking, and mergeTakings adds up
 * such lists from several parkings. Times are compared as texts, so the bounds and the stored
 * values must share one format that sorts in time order.
 */
#include "core/guard_takings.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <map>

#include "core/db_bind.h"
#include "core/park_session_store.h"

namespace tambelio {

namespace {

// Equal amounts fall back to the name; std::sort alone promises no order between them.
void sortByAmount(std::vector<GuardTakings>& lines) {
    std::sort(lines.begin(), lines.end(), [](const GuardTakings& a, const GuardTakings& b) {
        if (a.amount != b.amount) {
            return a.amount > b.amount;
        }
        return a.name < b.name;
    });
}

}  // namespace

GuardTakings shiftTakings(const ParkSessionStore& store, const QString& userName,
                          const LocalDateTime& since) {
    GuardTakings takings{userName};
    SQLite::Database& db = store.database();
    // TOTAL gives 0.0 over no rows, where SUM would give NULL. It adds in floating point, so it
    // raises no integer overflow; getInt64 turns the result back into an integer.
    SQLite::Statement entries(db,
                              "SELECT COUNT(*), TOTAL(amount) FROM parking_sessions "
                              "WHERE parking_id = ? AND entered_at >= ? AND entered_by = ?");
    bindText(entries, 1, store.parking().id);
    bindText(entries, 2, since.toIsoString());
    bindText(entries, 3, userName);
    if (entries.executeStep()) {
        takings.entries = entries.getColumn(0).getInt64();
        takings.amount = entries.getColumn(1).getInt64();
    }
    // Exits need their own query because they select on other columns: a stay entered before
    // `since`, or by another user, counts here when this user validated its exit.
    SQLite::Statement exits(db,
                            "SELECT COUNT(*) FROM parking_sessions "
                            "WHERE exited_by = ? AND exited_at >= ? AND parking_id = ?");
    bindText(exits, 1, userName);
    bindText(exits, 2, since.toIsoString());
    bindText(exits, 3, store.parking().id);
    if (exits.executeStep()) {
        takings.exits = exits.getColumn(0).getInt64();
    }
    return takings;
}

std::vector<GuardTakings> takingsByUser(const ParkSessionStore& store, const LocalDateTime& from,
                                        const LocalDateTime& until) {
    // The end is exclusive, so back-to-back periods do not count a stay twice: one entered exactly
    // at `until` falls into the next period.
    SQLite::Statement query(store.database(),
                            "SELECT entered_by, COUNT(*), TOTAL(amount) FROM parking_sessions "
                            "WHERE parking_id = ? AND entered_at >= ? AND entered_at < ? "
                            "GROUP BY entered_by");
    bindText(query, 1, store.parking().id);
    bindText(query, 2, from.toIsoString());
    bindText(query, 3, until.toIsoString());
    std::vector<GuardTakings> lines;
    while (query.executeStep()) {
        GuardTakings line;
        // Stays with a NULL entered_by form one group, which reads as an empty name.
        line.name = QString::fromStdString(query.getColumn(0).getString());
        line.entries = query.getColumn(1).getInt64();
        line.amount = query.getColumn(2).getInt64();
        lines.push_back(std::move(line));
    }
    sortByAmount(lines);
    return lines;
}

std::vector<GuardTakings> mergeTakings(const std::vector<std::vector<GuardTakings>>& lists) {
    std::map<QString, GuardTakings> byName;
    for (const auto& list : lists) {
        for (const GuardTakings& line : list) {
            // The name is the only key, and try_emplace leaves an existing line as it is: entries
            // of 3 in one list and 2 in another under the same name end as 5.
            GuardTakings& into =
                byName.try_emplace(line.name, GuardTakings{line.name}).first->second;
            into.entries += line.entries;
            into.exits += line.exits;
            into.amount = saturatingAdd(into.amount, line.amount);
        }
    }
    std::vector<GuardTakings> merged;
    for (auto& [name, line] : byName) {
        merged.push_back(std::move(line));
    }
    sortByAmount(merged);
    return merged;
}

}  // namespace tambelio
