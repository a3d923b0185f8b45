#pragma once

#include <QString>
#include <string>
#include <vector>

class QWidget;

namespace tambelio {

// The arguments handed to the app module: argument 1 onwards, in UTF-8; one that is not
// valid text becomes "". `argv` is the process's own, before Qt removes its options.
std::vector<std::string> entryArguments(int argc, char** argv);

// The app module beside the program: <program folder>/data/app.so on every platform.
QString appModulePath(const QString& programDirectory);

// Loads the module and calls its entry point. Null when the module cannot be loaded, has no
// entry point, or gives no view; `error` then says why.
QWidget* startAppModule(const QString& modulePath, const std::vector<std::string>& arguments,
                        QWidget* window, QString& error);

}  // namespace tambelio
