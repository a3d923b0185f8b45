#pragma once

#include <QString>
#include <string>
#include <vector>

class QWidget;

namespace tambelio {

// The arguments handed to the app module: argument 1 onwards, in UTF-8; one that is not
// valid text becomes "". `argv` is the process's own, before Qt removes its options.
std::vector<std::string> entryArguments(int argc, char** argv);

// The app module: <program folder>/data/app.so when it is there (the build tree, the Windows
// package), else the installed one (a Linux package); data/app.so when neither is, so that the
// loading error names it.
QString appModulePath(const QString& programDirectory);

// Where a Linux package puts the module, from the program's folder:
// <bindir>/../<libdir>/tambelio/app.so, so that a package unpacked under any root finds it.
// Empty where the build names no such place (Windows).
QString installedAppModulePath(const QString& programDirectory);

// Loads the module and calls its entry point. Null when the module cannot be loaded, has no
// entry point, or gives no view; `error` then says why.
QWidget* startAppModule(const QString& modulePath, const std::vector<std::string>& arguments,
                        QWidget* window, QString& error);

}  // namespace tambelio
