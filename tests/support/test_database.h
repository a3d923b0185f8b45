#pragma once

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <QTemporaryDir>
#include <memory>

#include "core/local_date_time.h"
#include "core/park_database.h"
#include "core/park_store.h"

namespace tambelio::testing {

// A real database file in a temporary folder, opened and migrated as at start-up, with the
// park store on it.
struct TestDatabase {
    QTemporaryDir dir;
    std::unique_ptr<SQLite::Database> db;
    std::unique_ptr<ParkStore> store;

    TestDatabase() { open(); }

    QString path() const { return dir.filePath(QStringLiteral("tambelio.db")); }

    // Closes and opens the file again, as a restart would.
    void reopen() {
        store.reset();
        db.reset();
        open();
    }

    std::int64_t count(const std::string& sql) { return db->execAndGet(sql).getInt64(); }

private:
    void open() {
        db = openParkDatabase(path());
        store = std::make_unique<ParkStore>(*db);
    }
};

// Every statement of `db` fails with SQLite's "interrupted" while this lives, or until
// `release()`: a database that stops answering (a failing disk, a file taken by another
// program). Readers of a write-ahead-logged file are never locked out by another connection.
class FailingStatements {
public:
    explicit FailingStatements(SQLite::Database& db) : m_db(db.getHandle()) {
        sqlite3_progress_handler(
            m_db, 1, [](void*) { return 1; }, nullptr);
    }
    ~FailingStatements() { release(); }
    FailingStatements(const FailingStatements&) = delete;
    FailingStatements& operator=(const FailingStatements&) = delete;

    void release() { sqlite3_progress_handler(m_db, 0, nullptr, nullptr); }

private:
    sqlite3* m_db;
};

// A clock that tests move by hand.
struct FixedClock {
    std::shared_ptr<LocalDateTime> now;

    explicit FixedClock(LocalDateTime start) : now(std::make_shared<LocalDateTime>(start)) {}
    Clock clock() const {
        return [now = now] { return *now; };
    }
    void set(LocalDateTime t) { *now = t; }
    void advance(Duration d) { *now = *now + d; }
};

inline LocalDateTime at(const char* iso) {
    return LocalDateTime::parseOrThrow(QString::fromLatin1(iso));
}

}  // namespace tambelio::testing
