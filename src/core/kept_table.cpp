#include "core/kept_table.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Savepoint.h>
#include <SQLiteCpp/Statement.h>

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
    db.exec(table.fill);
    for (const KeptTable::Trigger& trigger : table.triggers) {
        db.exec("CREATE TRIGGER " + trigger.name + " " + trigger.definition);
    }
    savepoint.release();
}

}  // namespace tambelio
