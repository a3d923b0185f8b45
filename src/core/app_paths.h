#pragma once

#include <QString>

namespace tambelio {

// The per-user application folder: $XDG_DATA_HOME/TAMBELIO (~/.local/share/TAMBELIO) on Linux,
// %APPDATA%\TAMBELIO on Windows.
QString appSupportDirectory();

// The per-user configuration folder: $XDG_CONFIG_HOME/TAMBELIO (~/.config/TAMBELIO) on Linux,
// %APPDATA%\TAMBELIO on Windows.
QString appConfigDirectory();

// The key that protects the sync token on Linux, in the configuration folder: it stays with
// the user account, not with the database file.
QString syncKeyPath();

// Where backups go unless the administrator chooses a folder: "Sauvegardes" in the
// documents' "TAMBELIO" folder (beside the exports), or in the application folder when there
// is no documents folder.
QString defaultBackupFolder();

// Creates the folder with its missing parents; StateError naming it when that fails.
void ensureDirectory(const QString& path);

}  // namespace tambelio
