#include "core/park_database.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QDir>

#include "core/errors.h"
#include "core/revenue_month_sums.h"
#include "core/ticket_counter.h"

namespace tambelio {

namespace {

// How long a statement waits for another connection's lock before failing with
// "database is locked".
constexpr int kBusyTimeoutMs = 2000;

std::string quoted(const QString& identifier) {
    QString escaped = identifier;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return (u'"' + escaped + u'"').toStdString();
}

int userVersion(SQLite::Database& db) {
    return db.execAndGet("PRAGMA user_version").getInt();
}

struct PlateColumn {
    const char* name;
    const char* declaration;
};

constexpr PlateColumn kPlateColumns[] = {
    {"license_plate", "TEXT"},
    {"plate_capture_method", "TEXT NOT NULL DEFAULT 'AUCUN'"},
    {"plate_ocr_raw_text", "TEXT"},
    {"plate_photo_path", "TEXT"},
    {"plate_verified", "INTEGER NOT NULL DEFAULT 0"},
    {"exited_at", "TEXT"},
};

constexpr const char* kLinkColumns[] = {"parking_id", "entered_by", "exited_by", "device_id"};

void createBaseSessionsTable(SQLite::Database& db) {
    db.exec(
        "CREATE TABLE parking_sessions ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "ticket_number TEXT NOT NULL, "
        "vehicle_type TEXT NOT NULL, "
        "entered_at TEXT NOT NULL, "
        "helmet_count INTEGER NOT NULL DEFAULT 0, "
        "amount INTEGER NOT NULL DEFAULT 0)");
}

// Indexes that keep the stays' queries fast at a million rows; none changes a result.
struct SpeedIndex {
    const char* name;
    const char* definition;
};

constexpr SpeedIndex kSpeedIndexes[] = {
    // A ticket prefix the counts cannot answer is counted with LIKE "PGA-%", which ignores
    // ASCII case: a NOCASE index lets SQLite read just that range.
    {"idx_sessions_ticket_nocase", "ON parking_sessions(ticket_number COLLATE NOCASE)"},
    // The open stays of a parking: the inside figure and list.
    {"idx_sessions_open", "ON parking_sessions(parking_id, entered_at) WHERE exited_at IS NULL"},
    // Figures and revenue series read only these columns.
    {"idx_sessions_figures", "ON parking_sessions(parking_id, entered_at, amount, vehicle_type)"},
    // A user's exits since signing in.
    {"idx_sessions_exits", "ON parking_sessions(exited_by, exited_at) WHERE exited_at IS NOT NULL"},
};

void createSpeedIndexes(SQLite::Database& db) {
    for (const SpeedIndex& index : kSpeedIndexes) {
        db.exec(std::string("CREATE INDEX IF NOT EXISTS ") + index.name + " " + index.definition);
    }
}

bool hasVersion2Sessions(SQLite::Database& db) {
    QStringList columns;
    for (const QString& name : tableColumns(db, QStringLiteral("parking_sessions"))) {
        columns << name.toLower();
    }
    return columns.contains(u"parking_id") && columns.contains(u"exited_at") &&
           columns.contains(u"amount") && columns.contains(u"vehicle_type") &&
           columns.contains(u"ticket_number");
}

bool speedIndexesMissing(SQLite::Database& db) {
    SQLite::Statement existing(db, "SELECT name FROM sqlite_master WHERE type = 'index'");
    QStringList names;
    while (existing.executeStep()) {
        names << QString::fromStdString(existing.getColumn(0).getString());
    }
    bool missing = false;
    for (const SpeedIndex& index : kSpeedIndexes) {
        missing |= !names.contains(QLatin1String(index.name));
    }
    return missing;
}

// Queries need these indexes and the kept figures, so every opening ends with them, whatever
// its path: a file migrated before they existed or written since by an older release gets
// them once; one that has them runs no schema statement.
void addMissingSchemaParts(SQLite::Database& db) {
    const bool indexesMissing = speedIndexesMissing(db);
    if (!indexesMissing && hasTicketPrefixCounts(db) && hasRevenueMonthSums(db)) {
        return;
    }
    // A file stamped 2 without the columns these parts need is left as it is.
    if (!hasVersion2Sessions(db)) {
        return;
    }
    if (indexesMissing) {
        SQLite::Transaction transaction(db);
        createSpeedIndexes(db);
        transaction.commit();
    }
    ensureTicketPrefixCounts(db);
    ensureRevenueMonthSums(db);
}

void upgradeToVersion2(SQLite::Database& db) {
    PlateColumnsMigration().apply(db);

    // SQLite column names are case-insensitive: an existing "Parking_Id" already is the
    // column, and adding it again would fail the whole upgrade on every start.
    QStringList existing;
    for (const QString& name : tableColumns(db, QStringLiteral("parking_sessions"))) {
        existing << name.toLower();
    }
    for (const char* column : kLinkColumns) {
        if (!existing.contains(QLatin1String(column))) {
            db.exec(std::string("ALTER TABLE parking_sessions ADD COLUMN ") + column + " TEXT");
        }
    }
    db.exec(
        "CREATE INDEX IF NOT EXISTS idx_sessions_parking_date "
        "ON parking_sessions(parking_id, entered_at)");
    db.exec("CREATE INDEX IF NOT EXISTS idx_sessions_ticket ON parking_sessions(ticket_number)");
    db.exec(
        "CREATE TABLE IF NOT EXISTS parkings ("
        "id TEXT PRIMARY KEY, "
        "name TEXT NOT NULL, "
        "code TEXT NOT NULL, "
        "prices_json TEXT NOT NULL, "
        "helmet_price INTEGER NOT NULL DEFAULT 0, "
        "allow_empty_plate INTEGER NOT NULL DEFAULT 1, "
        "vehicles TEXT, "
        "created_at TEXT NOT NULL)");
    db.exec(
        "CREATE TABLE IF NOT EXISTS users ("
        "id TEXT PRIMARY KEY, "
        "name TEXT NOT NULL, "
        "role TEXT NOT NULL, "
        "pin_hash TEXT NOT NULL, "
        "salt TEXT NOT NULL, "
        "active INTEGER NOT NULL DEFAULT 1)");
    db.exec("CREATE TABLE IF NOT EXISTS app_meta (key TEXT PRIMARY KEY, value TEXT)");
    createSpeedIndexes(db);
    ensureTicketPrefixCounts(db);
    ensureRevenueMonthSums(db);
}

// Reads the last row of every table: a file cut short fails here, at start-up, with SQLite's
// own message, rather than in the middle of a guard's work. Cheap: one path down each tree.
void checkReadable(SQLite::Database& db) {
    SQLite::Statement tables(db,
                             "SELECT name FROM sqlite_master WHERE type = 'table' "
                             "AND name NOT LIKE 'sqlite_%' AND sql NOT LIKE '%WITHOUT ROWID%'");
    std::vector<std::string> probes;
    while (tables.executeStep()) {
        probes.push_back("SELECT * FROM " +
                         quoted(QString::fromStdString(tables.getColumn(0).getString())) +
                         " ORDER BY rowid DESC LIMIT 1");
    }
    for (const std::string& sql : probes) {
        SQLite::Statement probe(db, sql);
        while (probe.executeStep()) {
        }
    }
}

int userTableCount(SQLite::Database& db) {
    return db
        .execAndGet(
            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' "
            "AND name NOT LIKE 'sqlite_%'")
        .getInt();
}

// Files this release must not write: another program's database at our place, or one stamped
// by a later release, whose schema we cannot know. Both are left exactly as they are.
void refuseForeignOrNewer(SQLite::Database& db, int version, const QString& path) {
    const QString where = QDir::toNativeSeparators(path);
    // A new file is empty; a file of ours always has its version set with its tables.
    const bool foreign = version < 0 || (version == 0 && userTableCount(db) > 0) ||
                         (version > kSchemaVersion && userTableCount(db) > 0 &&
                          tableColumns(db, QStringLiteral("parking_sessions")).isEmpty());
    if (foreign) {
        throw StateError(
            QStringLiteral("Ce fichier n'est pas une base TAMBELIO\u00A0: «\u00A0%1\u00A0». "
                           "Déplacez-le ou renommez-le, puis réessayez.")
                .arg(where));
    }
    if (version > kSchemaVersion) {
        throw StateError(
            QStringLiteral("Base créée par une version plus récente de TAMBELIO "
                           "(«\u00A0%1\u00A0», version %2)\u00A0: mettez à jour le programme.")
                .arg(where)
                .arg(version));
    }
}

}  // namespace

void checkSqlite() {
    SQLite::Database memory(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    memory.execAndGet("SELECT sqlite_version()");
}

QStringList tableColumns(SQLite::Database& db, const QString& table) {
    SQLite::Statement info(db, "PRAGMA table_info(" + quoted(table) + ")");
    QStringList names;
    while (info.executeStep()) {
        names << QString::fromStdString(info.getColumn("name").getString());
    }
    return names;
}

QStringList PlateColumnsMigration::apply(SQLite::Database& db) const {
    const QStringList columns = tableColumns(db, m_table);
    if (columns.isEmpty()) {
        throw StateError(
            QStringLiteral("Table \"%1\" introuvable\u00A0: vérifiez le nom de la table "
                           "des sessions.")
                .arg(m_table));
    }
    QStringList existing;
    for (const QString& name : columns) {
        existing << name.toLower();
    }
    QStringList added;
    const std::string table = quoted(m_table);
    for (const PlateColumn& column : kPlateColumns) {
        if (existing.contains(QLatin1String(column.name))) {
            continue;
        }
        db.exec("ALTER TABLE " + table + " ADD COLUMN " + column.name + " " + column.declaration);
        added << QString::fromLatin1(column.name);
    }
    db.exec("CREATE INDEX IF NOT EXISTS " +
            quoted(QStringLiteral("idx_") + m_table + QStringLiteral("_license_plate")) + " ON " +
            table + "(license_plate)");
    return added;
}

std::unique_ptr<SQLite::Database> openParkDatabase(const QString& path) {
    auto db = std::make_unique<SQLite::Database>(path.toStdString(),
                                                 SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db->setBusyTimeout(kBusyTimeoutMs);
    db->exec("PRAGMA foreign_keys = ON");
    // A row replaced by INSERT OR REPLACE is deleted: its delete trigger must fire too.
    db->exec("PRAGMA recursive_triggers = ON");

    const int version = userVersion(*db);
    refuseForeignOrNewer(*db, version, path);
    // Readers on connections of their own (backups, exports) then work on a snapshot: they
    // never hold up an entry, and an entry never makes them start again. Where the file system
    // cannot share the index (some network shares), SQLite keeps the rollback journal.
    db->exec("PRAGMA journal_mode = WAL");
    if (version != kSchemaVersion) {
        SQLite::Transaction transaction(*db);
        if (version == 0) {
            createBaseSessionsTable(*db);
            upgradeToVersion2(*db);
        } else if (version == 1) {
            upgradeToVersion2(*db);
        }
        db->exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
        transaction.commit();
    }
    addMissingSchemaParts(*db);
    checkReadable(*db);
    return db;
}

}  // namespace tambelio
