#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

namespace tambelio {

// Owns the "plaques" folder beside the database and clears it at every start. Photos are not
// taken in this application, so nothing is ever kept with a stay.
class PlatePhotoStore {
public:
    static constexpr char kFolderName[] = "plaques";
    static constexpr char kNoMediaFile[] = ".nomedia";

    // `baseDirectory` is the application folder (the one holding the database).
    PlatePhotoStore(QString baseDirectory, int retentionDays);

    bool enabled() const { return false; }
    int retentionDays() const { return m_retentionDays; }
    QString folder() const;

    // Deletes every photo of the folder (all count as expired while photos are off), keeping
    // ".nomedia" and sub-folders; gives how many went. Runs on a thread of its own; file
    // errors are swallowed, a file that cannot go stays until the next start.
    QCoro::Task<int> purgeExpired() const;
    // The photo to keep with the stay being stored: none.
    std::optional<QString> finalize() const { return std::nullopt; }

    // The folder, created with its empty ".nomedia" when missing. Blocking.
    static QString ensureFolder(const QString& folder);
    // The purge itself, blocking.
    static int purgeFolder(const QString& folder);

private:
    QString m_baseDirectory;
    int m_retentionDays;
};

}  // namespace tambelio
