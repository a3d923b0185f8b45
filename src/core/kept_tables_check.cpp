#include "core/kept_tables_check.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>

#include "core/blocking_call.h"
#include "core/kept_table.h"

namespace tambelio {

namespace {

// The application's own connection may be in the middle of an entry.
constexpr int kBusyTimeoutMs = 10000;

}  // namespace

QStringList repairKeptTables(const QString& path) {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    db.setBusyTimeout(kBusyTimeoutMs);
    const std::vector<KeptTable> tables = keptTables();
    std::vector<const KeptTable*> wrong;
    {
        // Read first, without blocking the application's writes longer than the recount.
        SQLite::Transaction read(db);
        for (const KeptTable& table : tables) {
            if (!hasKeptTable(db, table) || !table.matchesRecount(db)) {
                wrong.push_back(&table);
            }
        }
        read.commit();
    }
    QStringList repaired;
    if (wrong.empty()) {
        return repaired;
    }
    // Counted again inside the write: whatever was written since the read is included.
    SQLite::Transaction write(db, SQLite::TransactionBehavior::IMMEDIATE);
    for (const KeptTable* table : wrong) {
        if (hasKeptTable(db, *table)) {
            refillKeptTable(db, *table);
        } else {
            ensureKeptTable(db, *table);
        }
        repaired << QString::fromStdString(table->name);
    }
    write.commit();
    return repaired;
}

QCoro::Task<QStringList> repairKeptTablesInBackground(QString path) {
    QCoro::Task<QStringList> recount =
        runOnThread<QStringList>([path = std::move(path)] { return repairKeptTables(path); });
    QStringList repaired = co_await std::move(recount);
    co_return repaired;
}

}  // namespace tambelio
