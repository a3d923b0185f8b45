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

// SQLite's quick check of the live file from a connection of its own: none when it passes,
// else what SQLite reported.
std::optional<QString> liveFileDamage(const QString& livePath);

// Called with the share of the copy done, 0 to 1, from the copying thread.
using BackupProgress = std::function<void(double)>;

// A consistent copy of the live file at `finalPath`: copied page by page from a connection of
// its own into `finalPath` + ".part" (the source's lock is held only for each step, so entries
// keep going), checked, then renamed over `finalPath`. On any failure the ".part" file is
// removed and `finalPath`, if it existed, is left as it was.
BackupCopyInfo writeCopy(const QString& livePath, const QString& finalPath,
                         const BackupProgress& progress = {});

// Replaces the live file, which must be closed, with `copy` once it passes its check, after
// keeping the current file as `setAside`. BackupError when anything fails; the live file is
// then as it was.
void restoreCopy(const QString& copy, const QString& livePath, const QString& setAside);

// The suffix of a copy being written: never listed, removed by the next backup.
inline constexpr char kPartSuffix[] = ".part";

}  // namespace tambelio
