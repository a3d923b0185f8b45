#include "backup/backup_copy.h"

#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include <cstdio>
#include <limits>

#include "core/auth.h"
#include "core/park_database.h"
#include "core/text_format.h"

namespace tambelio {

namespace {

// Pages copied under one hold of the source's lock: a few milliseconds, so that an entry
// waits no longer than that.
constexpr int kPagesPerStep = 256;
constexpr int kRestartsBeforeOneHold = 3;
// What the copy writes between two flushes to the disk: an entry's own flush, which waits for
// the disk, then never waits behind the whole copy (a few hundred megabytes on a slow disk).
constexpr qint64 kBytesPerFlush = 4 << 20;
constexpr int kBusyTimeoutMs = 2000;

// Renames `from` over `to` in one step, `to` replaced when it exists.
bool replaceFile(const QString& from, const QString& to) {
#ifdef Q_OS_WIN
    return MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(from).utf16()),
                       reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(to).utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

std::string local(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Every problem the quick check found, or none.
std::optional<QString> quickCheck(SQLite::Database& db) {
    SQLite::Statement check(db, "PRAGMA quick_check");
    QStringList problems;
    while (check.executeStep()) {
        problems << QString::fromStdString(check.getColumn(0).getString());
    }
    if (problems == QStringList{QStringLiteral("ok")}) {
        return std::nullopt;
    }
    return problems.mid(0, 3).join(QStringLiteral("\u00A0; "));
}

// Puts on the disk what the copy has written so far.
void flushWritten(SQLite::Database& db) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db.getHandle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) ==
            SQLITE_OK &&
        file != nullptr && file->pMethods != nullptr) {
        file->pMethods->xSync(file, SQLITE_SYNC_NORMAL);
    }
}

BackupCopyInfo readCopy(const QString& path, bool checked) {
    BackupCopyInfo info;
    info.path = path;
    info.bytes = QFileInfo(path).size();
    try {
        SQLite::Database db(local(path), SQLite::OPEN_READONLY);
        if (checked) {
            if (const auto damage = quickCheck(db)) {
                throw BackupError(
                    QStringLiteral("Copie endommagée %1\u00A0: %2").arg(quotedPath(path), *damage));
            }
        }
        info.schemaVersion = db.execAndGet("PRAGMA user_version").getInt();
        if (info.schemaVersion < 1 || info.schemaVersion > kSchemaVersion ||
            !db.tableExists("parking_sessions")) {
            throw BackupError(
                QStringLiteral("%1 n'est pas une sauvegarde que cette version peut ouvrir.")
                    .arg(quotedPath(path)));
        }
        info.stays = db.execAndGet("SELECT COUNT(*) FROM parking_sessions").getInt64();
        SQLite::Statement last(
            db, "SELECT ticket_number FROM parking_sessions ORDER BY id DESC LIMIT 1");
        if (last.executeStep()) {
            info.lastTicket = QString::fromStdString(last.getColumn(0).getString());
        }
    } catch (const SQLite::Exception& error) {
        throw BackupError(QStringLiteral("Copie illisible %1\u00A0: %2")
                              .arg(quotedPath(path), QString::fromUtf8(error.what())));
    }
    return info;
}

}  // namespace

BackupCopyInfo inspectCopy(const QString& path) {
    return readCopy(path, true);
}

BackupCopyInfo describeCopy(const QString& path) {
    return readCopy(path, false);
}

BackupCopyInfo writeCopy(const QString& livePath, const QString& finalPath,
                         const BackupProgress& progress) {
    const QString part = finalPath + QLatin1String(kPartSuffix);
    // What a killed backup left: its journal must not be played into the new copy.
    for (const char* leftover : {"-journal", "-wal", "-shm", ""}) {
        QFile::remove(part + QLatin1String(leftover));
    }
    try {
        {
            SQLite::Database source(local(livePath), SQLite::OPEN_READONLY);
            source.setBusyTimeout(kBusyTimeoutMs);
            // With a write-ahead log the copy reads one snapshot, held from start to end:
            // entries go on meanwhile and never make it start again.
            const bool snapshot = source.execAndGet("PRAGMA journal_mode").getString() == "wal";
            if (snapshot) {
                source.exec("BEGIN");
                source.execAndGet("SELECT COUNT(*) FROM sqlite_schema");
            }
            SQLite::Database target(local(part), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            {
                SQLite::Backup backup(target, source);
                // Under a rollback journal, a write by another connection starts the copy
                // again. At a gate that never pauses as long as a copy takes, the last try
                // copies the rest under one hold of the lock (an entry then waits for it,
                // within its busy timeout).
                const qint64 pageBytes = source.execAndGet("PRAGMA page_size").getInt64();
                int restarts = 0;
                int remaining = std::numeric_limits<int>::max();
                qint64 unflushed = 0;
                for (;;) {
                    const int step = backup.executeStep(
                        snapshot || restarts < kRestartsBeforeOneHold ? kPagesPerStep : -1);
                    if (step == SQLITE_DONE) {
                        break;
                    }
                    if (backup.getRemainingPageCount() > remaining) {
                        ++restarts;
                    }
                    unflushed += kPagesPerStep * pageBytes;
                    if (unflushed >= kBytesPerFlush) {
                        flushWritten(target);
                        unflushed = 0;
                    }
                    remaining = backup.getRemainingPageCount();
                    if (progress && backup.getTotalPageCount() > 0) {
                        progress(1.0 - static_cast<double>(backup.getRemainingPageCount()) /
                                           backup.getTotalPageCount());
                    }
                    if (!snapshot || step != SQLITE_OK) {
                        // Lets a waiting entry take the lock between two steps.
                        QThread::msleep(step == SQLITE_OK ? 1 : 10);
                    }
                }
            }
            // The copy stands alone (one file to carry or restore by hand), whatever the
            // live file's journal.
            target.exec("PRAGMA journal_mode = DELETE");
        }
        std::optional<QString> damage;
        {
            SQLite::Database copy(local(part), SQLite::OPEN_READONLY);
            damage = quickCheck(copy);
        }
        if (damage) {
            throw BackupDamageFound(damage->left(300));
        }
        // Checked just above: the rest is read without a second full pass.
        const BackupCopyInfo checked = describeCopy(part);
        // Replaces the day's earlier copy in one step.
        if (!replaceFile(part, finalPath)) {
            throw BackupError(
                QStringLiteral("Impossible de nommer la copie %1.").arg(quotedPath(finalPath)));
        }
        BackupCopyInfo info = checked;
        info.path = finalPath;
        if (progress) {
            progress(1.0);
        }
        return info;
    } catch (const SQLite::Exception& error) {
        QFile::remove(part);
        if ((error.getErrorCode() & 0xff) == SQLITE_CORRUPT ||
            (error.getErrorCode() & 0xff) == SQLITE_NOTADB) {
            // Read as it lies: the live file itself is damaged.
            throw BackupDamageFound(QString::fromUtf8(error.what()));
        }
        if (error.getErrorCode() == SQLITE_FULL) {
            throw BackupError(QStringLiteral("Disque plein : sauvegarde impossible dans %1.")
                                  .arg(quotedPath(finalPath)));
        }
        throw BackupError(QStringLiteral("Sauvegarde impossible dans %1\u00A0: %2")
                              .arg(quotedPath(finalPath), QString::fromUtf8(error.what())));
    } catch (...) {
        QFile::remove(part);
        throw;
    }
}

bool isAdministratorPinOf(const QString& copy, const QString& pin) {
    try {
        SQLite::Database db(local(copy), SQLite::OPEN_READONLY);
        SQLite::Statement admins(
            db, "SELECT pin_hash, salt FROM users WHERE role = 'ADMIN' AND active = 1");
        while (admins.executeStep()) {
            const QString hash = QString::fromStdString(admins.getColumn(0).getString());
            const QString salt = QString::fromStdString(admins.getColumn(1).getString());
            if (hashPin(pin, salt) == hash) {
                return true;
            }
        }
    } catch (const SQLite::Exception&) {
        // An unreadable copy has no administrator.
    }
    return false;
}

void restoreCopy(const QString& copy, const QString& livePath, const QString& setAside) {
    inspectCopy(copy);
    // A write-ahead log left by a program that did not close holds the latest entries: it
    // goes aside with its file, under the name SQLite reads with it.
    const QString liveLog = livePath + QStringLiteral("-wal");
    if (QFileInfo::exists(livePath) && !QFile::copy(livePath, setAside)) {
        throw BackupError(QStringLiteral("Impossible de garder la base actuelle dans %1.")
                              .arg(quotedPath(setAside)));
    }
    if (QFileInfo::exists(liveLog) && !QFile::copy(liveLog, setAside + QStringLiteral("-wal"))) {
        QFile::remove(setAside);
        throw BackupError(QStringLiteral("Impossible de garder la base actuelle dans %1.")
                              .arg(quotedPath(setAside)));
    }
    const QString incoming = livePath + QLatin1String(kPartSuffix);
    QFile::remove(incoming);
    if (!QFile::copy(copy, incoming)) {
        throw BackupError(QStringLiteral("Impossible de copier %1.").arg(quotedPath(copy)));
    }
    // The former file's journal and log must not be played into the restored one: they go
    // before it comes in (the former file is kept aside whole).
    for (const char* companion : {"-journal", "-wal", "-shm"}) {
        QFile::remove(livePath + QLatin1String(companion));
    }
    if (!replaceFile(incoming, livePath)) {
        QFile::remove(incoming);
        throw BackupError(QStringLiteral("Impossible de remplacer %1.").arg(quotedPath(livePath)));
    }
}

}  // namespace tambelio
