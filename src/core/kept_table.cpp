/*
 * Checks, builds and refills tables of derived figures, each with the triggers that maintain it.
 * ensureKeptTable() asks hasKeptTable() first; if a part is missing, it drops what is left and
 * creates the table, its rows (through refillKeptTable()) and its triggers again inside one
 * savepoint. The helpers for text and sums read values in C++ the way SQLite does.
 */
#include "core/kept_table.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Savepoint.h>
#include <SQLiteCpp/Statement.h>

#include <limits>

#include "core/revenue_month_sums.h"
#include "core/ticket_counter.h"

namespace tambelio {

bool hasKeptTable(SQLite::Database& db, const KeptTable& table) {
    SQLite::Statement tableFound(
        db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
    tableFound.bind(1, table.name);
    tableFound.executeStep();
    if (tableFound.getColumn(0).getInt() != 1) {
        return false;
    }
    SQLite::Statement triggerFound(db,
                                   "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' "
                                   "AND name = ? AND tbl_name = 'parking_sessions'");
    for (const KeptTable::Trigger& trigger : table.triggers) {
        // SQLite refuses to bind on a statement that has been stepped and not reset, so each name
        // after the first needs this.
        triggerFound.reset();
        triggerFound.bind(1, trigger.name);
        triggerFound.executeStep();
        if (triggerFound.getColumn(0).getInt() != 1) {
            return false;
        }
    }
    return true;
}

void ensureKeptTable(SQLite::Database& db, const KeptTable& table) {
    if (hasKeptTable(db, table)) {
        return;
    }
    // A part missing means the figures may have missed writes: everything is built again.
    // A savepoint: this also runs inside the schema upgrade's transaction.
    SQLite::Savepoint savepoint(db, table.name);
    // The triggers belong to parking_sessions, so dropping the kept table alone would leave them
    // behind and CREATE TRIGGER would fail on a name already taken.
    for (const KeptTable::Trigger& trigger : table.triggers) {
        db.exec("DROP TRIGGER IF EXISTS " + trigger.name);
    }
    db.exec("DROP TABLE IF EXISTS " + table.name);
    db.exec(table.create);
    refillKeptTable(db, table);
    for (const KeptTable::Trigger& trigger : table.triggers) {
        db.exec("CREATE TRIGGER " + trigger.name + " " + trigger.definition);
    }
    savepoint.release();
}

std::vector<KeptTable> keptTables() {
    return {ticketPrefixCountsTable(), revenueMonthSumsTable()};
}

std::string_view columnText(const SQLite::Column& column) {
    const char* text = column.getText("");
    // getText() has to come first: it converts the value to UTF-8, and the byte count is then that
    // of the converted text.
    return {text, static_cast<std::size_t>(column.getBytes())};
}

std::string_view leadingCharacters(std::string_view text, int count) {
    std::size_t end = 0;
    for (int taken = 0; end < text.size() && taken < count; ++taken) {
        // Past the lead byte and its continuation bytes (10xxxxxx).
        ++end;
        // With "éa" and count 1, end goes to 1, then past the byte 0xA9 to 2, so the character is
        // not cut in half.
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            ++end;
        }
    }
    return text.substr(0, end);
}

std::int64_t castToInteger(double sum) {
    // 2^63 is exact as a double; every double below it converts.
    constexpr double kLimit = 9223372036854775808.0;
    // Clamped before the cast, because converting a double outside the 64-bit range is undefined
    // behaviour in C++.
    if (sum >= kLimit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (sum <= -kLimit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(sum);
}

void refillKeptTable(SQLite::Database& db, const KeptTable& table) {
    db.exec("DELETE FROM " + table.name);
    db.exec("INSERT INTO " + table.name + " (" + table.columns + ") " + table.recount);
}

}  // namespace tambelio
