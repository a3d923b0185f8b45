#include "core/ticket_counter.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <string_view>
#include <unordered_map>

#include "core/db_bind.h"
#include "core/kept_table.h"

namespace tambelio {

namespace {

// Only SQL that any SQLite since 2012 understands: the triggers run in every program that
// opens the file.
constexpr const char* kCreateTable =
    "CREATE TABLE ticket_prefix_counts (prefix TEXT PRIMARY KEY, n INTEGER NOT NULL)";

// The counted key of a row: its ticket number's text before the first dash.
std::string key(const std::string& row) {
    return "substr(" + row + ".ticket_number, 1, instr(" + row + ".ticket_number, '-') - 1)";
}

std::string hasDash(const std::string& row) {
    return "instr(" + row + ".ticket_number, '-') > 0";
}

// No conflict clause: a statement's OR REPLACE or OR IGNORE would override it inside the
// trigger it fires.
std::string counted(const std::string& row) {
    return "INSERT INTO ticket_prefix_counts (prefix, n) SELECT " + key(row) + ", 0 WHERE " +
           hasDash(row) +
           " AND NOT EXISTS (SELECT 1 FROM ticket_prefix_counts WHERE prefix = " + key(row) +
           "); UPDATE ticket_prefix_counts SET n = n + 1 WHERE " + hasDash(row) +
           " AND prefix = " + key(row) + "; ";
}

std::string uncounted(const std::string& row) {
    return "UPDATE ticket_prefix_counts SET n = n - 1 WHERE " + hasDash(row) +
           " AND prefix = " + key(row) + "; DELETE FROM ticket_prefix_counts WHERE n = 0 AND " +
           hasDash(row) + " AND prefix = " + key(row) + "; ";
}

bool matchesRecount(SQLite::Database& db) {
    std::unordered_map<std::string, std::int64_t> counted;
    SQLite::Statement stays(db, "SELECT ticket_number FROM parking_sessions");
    while (stays.executeStep()) {
        const std::string_view ticket = columnText(stays.getColumn(0));
        // The text before the first dash, of the numbers that have one.
        if (const std::size_t dash = ticket.find('-'); dash != std::string_view::npos) {
            ++counted[std::string(ticket.substr(0, dash))];
        }
    }
    SQLite::Statement kept(db, "SELECT prefix, n FROM ticket_prefix_counts");
    std::size_t rows = 0;
    while (kept.executeStep()) {
        ++rows;
        const auto found = counted.find(kept.getColumn(0).getString());
        if (found == counted.end() || found->second != kept.getColumn(1).getInt64()) {
            return false;
        }
    }
    return rows == counted.size();
}

}  // namespace

KeptTable ticketPrefixCountsTable() {
    return {
        "ticket_prefix_counts",
        kCreateTable,
        "prefix, n",
        "SELECT substr(ticket_number, 1, instr(ticket_number, '-') - 1), COUNT(*) "
        "FROM parking_sessions WHERE instr(ticket_number, '-') > 0 GROUP BY 1",
        {
            {"ticket_prefix_count_insert",
             "AFTER INSERT ON parking_sessions BEGIN " + counted("NEW") + "END"},
            {"ticket_prefix_count_delete",
             "AFTER DELETE ON parking_sessions BEGIN " + uncounted("OLD") + "END"},
            {"ticket_prefix_count_update",
             "AFTER UPDATE OF ticket_number ON parking_sessions WHEN OLD.ticket_number IS NOT "
             "NEW.ticket_number BEGIN " +
                 uncounted("OLD") + counted("NEW") + "END"},
        },
        matchesRecount,
    };
}

bool hasTicketPrefixCounts(SQLite::Database& db) {
    return hasKeptTable(db, ticketPrefixCountsTable());
}

void ensureTicketPrefixCounts(SQLite::Database& db) {
    ensureKeptTable(db, ticketPrefixCountsTable());
}

std::int64_t countTicketsWithPrefix(SQLite::Database& db, const QString& prefix) {
    // A number matches when its text before the first dash equals the prefix under LIKE's
    // own comparison. That holds only for a prefix without dash or LIKE wildcard; any other is
    // counted over the stays themselves.
    const bool keyed = !prefix.contains(u'-') && !prefix.contains(u'%') && !prefix.contains(u'_');
    SQLite::Statement count(
        db, keyed ? "SELECT COALESCE(SUM(n), 0) FROM ticket_prefix_counts WHERE prefix LIKE ?"
                  : "SELECT COUNT(*) FROM parking_sessions WHERE ticket_number LIKE ?");
    bindText(count, 1, keyed ? prefix : prefix + QStringLiteral("-%"));
    count.executeStep();
    return count.getColumn(0).getInt64();
}

}  // namespace tambelio
