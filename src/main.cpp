// The app module's entry point: the window host loads this library and calls
// tambelio_app_main once, with the command-line arguments and the window to fill.

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <memory>

#include "app/app_root.h"
#include "app/page_report.h"
#include "app/startup_gate.h"
#include "core/app_controller.h"
#include "core/app_paths.h"
#include "core/instance_lock.h"
#include "core/memory_policy.h"
#include "core/park_database.h"
#include "init_services.h"
#include "ui/tambelio_theme.h"

// The host finds this one symbol by name: exported explicitly, whatever the platform's default.
#ifdef _WIN32
#define TAMBELIO_APP_EXPORT extern "C" __declspec(dllexport)
#else
#define TAMBELIO_APP_EXPORT extern "C" __attribute__((visibility("default")))
#endif

using namespace tambelio;

// Returns the application's view, a child of `window` ready to be laid out, or null.
TAMBELIO_APP_EXPORT QWidget* tambelio_app_main(int argc, const char* const* argv, QWidget* window) {
    if (window == nullptr || qApp == nullptr) {
        return nullptr;
    }
    (void)argc;
    (void)argv;
    keepFreedMemoryForReuse();
    applyParkLook(*qApp);

    // Held for the life of the process, across "Réessayer": the gate keeps it in its
    // start function.
    auto lock = std::make_shared<InstanceLock>();
    // Only with TAMBELIO_PAGE_REPORT set, as the end-to-end tests do.
    reportPagesIfAsked(window);
    // The error screen offers the default folder's copies: the chosen one is written in the
    // file that failed to open.
    const StartupGate::RestoreFrom restoreFrom{
        defaultBackupFolder(),
        QDir(appSupportDirectory()).filePath(QString::fromLatin1(kDatabaseFileName))};
    return new StartupGate([lock] { return initServices(*lock); },
                           [](AppServices& services) { return new AppRoot(*services.controller); },
                           window, restoreFrom);
}
