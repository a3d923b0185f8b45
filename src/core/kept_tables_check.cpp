#include "core/kept_tables_check.h"

#include <SQLiteCpp/Database.h>

#include "core/blocking_call.h"
#include "core/kept_table.h"

namespace tambelio {

namespace {

// The application's own connection may be in the middle of an entry.
constexpr int kBusyTimeoutMs = 10000;

// Ends a transaction left open by an error.
class RollbackOnError {
public:
    explicit RollbackOnError(SQLite::Database& db) : m_db(db) {}
    ~RollbackOnError() {
        if (m_open) {
            try {
                m_db.exec("ROLLBACK");
            } catch (...) {
                // The connection closes next; SQLite rolls back then.
            }
        }
    }
    void begin(const char* statement) {
        m_db.exec(statement);
        m_open = true;
    }
    void commit() {
        m_db.exec("COMMIT");
        m_open = false;
    }

private:
    SQLite::Database& m_db;
    bool m_open = false;
};

}  // namespace

QStringList repairKeptTables(const QString& path) {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    db.setBusyTimeout(kBusyTimeoutMs);
    const std::vector<KeptTable> tables = keptTables();
    std::vector<const KeptTable*> wrong;
    RollbackOnError transaction(db);
    // Read first, without blocking the application's writes longer than the recount.
    transaction.begin("BEGIN");
    for (const KeptTable& table : tables) {
        if (!hasKeptTable(db, table) || !keptTableMatches(db, table)) {
            wrong.push_back(&table);
        }
    }
    transaction.commit();
    QStringList repaired;
    if (wrong.empty()) {
        return repaired;
    }
    // Counted again inside the write: whatever was written since the read is included.
    transaction.begin("BEGIN IMMEDIATE");
    for (const KeptTable* table : wrong) {
        if (hasKeptTable(db, *table)) {
            refillKeptTable(db, *table);
        } else {
            ensureKeptTable(db, *table);
        }
        repaired << QString::fromStdString(table->name);
    }
    transaction.commit();
    return repaired;
}

QCoro::Task<QStringList> repairKeptTablesInBackground(QString path) {
    QCoro::Task<QStringList> recount =
        runOnThread<QStringList>([path = std::move(path)] { return repairKeptTables(path); });
    QStringList repaired = co_await std::move(recount);
    co_return repaired;
}

}  // namespace tambelio
