#pragma once

#include <QCoroTask>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <vector>

#include "core/models.h"

class QLabel;
class QVBoxLayout;

namespace tambelio {

class AppController;
class ElidedLabel;
class LogoPop;
class PinPad;

// Shown while nobody is signed in: the user picks their name, then types their PIN. A
// correct PIN signs in; the root then replaces this screen.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(AppController& controller, QWidget* parent = nullptr);

    const std::optional<std::vector<AppUser>>& users() const { return m_users; }
    const std::optional<AppUser>& selectedUser() const { return m_selectedUser; }
    PinPad* pinPad() const { return m_pad; }

    // The message under the dots: the lock-out notice while it lasts, else the last error.
    QString pinMessage() const;
    bool isLockedOut() const { return m_locked; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    void load();
    void showUsers();
    void select(const AppUser& user);
    void backToList();
    // The keyboard on the tile of `name`, else on the first tile.
    void focusTile(const QString& name = {});
    QCoro::Task<bool> submitPin(QString digits);
    // The message, and the pad disabled while the lock-out lasts; the countdown runs on the
    // service's clock, redrawn as each second passes.
    void showPinState();

    AppController& m_controller;
    std::optional<std::vector<AppUser>> m_users;
    std::optional<AppUser> m_selectedUser;
    std::optional<QString> m_pinError;
    bool m_locked = false;
    QTimer m_lockTick;

    LogoPop* m_logo;
    QLabel* m_title;
    QWidget* m_steps;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
    QWidget* m_pinStep;
    ElidedLabel* m_pinName;
    PinPad* m_pad;
};

}  // namespace tambelio
