/*
 * Empties the photo folder without blocking the caller: a short-lived thread creates the folder if
 * it is missing, deletes the files in it and leaves the count for the awaiting coroutine. That
 * thread shares nothing with the caller but the result cell.
 */
#include "plaque/plate_photo_store.h"

#include <QCoroThread>
#include <QDir>
#include <QFile>
#include <QThread>
#include <memory>

namespace tambelio {

PlatePhotoStore::PlatePhotoStore(QString baseDirectory, int retentionDays)
    : m_baseDirectory(std::move(baseDirectory)), m_retentionDays(retentionDays) {
}

QString PlatePhotoStore::folder() const {
    return QDir(m_baseDirectory).filePath(QString::fromLatin1(kFolderName));
}

QString PlatePhotoStore::ensureFolder(const QString& folder) {
    // The marker is written only when the folder is made here; a folder that already exists
    // without one does not get it back.
    if (!QFileInfo(folder).isDir() && QDir().mkpath(folder)) {
        QFile noMedia(QDir(folder).filePath(QString::fromLatin1(kNoMediaFile)));
        noMedia.open(QIODevice::WriteOnly);
    }
    return folder;
}

int PlatePhotoStore::purgeFolder(const QString& folder) {
    const QDir dir(ensureFolder(folder));
    int deleted = 0;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName() == QLatin1String(kNoMediaFile)) {
            continue;
        }
        // A file that cannot be deleted is left for the next start.
        if (QFile::exists(entry.filePath()) && QFile::remove(entry.filePath())) {
            ++deleted;
        }
    }
    return deleted;
}

QCoro::Task<int> PlatePhotoStore::purgeExpired() const {
    // Copied: the thread must not depend on this object.
    const QString path = folder();
    // Written by the thread and read only after it has finished, so no lock is needed.
    auto result = std::make_shared<int>(0);
    std::unique_ptr<QThread> thread(
        QThread::create([path, result] { *result = purgeFolder(path); }));
    thread->start();
    co_await qCoro(thread.get()).waitForFinished();
    co_return *result;
}

}  // namespace tambelio
