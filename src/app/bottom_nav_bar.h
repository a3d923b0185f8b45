#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <vector>

namespace tambelio {

// One destination of the navigation bar.
struct NavDestination {
    QString key;  // element key of its button
    QString label;
    char16_t icon;
    char16_t selectedIcon;
};

// A destination's button: icon above label, the selected one navy on a pale navy pill,
// an optional count badge.
class NavButton : public QAbstractButton {
    Q_OBJECT
public:
    NavButton(const NavDestination& destination, QWidget* parent = nullptr);

    // 0 hides the badge.
    void setBadge(int count);
    int badge() const { return m_badge; }
    QString label() const { return m_destination.label; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;

private:
    NavDestination m_destination;
    int m_badge = 0;
};

// The white bar of destinations at the bottom of the shell, 64 high.
class BottomNavBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 64;

    explicit BottomNavBar(QWidget* parent = nullptr);

    void setDestinations(const std::vector<NavDestination>& destinations);
    void setSelected(int position);
    int selected() const { return m_selected; }
    NavButton* button(int position) const;
    int count() const { return static_cast<int>(m_buttons.size()); }

signals:
    void destinationChosen(int position);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<NavButton*> m_buttons;
    int m_selected = 0;
};

}  // namespace tambelio
