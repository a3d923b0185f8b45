#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

namespace tambelio {

class AppController;
class BottomNavBar;

enum class ShellTab { home, inside, history, reports, settings };

// The signed-in user's page: the tab screens above a bottom navigation bar. Guards have four
// tabs ("Plus" last), administrators five ("Rapports", then "Réglages").
class MainShell : public QWidget {
    Q_OBJECT
public:
    explicit MainShell(AppController& controller, QWidget* parent = nullptr);

    static std::vector<ShellTab> tabsFor(bool admin);

    const std::vector<ShellTab>& tabs() const { return m_tabs; }
    int selected() const { return m_selected; }
    QWidget* body() const { return m_body; }
    // "tab-<position>-<active parking id>": a new key builds a fresh screen.
    QString bodyKey() const { return m_bodyKey; }
    BottomNavBar* navBar() const { return m_nav; }

    // Selects a tab by position, clamped to the tabs that exist.
    void selectTab(int position);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Centres the tab in a window wider than its measure.
    void fitMeasure();
    void rebuild();
    void showInsideBadge();
    QWidget* buildScreen(ShellTab tab);

    AppController& m_controller;
    std::vector<ShellTab> m_tabs;
    int m_selected = 0;
    QString m_bodyKey;
    QWidget* m_bodyHost;
    int m_measure = QWIDGETSIZE_MAX;
    QPointer<QWidget> m_body;
    BottomNavBar* m_nav;
};

}  // namespace tambelio
