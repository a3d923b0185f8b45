#pragma once

#include <QWidget>

class QLabel;

namespace tambelio {

class ToggleSwitch;

// An option as a row: its title, an optional grey subtitle below, and a switch on the right.
// A tap anywhere on the row flips the switch; with the keyboard the switch takes the focus
// and the ring goes round the whole row.
class SwitchRow : public QWidget {
    Q_OBJECT
public:
    SwitchRow(const QString& title, const QString& subtitle = {}, QWidget* parent = nullptr);

    ToggleSwitch* toggle() const { return m_switch; }
    bool isChecked() const;
    void setChecked(bool checked);

signals:
    // Flipped by the user (tap, Space, Enter).
    void toggled(bool checked);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ToggleSwitch* m_switch;
    bool m_down = false;
};

}  // namespace tambelio
