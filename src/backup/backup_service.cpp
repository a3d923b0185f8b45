/*
 * Takes the daily backup from the moment it falls due to its recorded outcome. The service gathers
 * what it needs on its own thread, hands the copying and pruning to a worker as a self-contained
 * job, then resumes to store the result as meta entries and announce it. Those entries are the
 * lasting state that the getters read back, while m_running only covers the backup in progress.
 * Restoring is prepared here as a closure and run later by the caller, once the live file is
 * closed.
 */
#include "backup/backup_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include "backup/backup_plan.h"
#include "core/app_paths.h"
#include "core/blocking_call.h"
#include "core/error_hooks.h"
#include "core/errors.h"
#include "core/park_store.h"
#include "core/text_format.h"

namespace tambelio {

namespace {

// Meta entries of the store. The folder, failure and damage entries are cleared by writing an
// empty value, which their getters treat like a missing one.
const QString kFolderKey = QStringLiteral("backup_folder");
const QString kLastKey = QStringLiteral("backup_last");
const QString kFailureKey = QStringLiteral("backup_failure");
const QString kDamageKey = QStringLiteral("backup_damage");

// Why copies cannot go to `folder`, or none when they can.
std::optional<QString> unusable(const QString& folder) {
    const QFileInfo info(folder);
    if (!info.exists()) {
        return QStringLiteral("Dossier de sauvegarde introuvable\u00A0: %1")
            .arg(quotedPath(folder));
    }
    if (!info.isDir()) {
        return QStringLiteral("%1 n'est pas un dossier").arg(quotedPath(folder));
    }
    // Tried for real: rights on Windows and removable media say little in advance.
    QFile probe(QDir(folder).filePath(QStringLiteral("tambelio-essai.tmp")));
    // Opening for writing creates the file, so the answer covers creation as well; the probe is
    // deleted at once whatever the result.
    const bool writable = probe.open(QIODevice::WriteOnly);
    probe.close();
    probe.remove();
    if (!writable) {
        return QStringLiteral("Dossier de sauvegarde en lecture seule\u00A0: %1")
            .arg(quotedPath(folder));
    }
    return std::nullopt;
}

// Names matched here rather than by a QDir name filter, a regular expression, which the backup's
// thread must not use (see core/blocking_call.h).
std::vector<std::pair<QDate, QString>> datedFiles(const QString& folder) {
    std::vector<std::pair<QDate, QString>> files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (const auto day = backupDay(name)) {
            files.emplace_back(*day, dir.filePath(name));
        }
    }
    // Pairs compare by day first, so the newest copy comes first: backUpNow() takes front() as the
    // one to recommend.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a > b; });
    return files;
}

}  // namespace

std::vector<DatedBackup> copiesIn(const QString& folder) {
    std::vector<DatedBackup> out;
    for (const auto& [day, path] : datedFiles(folder)) {
        try {
            out.push_back({day, describeCopy(path)});
        } catch (const BackupError&) {
            // Not a copy this release can open: not offered. Its full check comes with a
            // restore.
        }
    }
    return out;
}

BackupService::BackupService(ParkStore& store, Clock clock, Options options)
    : m_store(store), m_clock(std::move(clock)), m_options(std::move(options)) {
}

std::optional<QString> BackupService::chosenFolder() const {
    const auto chosen = m_store.meta(kFolderKey);
    return chosen && !chosen->isEmpty() ? chosen : std::nullopt;
}

void BackupService::setChosenFolder(std::optional<QString> folder) {
    // No choice is stored as an empty value, which chosenFolder() turns back into none.
    m_store.setMeta(kFolderKey, folder.value_or(QString()));
    emit updated();
}

std::optional<QString> BackupService::folderProblem() const {
    const auto chosen = chosenFolder();
    return chosen ? unusable(*chosen) : std::nullopt;
}

QString BackupService::folder() const {
    const auto chosen = chosenFolder();
    // Tried again at each call, with a probe file written each time. A removable drive that is
    // unplugged sends copies to the default folder, and is used again once back, because the
    // stored choice is not touched.
    return chosen && !unusable(*chosen) ? *chosen : m_options.defaultFolder;
}

std::optional<LocalDateTime> BackupService::lastBackup() const {
    const auto text = m_store.meta(kLastKey);
    return text ? LocalDateTime::parse(*text) : std::nullopt;
}

std::optional<QString> BackupService::lastFailure() const {
    const auto text = m_store.meta(kFailureKey);
    return text && !text->isEmpty() ? text : std::nullopt;
}

std::optional<QString> BackupService::damageNotice() const {
    const auto text = m_store.meta(kDamageKey);
    return text && !text->isEmpty() ? text : std::nullopt;
}

void BackupService::backUpIfDue() {
    const auto last = lastBackup();
    const LocalDateTime now = m_clock();
    // Compares calendar days, not elapsed hours: after a backup at 23:50, a call at 00:05 starts
    // another. A failed attempt counts as the day's too, since its start is stored whatever the
    // outcome; backUpNow() itself has no such limit.
    if (m_running || (last && last->year() == now.year() && last->month() == now.month() &&
                      last->day() == now.day())) {
        return;
    }
    // The service goes in as a parameter, not a capture: a coroutine keeps its parameters in its
    // own frame, while captures would vanish with this temporary lambda.
    detach([](BackupService& self) -> QCoro::Task<void> {
        try {
            co_await self.backUpNow();
        } catch (const TambelioError&) {
            // Recorded for the settings page and the home screen.
        }
    }(*this));
}

QCoro::Task<BackupCopyInfo> BackupService::backUpNow() {
    // Tested and set before the first suspension, so a second call made while the worker runs is
    // refused.
    if (m_running) {
        throw BackupError(QStringLiteral("Une sauvegarde est déjà en cours."));
    }
    m_running = true;
    emit updated();
    // Read once: the file's day and the stored start agree even when the copy runs past midnight.
    const LocalDateTime start = m_clock();
    const QString folder = this->folder();
    const QString live = m_options.livePath;
    const QDate today(start.year(), start.month(), start.day());
    const QPointer<BackupService> self(this);
    // Called on the copying thread, so the signal is posted to the service's thread instead of
    // being emitted from here.
    auto report = [self](double done) {
        QMetaObject::invokeMethod(
            self,
            [self, done] {
                if (self) {
                    emit self->progress(done);
                }
            },
            Qt::QueuedConnection);
    };
    // What the worker brings back. Damage is kept apart from other failures because it also sets
    // the notice that outlives this backup.
    struct Outcome {
        std::optional<BackupCopyInfo> copy;
        std::optional<QString> damage;
        QString failure;
    };
    // Captures values only and touches neither the store nor the service's members, which belong
    // to the other thread.
    const std::function<Outcome()> job = [live, folder, today, report]() -> Outcome {
        Outcome outcome;
        try {
            ensureDirectory(folder);
            // What a killed backup left (no name filter: see datedFiles).
            for (const QString& name : QDir(folder).entryList(QDir::Files)) {
                // Matching anywhere in the name also catches SQLite's companions, such as
                // "tambelio-2025-03-14.db.part-journal". writeCopy() clears only the leftovers of
                // the day it writes.
                if (name.startsWith(QLatin1String("tambelio-")) &&
                    name.contains(QLatin1String(".db") + QLatin1String(kPartSuffix))) {
                    QFile::remove(QDir(folder).filePath(name));
                }
            }
            outcome.copy = writeCopy(live, QDir(folder).filePath(backupFileName(today)), report);
            std::vector<QDate> days;
            for (const auto& [day, path] : datedFiles(folder)) {
                days.push_back(day);
            }
            // Reached only once the new copy is checked and in place: writeCopy() throws
            // otherwise, and no older copy is removed.
            for (const QDate& day : daysToRemove(days, today)) {
                QFile::remove(QDir(folder).filePath(backupFileName(day)));
            }
        } catch (const BackupDamageFound& damage) {
            // A damaged live file replaces no copy.
            outcome.damage = damage.message();
        } catch (const TambelioError& error) {
            // BackupDamageFound is a TambelioError too, so its handler has to stay above this one.
            outcome.failure = error.message();
        }
        return outcome;
    };
    auto work = runOnThread<Outcome>(job);
    const Outcome outcome = co_await std::move(work);
    // The service may have been destroyed during the wait: this test must come before any use of a
    // member. Locals remain usable, as they live in the coroutine's frame.
    if (!self) {
        throw BackupError(QStringLiteral("Sauvegarde abandonnée."));
    }
    m_running = false;
    m_store.setMeta(kLastKey, start.toIsoString());
    QString failure = outcome.failure;
    if (outcome.damage) {
        // Listed after the failure: the damaged ".part" file is gone and any earlier copies are
        // still there. With the newest from 2025-03-13, the advice names 13/03/2025.
        const auto files = datedFiles(folder);
        const QString advice = files.empty()
                                   ? QStringLiteral("aucune sauvegarde à restaurer")
                                   : QStringLiteral("restaurez la sauvegarde du ") +
                                         files.front().first.toString(QStringLiteral("dd/MM/yyyy"));
        failure = QStringLiteral("Base de données endommagée\u00A0: ") + advice;
        m_store.setMeta(kDamageKey, failure);
        qWarning().noquote() << QStringLiteral("TAMBELIO sauvegarde\u00A0: ") + *outcome.damage;
    } else if (failure.isEmpty()) {
        // Only a backup that passed its check lifts the notice. A full disk, for example, says
        // nothing about the live file and leaves it standing.
        m_store.setMeta(kDamageKey, QString());
    }
    m_store.setMeta(kFailureKey, failure);
    emit updated();
    // Thrown last, when the state is stored and announced: backUpIfDue() can then drop the
    // exception without losing the message.
    if (!failure.isEmpty()) {
        throw BackupError(failure);
    }
    co_return *outcome.copy;
}

QCoro::Task<std::vector<DatedBackup>> BackupService::copies() {
    // Resolved before the thread starts, because folder() reads the store.
    const QString folder = this->folder();
    auto work = runOnThread<std::vector<DatedBackup>>([folder] { return copiesIn(folder); });
    co_return co_await std::move(work);
}

std::function<QString()> BackupService::restoreStep(const QString& copy) const {
    const QString folder = this->folder();
    const QString live = m_options.livePath;
    const QDateTime at = m_clock().toQDateTime();
    // Holds copies of all it needs and no pointer to the service, since it runs after the services
    // are closed. The time in the set-aside name is that of the restoreStep() call, not of the
    // run.
    return [copy, folder, live, at] {
        ensureDirectory(folder);
        const QString aside = QDir(folder).filePath(setAsideFileName(at));
        restoreCopy(copy, live, aside);
        return aside;
    };
}

}  // namespace tambelio
