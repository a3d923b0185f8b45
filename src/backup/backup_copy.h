#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "core/errors.h"

namespace tambelio {

// A backup that could not be written or a copy that does not pass its check; the message is
// French and names the file.
class BackupError : public TambelioError {
public:
    using TambelioError::TambelioError;
};

// The fresh copy failed SQLite's quick check: the backup copies pages as they are, so the damage
// is the live file's.
class BackupDamageFound : public BackupError {
public:
    using BackupError::BackupError;
};

// What a copy holds, read back from it.
struct BackupCopyInfo {
    QString path;
    qint64 bytes = 0;
    qint64 stays = 0;
    // The ticket number of the latest entry; empty when the copy holds no stay.
    QString lastTicket;
    int schemaVersion = 0;
};

// Opens the file read-only and checks it: SQLite's quick check, a schema version this release
// can open (older ones are migrated when opened), the stays table. BackupError otherwise.
BackupCopyInfo inspectCopy(const QString& path);
// The same without the quick check, which reads the whole file: for a list of copies.
BackupCopyInfo describeCopy(const QString& path);

// Called with the share of the copy done, 0 to 1, from the copying thread.
using BackupProgress = std::function<void(double)>;

// A consistent copy of the live file at `finalPath`: copied page by page from a connection of
// its own into `finalPath` + ".part" (from one snapshot of a write-ahead-logged file, or holding
// a rollback-journaled file's lock only for each step, so entries keep going), checked, then
// renamed over `finalPath`, a file of its own without a log. On any failure the ".part" file is
// removed and `finalPath`, if it existed, is left as it was; BackupDamageFound when the copy's
// quick check fails, which is the live file's own check without holding its lock meanwhile.
BackupCopyInfo writeCopy(const QString& livePath, const QString& finalPath,
                         const BackupProgress& progress = {});

// Replaces the live file, which must be closed, with `copy` once it passes its check, after
// keeping the current file as `setAside` (with its write-ahead log, when one was left). BackupError
// when anything fails; the live file is then as it was.
void restoreCopy(const QString& copy, const QString& livePath, const QString& setAside);

// True when `pin` is the PIN of an active administrator of the copy: whoever restores a copy
// outside the application must be one of its administrators.
bool isAdministratorPinOf(const QString& copy, const QString& pin);

// The suffix of a copy being written: never listed, removed by the next backup.
inline constexpr char kPartSuffix[] = ".part";

}  // namespace tambelio
