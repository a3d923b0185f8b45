#pragma once

#include <QCoroTask>
#include <optional>

#include "core/models.h"
#include "ui/page.h"

class QLabel;
class QVBoxLayout;

namespace tambelio {

class AppController;
class PinPad;

// A new PIN for one account, typed twice on the PIN pad. No current PIN is asked: only the
// signed-in user or an administrator reaches this page.
class ChangePinScreen : public Page {
    Q_OBJECT
public:
    ChangePinScreen(AppController& controller, AppUser user, QWidget* parent = nullptr);

    const AppUser& user() const { return m_user; }
    // Whether the PIN is being confirmed (the first one was typed).
    bool isConfirming() const { return m_firstPin.has_value(); }
    PinPad* pinPad() const { return m_pad; }
    QString heading() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<bool> submit(QString digits);
    // A fresh pad for the current step, with the heading and the error.
    void showStep();
    void onAnswered(bool accepted);

    AppController& m_controller;
    AppUser m_user;
    std::optional<QString> m_firstPin;
    std::optional<QString> m_error;
    bool m_saved = false;

    QLabel* m_heading;
    QVBoxLayout* m_padSlot;
    PinPad* m_pad = nullptr;
};

}  // namespace tambelio
