#pragma once

#include <QString>

namespace tambelio {

// The per-user application folder: $XDG_DATA_HOME/TAMBELIO (~/.local/share/TAMBELIO) on Linux,
// %APPDATA%\TAMBELIO on Windows.
QString appSupportDirectory();

// Creates the folder with its missing parents; StateError naming it when that fails.
void ensureDirectory(const QString& path);

}  // namespace tambelio
