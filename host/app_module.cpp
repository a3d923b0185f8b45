/*
 * Finds the shared library that provides the application's view, loads it and obtains the widget.
 * The path functions choose the file and entryArguments prepares the strings. startAppModule then
 * resolves one exported function and passes it both the strings and the parent window.
 */
#include "app_module.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QUtf8StringView>
#include <QWidget>

#include "core/plugin_channel.h"
#include "win32_platform.h"

namespace tambelio {

namespace {
using EntryPoint = QWidget* (*)(int, const char* const*, QWidget*);
}

std::vector<std::string> entryArguments(int argc, char** argv) {
#ifdef Q_OS_WIN
    (void)argc;
    (void)argv;
    // On Windows argv comes in the ANSI code page, which can lose characters, so the wide command
    // line is read instead.
    return win32::commandLineArgumentsUtf8();
#else
    std::vector<std::string> out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i] != nullptr ? argv[i] : "";
        // An empty string takes the place of an invalid argument, so the following ones keep their
        // positions.
        out.push_back(QUtf8StringView(arg).isValidUtf8() ? arg : std::string());
    }
    return out;
#endif
}

QString appModulePath(const QString& programDirectory) {
    const QString beside = QDir(programDirectory).filePath(QStringLiteral("data/app.so"));
    if (QFileInfo::exists(beside)) {
        return beside;
    }
    const QString installed = installedAppModulePath(programDirectory);
    return !installed.isEmpty() && QFileInfo::exists(installed) ? installed : beside;
}

QString installedAppModulePath(const QString& programDirectory) {
#ifdef TAMBELIO_INSTALLED_MODULE
    return QDir::cleanPath(
        QDir(programDirectory).filePath(QStringLiteral(TAMBELIO_INSTALLED_MODULE)));
#else
    (void)programDirectory;
    return QString();
#endif
}

QWidget* startAppModule(const QString& modulePath, const std::vector<std::string>& arguments,
                        QWidget* window, QString& error) {
    // The module stays loaded for the life of the process (the view's code lives in it):
    // destroying a QLibrary does not unload it.
    QLibrary library(modulePath);
    if (!library.load()) {
        error = library.errorString();
        return nullptr;
    }
    auto entry = reinterpret_cast<EntryPoint>(library.resolve(plugins::kAppEntryPoint));
    if (entry == nullptr) {
        // QLibrary gives no reason for a missing symbol.
        error = QStringLiteral("%1 has no entry point %2")
                    .arg(modulePath, QLatin1String(plugins::kAppEntryPoint));
        return nullptr;
    }
    // The pointers borrow from `arguments`, which must outlive the call. The count leaves out the
    // closing null: two arguments give a count of 2 and three pointers. No program name comes
    // first.
    std::vector<const char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& arg : arguments) {
        argv.push_back(arg.c_str());
    }
    // Ended by a null pointer, as a C argv is.
    argv.push_back(nullptr);
    QWidget* view = entry(static_cast<int>(arguments.size()), argv.data(), window);
    if (view == nullptr) {
        error = QStringLiteral("the app module gave no view");
    }
    return view;
}

}  // namespace tambelio
