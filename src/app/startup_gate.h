#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/app_services.h"

namespace tambelio {

class AppFrame;
class StartupScreen;

// The root view: runs start-up once, shows the start-up screen meanwhile, the error with
// "Réessayer" when it fails, and the application once it succeeded.
class StartupGate : public QWidget {
    Q_OBJECT
public:
    enum class State { pending, failed, succeeded };
    Q_ENUM(State)

    // Builds every service; a failure is shown on the error screen.
    using Start = std::function<QCoro::Task<std::shared_ptr<AppServices>>()>;
    // The application's first view once the services exist.
    using MakeRoot = std::function<QWidget*(AppServices&)>;

    // Where the error screen looks for copies to restore, and the file they replace; none: it
    // offers none.
    struct RestoreFrom {
        QString folder;
        QString livePath;
    };

    StartupGate(Start start, MakeRoot makeRoot, QWidget* parent = nullptr,
                RestoreFrom restoreFrom = {});
    ~StartupGate() override;

    State state() const { return m_state; }
    QString errorText() const { return m_error; }
    AppFrame* frame() const { return m_frame; }
    AppServices* services() const { return m_services.get(); }

    // Closes every service, restores the copy through the backups' step, and starts again: the
    // login screen, or the error screen with what went wrong.
    void restoreAndRestart(const QString& copy);

signals:
    void stateChanged(tambelio::StartupGate::State state);

private:
    void begin();
    void showStartupScreen();
    // Lists the copies off the UI thread and offers them on the error screen.
    QCoro::Task<void> offerCopies();
    void restoreChosen(const QString& copy, const QString& pin);
    QCoro::Task<void> run();
    void setState(State state);

    Start m_start;
    MakeRoot m_makeRoot;
    AppFrame* m_frame;
    QPointer<StartupScreen> m_screen;
    std::shared_ptr<AppServices> m_services;
    State m_state = State::pending;
    QString m_error;
    int m_attempt = 0;
    RestoreFrom m_restoreFrom;
    // Wrong PINs in a row on the error screen, and until when it then refuses.
    int m_wrongPins = 0;
    QDateTime m_pinsLockedUntil;
};

}  // namespace tambelio
