#pragma once

#include <QCoroTask>
#include <optional>
#include <vector>

#include "core/models.h"
#include "ui/page.h"

class QScrollArea;
class QVBoxLayout;

namespace tambelio {

class AppController;
class FloatingButton;
class ListStates;

// The installation's accounts for an administrator: one card per active user, a menu on each
// to change the PIN or deactivate the account, and "Ajouter" to create one.
class UsersScreen : public Page {
    Q_OBJECT
public:
    explicit UsersScreen(AppController& controller, QWidget* parent = nullptr);
    ~UsersScreen() override;

    // Active users, administrators first; none until the first load.
    const std::optional<std::vector<AppUser>>& users() const { return m_users; }

    // The creation dialog; the list reloads after a creation.
    QCoro::Task<void> add();
    // Deactivates `user`, unless no active administrator would remain.
    void remove(const AppUser& user);
    QCoro::Task<void> changePin(AppUser user);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();
    void showUsers();
    QWidget* userCard(const AppUser& user);

    AppController& m_controller;
    std::optional<std::vector<AppUser>> m_users;
    bool m_loadAsked = false;

    QScrollArea* m_scroll;
    QVBoxLayout* m_cards;
    ListStates* m_states;
    FloatingButton* m_add;
};

}  // namespace tambelio
