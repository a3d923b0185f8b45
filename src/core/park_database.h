#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace SQLite {
class Database;
}

namespace tambelio {

inline constexpr int kSchemaVersion = 2;
inline constexpr char kDatabaseFileName[] = "tambelio.db";

// Loads SQLite and checks it by opening and closing an in-memory database.
void checkSqlite();

// Opens (or creates) the database and brings it to schema version 2 in one transaction;
// a failure rolls everything back and reaches the caller with SQLite's own message. A file
// that holds another program's tables, or that a later release stamped with a higher version,
// is left unchanged: StateError with a French message naming the file.
std::unique_ptr<SQLite::Database> openParkDatabase(const QString& path);

// Adds the plate columns a sessions table lacks (names compared without regard to case).
class PlateColumnsMigration {
public:
    explicit PlateColumnsMigration(QString table = QStringLiteral("parking_sessions"))
        : m_table(std::move(table)) {}
    const QString& table() const { return m_table; }
    // The names of the columns added, in the order added. StateError when the table is
    // missing.
    QStringList apply(SQLite::Database& db) const;

private:
    QString m_table;
};

// Column names of a table, as stored, in table order (empty when the table does not exist).
QStringList tableColumns(SQLite::Database& db, const QString& table);

}  // namespace tambelio
