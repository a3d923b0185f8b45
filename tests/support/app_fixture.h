#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/app_controller.h"
#include "core/auth.h"
#include "core/park_store.h"
#include "support/controller_services.h"
#include "support/test_database.h"
#include "support/test_sync.h"

namespace tambelio::testing {

// The real services on a temporary database, as start-up builds them, with a fixed clock.
struct AppFixture {
    TestDatabase data;
    FixedClock clock{at("2025-03-14T08:00:00.000")};
    std::unique_ptr<ControllerServices> side;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<SyncService> sync;
    std::unique_ptr<AppController> controller;

    // `apiBase`: the GitHub server the synchronisation reaches once configured.
    explicit AppFixture(std::unique_ptr<BluetoothPrinterApi> printerApi = nullptr,
                        QString apiBase = QStringLiteral("http://127.0.0.1:1")) {
        side = std::make_unique<ControllerServices>(data.dir.path(), clock.clock(),
                                                    std::move(printerApi));
        auth = std::make_unique<AuthService>(*data.store, clock.clock());
        sync = makeSyncService(*data.store, data.dir.path(), clock.clock(), std::move(apiBase));
        controller = std::make_unique<AppController>(*auth, side->ocr, side->photos, side->printer,
                                                     *data.store, *sync, clock.clock());
        controller->load();
    }

    AppUser addUser(const QString& name, const QString& pin, UserRole role) {
        return auth->createUser(name, pin, role);
    }

    // An installation past the wizard: one parking and an administrator, nobody signed in.
    AppUser installed(const QString& parking = QStringLiteral("Parking Central")) {
        const AppUser admin =
            addUser(QStringLiteral("Awa"), QStringLiteral("1234"), UserRole::admin);
        controller->createParking(parking);
        controller->completeSetup();
        return admin;
    }
};

// Types `text` into `target` one character at a time, as a keyboard would, accents and
// other scripts included (QTest::keyClicks takes ASCII only).
inline void typeText(QWidget* target, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
    }
}

// The widget called `name` under `root`, or null.
template <typename T = QWidget>
T* child(const QWidget* root, const QString& name) {
    return root->findChild<T*>(name);
}

// The widget called `name` under `root` that is shown (a replaced one may still wait for its
// deletion), or null.
inline QWidget* visibleChild(const QWidget* root, const QString& name) {
    for (QWidget* w : root->findChildren<QWidget*>(name)) {
        if (w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

}  // namespace tambelio::testing
