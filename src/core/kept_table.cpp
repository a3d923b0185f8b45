#include "core/kept_table.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Savepoint.h>
#include <SQLiteCpp/Statement.h>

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

bool keptTableMatches(SQLite::Database& db, const KeptTable& table) {
    // The recount is read once, into a table of this connection's own temporary store.
    db.exec("DROP TABLE IF EXISTS temp.kept_recount");
    db.exec("CREATE TEMP TABLE kept_recount AS " + table.recount);
    const std::string kept = "SELECT " + table.columns + " FROM main." + table.name;
    const bool differs =
        db.execAndGet("SELECT EXISTS (SELECT * FROM temp.kept_recount EXCEPT " + kept +
                      ") OR EXISTS (" + kept + " EXCEPT SELECT * FROM temp.kept_recount)")
            .getInt() != 0;
    db.exec("DROP TABLE temp.kept_recount");
    return !differs;
}

void refillKeptTable(SQLite::Database& db, const KeptTable& table) {
    db.exec("DELETE FROM " + table.name);
    db.exec("INSERT INTO " + table.name + " (" + table.columns + ") " + table.recount);
}

}  // namespace tambelio
