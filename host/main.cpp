// TAMBELIO: the window host. Opens the window, registers the native plug-ins and hands the
// window to the app module, which draws everything inside it.

#include <QTimer>
#include <cstdio>

#include "app_module.h"
#include "first_paint_exit.h"
#include "host_application.h"
#include "host_window.h"
#include "native_plugins.h"
#include "win32_platform.h"

using namespace tambelio;

int main(int argc, char** argv) {
    win32::attachConsole();
    const bool com = win32::initializeCom();

    // Taken before QApplication removes its own options from argv.
    const std::vector<std::string> arguments = entryArguments(argc, argv);

    HostApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TAMBELIO"));
    QApplication::setQuitOnLastWindowClosed(true);
    // Only with TAMBELIO_QUIT_AFTER_PAINT set, as the start-up benchmark does.
    quitAfterFirstPaintIfAsked(app);

    int status = 0;
    {
        HostWindow window;
        registerNativePlugins(app);
        QString error;
        QWidget* view = startAppModule(appModulePath(QCoreApplication::applicationDirPath()),
                                       arguments, &window, error);
        if (view == nullptr) {
            std::fputs("Failed to create view controller.\n", stderr);
            if (!error.isEmpty()) {
                std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
            }
            status = 1;
        } else {
            window.setView(view);
            window.fitToScreen();
            window.show();
            view->setFocus();
            status = QApplication::exec();
        }
    }
    if (com) {
        win32::uninitializeCom();
    }
    return status;
}
