/*
 * Works out the per-user folders from environment variables, with a fallback under the home
 * folder, and creates folders on request. The path functions only build strings and create
 * nothing, so ensureDirectory has to run before the first write to a new folder. The key path and
 * the backup fallback both derive from the two base folders.
 */
#include "core/app_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/errors.h"

namespace tambelio {

QString appSupportDirectory() {
#ifdef Q_OS_WIN
    QString base = qEnvironmentVariable("APPDATA");
    if (base.isEmpty()) {
        base = QDir::homePath() + QStringLiteral("/AppData/Roaming");
    }
#else
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // The XDG rules ignore a relative value.
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.local/share");
    }
#endif
    return QDir::cleanPath(base + QStringLiteral("/TAMBELIO"));
}

QString appConfigDirectory() {
#ifdef Q_OS_WIN
    return appSupportDirectory();
#else
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value such as "conf" would make the folder depend on the directory the program
    // was started from.
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.config");
    }
    return QDir::cleanPath(base + QStringLiteral("/TAMBELIO"));
#endif
}

QString syncKeyPath() {
    return appConfigDirectory() + QStringLiteral("/sync.key");
}

void ensureDirectory(const QString& path) {
    // A plain file of that name ends in the throw as well: isDir is false and mkpath cannot make a
    // folder in its place.
    if (QFileInfo(path).isDir() || QDir().mkpath(path)) {
        if (QFileInfo(path).isDir()) {
            return;
        }
    }
    throw StateError(QStringLiteral("Impossible de créer le dossier de données «\u00A0%1\u00A0».")
                         .arg(QDir::toNativeSeparators(path)));
}

QString defaultBackupFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString base = documents.isEmpty() ? appSupportDirectory()
                                             : QDir(documents).filePath(QStringLiteral("TAMBELIO"));
    return QDir(base).filePath(QStringLiteral("Sauvegardes"));
}

}  // namespace tambelio
