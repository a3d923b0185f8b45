#pragma once

#include <SQLiteCpp/Database.h>

#include <QString>
#include <string>

namespace tambelio::testing {

// The sessions table as the earlier release created it.
inline constexpr const char* kVersion1Sessions =
    "CREATE TABLE parking_sessions ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "ticket_number TEXT NOT NULL, "
    "vehicle_type TEXT NOT NULL, "
    "entered_at TEXT NOT NULL, "
    "helmet_count INTEGER NOT NULL DEFAULT 0, "
    "amount INTEGER NOT NULL DEFAULT 0)";

inline constexpr const char* kVersion1Rows =
    "INSERT INTO parking_sessions (ticket_number, vehicle_type, entered_at, helmet_count, amount) "
    "VALUES ('PK-000001', 'MOTO', '2024-06-01T08:00:00.000', 1, 150), "
    "('PK-000002', 'VOITURE', '2024-06-01T09:30:00.250', 0, 300)";

// A database written by the earlier release at `path`: base sessions table, two rows,
// version 1, plus whatever `extra` adds.
inline void writeVersion1File(const QString& path, const std::string& extra = {}) {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(kVersion1Sessions);
    db.exec(kVersion1Rows);
    if (!extra.empty()) {
        db.exec(extra);
    }
    db.exec("PRAGMA user_version = 1");
}

}  // namespace tambelio::testing
