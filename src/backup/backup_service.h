#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "backup/backup_copy.h"
#include "core/local_date_time.h"

namespace tambelio {

class ParkStore;

// A copy in the backup folder, with the day it was taken.
struct DatedBackup {
    QDate day;
    BackupCopyInfo info;
};

// The copies in `folder` that this release can open, newest first (blocking: each is opened and
// its stays counted).
std::vector<DatedBackup> copiesIn(const QString& folder);

// Daily verified copies of the database file into a backup folder, the check of the live
// file that comes with each, and the restore of a copy over the live file.
class BackupService : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString livePath;
        // "Sauvegardes" in the documents' "TAMBELIO" folder, unless a test names another.
        QString defaultFolder;
    };

    BackupService(ParkStore& store, Clock clock, Options options);

    // The folder copies go to: the one chosen, when it can be written, else the default one.
    QString folder() const;
    // The administrator's choice; none for the default folder.
    std::optional<QString> chosenFolder() const;
    void setChosenFolder(std::optional<QString> folder);
    // Why the chosen folder is not used, when it is not.
    std::optional<QString> folderProblem() const;

    // The last backup's start and its outcome ("" for a success, else the message).
    std::optional<LocalDateTime> lastBackup() const;
    std::optional<QString> lastFailure() const;
    // Set when the last check of the live file failed, until a backup passes or a restore.
    std::optional<QString> damageNotice() const;
    bool isRunning() const { return m_running; }

    // Backs up unless a backup ran today already.
    void backUpIfDue();
    // Checks the live file, then writes today's copy, checks it and removes the copies no
    // longer kept. Raises BackupError with the French message; progress() meanwhile.
    QCoro::Task<BackupCopyInfo> backUpNow();
    // Every copy in the folder, newest first, each opened and counted.
    QCoro::Task<std::vector<DatedBackup>> copies();

    // Asks the application to restore `copy`: it closes every service, then runs
    // restoreStep(copy) and starts again.
    void requestRestore(const QString& copy) { emit restoreRequested(copy); }
    // Replaces the live file (closed by then) with `copy` after keeping the current file in the
    // backup folder; returns where it was kept. BackupError when the copy fails its check or a
    // file cannot be written: the live file is then as it was.
    std::function<QString()> restoreStep(const QString& copy) const;

signals:
    void updated();
    void restoreRequested(const QString& copy);
    // The share done of the running backup, 0 to 1.
    void progress(double done);

private:
    ParkStore& m_store;
    Clock m_clock;
    Options m_options;
    bool m_running = false;
};

}  // namespace tambelio
