#include "app/app_root.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/app_controller.h"
#include "core/auth.h"
#include "core/error_hooks.h"

namespace tambelio {

namespace {

// Placeholder pages until the wizard, the login and the shell screens exist.
QWidget* plainPage(const QString& title) {
    auto* page = new QWidget;
    page->setAttribute(Qt::WA_StyledBackground, true);
    page->setStyleSheet(QStringLiteral("background: #F3F5F9;"));
    auto* label = new QLabel(title, page);
    label->setObjectName(QStringLiteral("page-title"));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: #0E3A5B; font-size: 22px; font-weight: 800;"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(label);
    return page;
}

}  // namespace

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
        // Later, not now: the notification may come from a slot of the page itself (a
        // sign-in button), which must not be deleted while it runs.
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = buildPage(key);
    m_page->setObjectName(key);
    layout()->addWidget(m_page);
}

QWidget* AppRoot::buildPage(const QString& key) {
    if (key == u"setup") {
        return plainPage(QStringLiteral("Configuration"));
    }
    if (key == u"login") {
        return plainPage(QStringLiteral("Connexion"));
    }
    return plainPage(m_controller.auth().currentUser()->name);
}

}  // namespace tambelio
