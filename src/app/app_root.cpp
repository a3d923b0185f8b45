#include "app/app_root.h"

#include <QVBoxLayout>

#include "app/animation.h"
#include "app/app_controller.h"
#include "app/cross_fade.h"
#include "app/login_screen.h"
#include "app/main_shell.h"
#include "app/page_navigator.h"
#include "app/setup_wizard.h"
#include "core/auth.h"
#include "core/error_hooks.h"

namespace tambelio {

namespace {
constexpr int kSwitchFadeMs = 350;
}

AppRoot::AppRoot(AppController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("app-root"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&m_controller, &AppController::updated, this, guarded([this] { route(); }));
    route();
}

void AppRoot::route() {
    QString key;
    if (m_controller.needsSetup()) {
        key = QStringLiteral("setup");
    } else if (const auto& user = m_controller.auth().currentUser()) {
        key = QStringLiteral("shell-") + user->id;
    } else {
        key = QStringLiteral("login");
    }
    if (key == m_key && m_page) {
        return;
    }
    m_key = key;
    if (m_page) {
        crossFade(this, m_page, anim::duration(kSwitchFadeMs));
        // Later, not now: the notification may come from a slot of the page itself (a
        // sign-in button), which must not be deleted while it runs.
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = buildPage(key);
    m_page->setObjectName(key);
    layout()->addWidget(m_page);
    m_page->show();
}

QWidget* AppRoot::buildPage(const QString& key) {
    if (key == u"setup") {
        return new SetupWizard(m_controller);
    }
    if (key == u"login") {
        return new LoginScreen(m_controller);
    }
    // Pages pushed from the shell (an entry, a scan) cover it, navigation bar included.
    return new PageNavigator(new MainShell(m_controller));
}

}  // namespace tambelio
