/*
 * Shows one tab's screen at a time above the navigation bar. A change of user, parking or position
 * goes through rebuild, which brings m_tabs, the bar and m_selected in line and then builds a
 * screen if the body's key changed; new figures only touch the badge. Tabs are passed around by
 * position, so m_tabs has to be current before a position is read. Screens are not kept once left:
 * a tab opened again is built anew.
 */
#include "app/main_shell.h"

#include <QVBoxLayout>
#include <algorithm>

#include "app/bottom_nav_bar.h"
#include "app/history_screen.h"
#include "app/home_screen.h"
#include "app/inside_screen.h"
#include "app/reports_screen.h"
#include "app/settings_screen.h"
#include "core/app_controller.h"
#include "core/error_hooks.h"
#include "ui/animation.h"
#include "ui/cross_fade.h"
#include "ui/icons.h"

namespace tambelio {

namespace {

constexpr int kBodyFadeMs = 220;
// Lines longer than this are hard to follow from one end to the other.
constexpr int kListMeasure = 920;
constexpr int kFormMeasure = 640;

// How wide a tab may grow in a wide window: home lays its own columns out.
int measureOf(ShellTab tab) {
    switch (tab) {
        case ShellTab::home:
            return QWIDGETSIZE_MAX;
        case ShellTab::inside:
        case ShellTab::history:
        case ShellTab::reports:
            return kListMeasure;
        case ShellTab::settings:
            break;
    }
    return kFormMeasure;
}

// The role changes only the settings label. rebuild asks for destinations again only when the list
// of tabs differs, so the label follows the role because tabsFor gives the two roles different
// lists.
NavDestination destinationOf(ShellTab tab, bool admin) {
    switch (tab) {
        case ShellTab::home:
            return {QStringLiteral("tab-home"), QStringLiteral("Accueil"), icons::kSpaceDashboard,
                    icons::kDashboard};
        case ShellTab::inside:
            return {QStringLiteral("tab-inside"), QStringLiteral("Présents"), icons::kLocalParking,
                    icons::kLocalParking};
        case ShellTab::history:
            return {QStringLiteral("tab-history"), QStringLiteral("Historique"), icons::kHistory,
                    icons::kHistoryToggle};
        case ShellTab::reports:
            return {QStringLiteral("tab-reports"), QStringLiteral("Rapports"), icons::kBarChart,
                    icons::kInsights};
        case ShellTab::settings:
            return {QStringLiteral("tab-settings"),
                    admin ? QStringLiteral("Réglages") : QStringLiteral("Plus"), icons::kTune,
                    icons::kTune};
    }
    return {};
}

}  // namespace

MainShell::MainShell(AppController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("main-shell"));
    setAttribute(Qt::WA_StyledBackground, true);
    setProperty("page", true);
    m_bodyHost = new QWidget(this);
    m_bodyHost->setObjectName(QStringLiteral("shell-body"));
    auto* bodyLayout = new QVBoxLayout(m_bodyHost);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_nav = new BottomNavBar(this);
    connect(m_nav, &BottomNavBar::destinationChosen, this,
            guarded([this](int position) { selectTab(position); }));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bodyHost, 1);
    layout->addWidget(m_nav);
    // The tabs follow the user, the body the active parking, the badge the figures.
    connect(&m_controller, &AppController::userChanged, this, guarded([this] { rebuild(); }));
    connect(&m_controller, &AppController::parkingsChanged, this, guarded([this] { rebuild(); }));
    connect(&m_controller, &AppController::statsChanged, this,
            guarded([this] { showInsideBadge(); }));
    rebuild();
}

// Home, inside and history have positions 0 to 2 for both roles, but position 3 is reports for an
// administrator and settings for a guard. The inside tab must be in both lists, as showInsideBadge
// looks it up without checking.
std::vector<ShellTab> MainShell::tabsFor(bool admin) {
    if (admin) {
        return {ShellTab::home, ShellTab::inside, ShellTab::history, ShellTab::reports,
                ShellTab::settings};
    }
    return {ShellTab::home, ShellTab::inside, ShellTab::history, ShellTab::settings};
}

void MainShell::selectTab(int position) {
    // Not checked here: rebuild clamps it to the tabs there are.
    m_selected = position;
    rebuild();
}

void MainShell::rebuild() {
    const bool admin = m_controller.isAdmin();
    const std::vector<ShellTab> tabs = tabsFor(admin);
    if (tabs != m_tabs) {
        m_tabs = tabs;
        std::vector<NavDestination> destinations;
        for (ShellTab tab : m_tabs) {
            destinations.push_back(destinationOf(tab, admin));
        }
        m_nav->setDestinations(destinations);
    }
    // The list may just have become shorter: an administrator's settings tab is at 4, and with a
    // guard's four tabs this becomes 3, which is settings again.
    m_selected = std::clamp(m_selected, 0, static_cast<int>(m_tabs.size()) - 1);
    m_nav->setSelected(m_selected);
    showInsideBadge();

    const auto& parking = m_controller.activeParking();
    const QString key =
        QStringLiteral("tab-%1-%2").arg(m_selected).arg(parking ? parking->id : QString());
    // The key joins the position and the parking's id, as in "tab-1-P7". While it stays the same,
    // the body is kept as it is; another position or parking gets a new screen.
    if (key == m_bodyKey && m_body) {
        return;
    }
    m_bodyKey = key;
    const ShellTab tab = m_tabs[static_cast<std::size_t>(m_selected)];
    QWidget* body = buildScreen(tab);
    body->setObjectName(key);
    m_measure = measureOf(tab);
    fitMeasure();
    replaceView(m_bodyHost, m_body, body, anim::duration(kBodyFadeMs));
    m_body = body;
}

// In a window 1200 wide, a list tab gets margins of (1200 - 920) / 2 = 140 and settings 280.
// Home's measure exceeds the width, so the difference is negative and the margins are 0, as they
// are in a narrow window.
void MainShell::fitMeasure() {
    // Centred by equal margins: the tab keeps the whole height and every pixel of its measure.
    const int side = std::max(0, (width() - m_measure) / 2);
    m_bodyHost->layout()->setContentsMargins(side, 0, side, 0);
}

void MainShell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitMeasure();
}

void MainShell::showInsideBadge() {
    // The bar's buttons are in the order of m_tabs, so the distance from the start is the button's
    // position. The bar must have received the same list first, which is why rebuild calls this
    // after setDestinations.
    const auto inside = std::find(m_tabs.begin(), m_tabs.end(), ShellTab::inside);
    m_nav->button(static_cast<int>(inside - m_tabs.begin()))
        ->setBadge(static_cast<int>(m_controller.stats().inside));
}

// The screen is made without a parent; rebuild hands it to replaceView together with the host and
// the screen it replaces.
QWidget* MainShell::buildScreen(ShellTab tab) {
    switch (tab) {
        case ShellTab::home:
            return new HomeScreen(m_controller, [this](int position) { selectTab(position); });
        case ShellTab::inside:
            return new InsideScreen(m_controller);
        case ShellTab::history:
            return new HistoryScreen(m_controller);
        case ShellTab::reports:
            return new ReportsScreen(m_controller);
        case ShellTab::settings:
            break;
    }
    // The last tab: "Réglages" for administrators, "Plus" for guards.
    return new SettingsScreen(m_controller);
}

}  // namespace tambelio
