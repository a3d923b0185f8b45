#include "app/app_root.h"

#include <QVBoxLayout>
#include <algorithm>

#include "app/login_screen.h"
#include "app/main_shell.h"
#include "app/setup_wizard.h"
#include "core/app_controller.h"
#include "core/auth.h"
#include "core/error_hooks.h"
#include "ui/animation.h"
#include "ui/cross_fade.h"
#include "ui/page_navigator.h"

namespace tambelio {

namespace {
constexpr int kSwitchFadeMs = 350;
}

AppRoot::AppRoot(AppController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("app-root"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The page follows the setup state (which comes with the parkings) and the user.
    connect(&m_controller, &AppController::parkingsChanged, this, guarded([this] { route(); }));
    connect(&m_controller, &AppController::userChanged, this, guarded([this] { route(); }));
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
    QWidget* page = buildPage(key);
    page->setObjectName(key);
    replaceView(this, m_page, page, anim::duration(kSwitchFadeMs));
    m_page = page;
    fitMeasure();
}

void AppRoot::fitMeasure() {
    // The wizard is a form: it keeps its measure, centred, in a wide window.
    const int measure = m_key == u"setup" ? PageNavigator::kPageWidth : QWIDGETSIZE_MAX;
    const int side = std::max(0, (width() - measure) / 2);
    layout()->setContentsMargins(side, 0, side, 0);
}

void AppRoot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitMeasure();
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
