/*
 * Takes the application from its start-up screen to its root widget, and back again when a backup
 * is restored. begin() is the single way in, for the first start, a retry and a restart after a
 * restore; it launches run(), which awaits the services and then shows either the root or the
 * error. After a failure, copies found in the restore folder can be offered, and an
 * administrator's PIN of the chosen copy unlocks it. Widgets must always go before the services
 * they refer to, both in a restore and at destruction.
 */
#include "app/startup_gate.h"

#include <QDebug>
#include <QDir>
#include <QTimer>
#include <QVBoxLayout>

#include "app/app_frame.h"
#include "app/startup_screen.h"
#include "backup/backup_plan.h"
#include "backup/backup_service.h"
#include "core/app_paths.h"
#include "core/blocking_call.h"
#include "core/error_hooks.h"
#include "core/errors.h"
#include "core/text_format.h"

namespace tambelio {

StartupGate::StartupGate(Start start, MakeRoot makeRoot, QWidget* parent, RestoreFrom restoreFrom)
    : QWidget(parent),
      m_start(std::move(start)),
      m_makeRoot(std::move(makeRoot)),
      m_frame(new AppFrame(this)),
      m_screen(nullptr),
      m_restoreFrom(std::move(restoreFrom)) {
    setObjectName(QStringLiteral("startup-gate"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    showStartupScreen();
    // Start once the event loop runs, so that the start-up screen is on screen meanwhile.
    QTimer::singleShot(0, this, guarded([this] { begin(); }));
}

// The frame is deleted by hand because a QWidget deletes its children in its base destructor,
// which runs after the members are destroyed; left to that, the screens would outlive m_services.
StartupGate::~StartupGate() {
    // The screens refer to the services: they go first.
    delete m_frame;
    m_services.reset();
}

void StartupGate::showStartupScreen() {
    m_screen = new StartupScreen;
    m_frame->setPage(m_screen);
    connect(m_screen, &StartupScreen::retryRequested, this, guarded([this] { begin(); }));
    connect(m_screen, &StartupScreen::restoreChosen, this,
            guarded([this](const QString& copy, const QString& pin) { restoreChosen(copy, pin); }));
}

// Lists the copies on another thread, so the error screen stays responsive. The folder is copied
// into the lambda, which then touches no member of the gate from that thread.
QCoro::Task<void> StartupGate::offerCopies() {
    const QPointer<StartupGate> self(this);
    const QString folder = m_restoreFrom.folder;
    auto listing = runOnThread<std::vector<DatedBackup>>([folder] { return copiesIn(folder); });
    const std::vector<DatedBackup> copies = co_await std::move(listing);
    // During the wait the gate may have been destroyed or the user may have retried. Copies are
    // offered only if the start is still in its failed state.
    if (!self || !m_screen || m_state != State::failed) {
        co_return;
    }
    std::vector<StartupScreen::RestoreChoice> choices;
    for (const DatedBackup& copy : copies) {
        choices.push_back({copy.info.path, copy.day.toString(QStringLiteral("dd/MM/yyyy")) +
                                               QStringLiteral(" · ") +
                                               formatStayCount(copy.info.stays)});
    }
    m_screen->offerRestore(std::move(choices));
}

// Wrong PINs one to four only raise the count; the fifth sets it back to 0 and locks entry for 300
// seconds. The lock is tested before the PIN, so a correct one is refused too until the time is
// over.
void StartupGate::restoreChosen(const QString& copy, const QString& pin) {
    constexpr int kTries = 5;
    const QDateTime now = QDateTime::currentDateTime();
    if (m_pinsLockedUntil.isValid() && now < m_pinsLockedUntil) {
        m_screen->showRestoreMessage(
            QStringLiteral("Trop d'essais\u00A0: réessayez dans quelques "
                           "minutes."));
        return;
    }
    if (!isAdministratorPinOf(copy, pin)) {
        if (++m_wrongPins >= kTries) {
            m_wrongPins = 0;
            m_pinsLockedUntil = now.addSecs(5 * 60);
        }
        m_screen->showRestoreMessage(
            QStringLiteral("Code PIN incorrect\u00A0: il faut celui d'un administrateur de "
                           "cette sauvegarde."));
        return;
    }
    m_wrongPins = 0;
    try {
        // The folder must exist first, as the live file is set aside in it under a name made from
        // the current time.
        ensureDirectory(m_restoreFrom.folder);
        restoreCopy(copy, m_restoreFrom.livePath,
                    QDir(m_restoreFrom.folder).filePath(setAsideFileName(now)));
    } catch (const std::exception& e) {
        // The start-up screen stays with the message and the state is untouched, so another copy
        // can be tried.
        m_screen->showRestoreMessage(tambelio::errorText(e));
        return;
    }
    // begin() ignores calls while a start is pending or has succeeded, so the state is put back
    // first. It is set directly, without a signal; begin() then announces the pending state.
    m_state = State::failed;
    begin();
}

void StartupGate::restoreAndRestart(const QString& copy) {
    if (m_state != State::succeeded || !m_services || !m_services->backup) {
        return;
    }
    // The step is fetched while the backup service still exists, and is run only after the
    // services are released.
    const std::function<QString()> restore = m_services->backup->restoreStep(copy);
    // The screens refer to the services, and the services hold the file: all go first.
    showStartupScreen();
    m_services.reset();
    m_state = State::failed;
    try {
        const QString aside = restore();
        qInfo().noquote() << QStringLiteral(
                                 "TAMBELIO\u00A0: base restaurée depuis %1, l'ancienne "
                                 "gardée dans %2")
                                 .arg(copy, aside);
    } catch (const std::exception& e) {
        // The live file is as it was: "Réessayer" starts with it.
        m_error = QStringLiteral("Restauration impossible\u00A0: ") + tambelio::errorText(e);
        m_screen->showError(m_error);
        setState(State::failed);
        return;
    }
    begin();
}

void StartupGate::begin() {
    // The attempt count lets the first call through even if the state is pending from the
    // beginning; after that, a second click on retry during a start does nothing.
    if (m_state == State::succeeded || (m_attempt > 0 && m_state == State::pending)) {
        return;
    }
    ++m_attempt;
    m_error.clear();
    setState(State::pending);
    if (m_screen) {
        m_screen->showProgress();
    }
    // Failures are shown on screen, so nothing is left for the unhandled-error report.
    detach(run());
}

QCoro::Task<void> StartupGate::run() {
    QPointer<StartupGate> self(this);
    std::shared_ptr<AppServices> services;
    QString failure;
    try {
        services = co_await m_start();
    } catch (const std::exception& e) {
        failure = tambelio::errorText(e);
    } catch (...) {
        failure = QStringLiteral("erreur inconnue");
    }
    // If the gate was destroyed during the wait, no member may be touched; services that did
    // arrive are released with the local pointer.
    if (!self) {
        co_return;
    }
    // A start that returns no services without throwing counts as a failure too, so the code below
    // can rely on a valid pointer.
    if (!services && failure.isEmpty()) {
        failure = QStringLiteral("erreur inconnue");
    }
    if (!failure.isEmpty()) {
        m_error = failure;
        if (m_screen) {
            m_screen->showError(failure);
        }
        setState(State::failed);
        if (!m_restoreFrom.folder.isEmpty()) {
            detach(offerCopies());
        }
        co_return;
    }
    // Stored before the root is made, because the root is built on a reference to these services
    // and needs them to live as long as it does.
    m_services = std::move(services);
    if (m_services->backup) {
        // Queued: the request comes from a click on a page that the restore deletes.
        connect(
            m_services->backup.get(), &BackupService::restoreRequested, this,
            [this](const QString& copy) { restoreAndRestart(copy); }, Qt::QueuedConnection);
    }
    QWidget* root = m_makeRoot(*m_services);
    root->setObjectName(root->objectName().isEmpty() ? QStringLiteral("app-root")
                                                     : root->objectName());
    m_frame->setPage(root);
    // Announced last, so that whoever listens to stateChanged finds the root already in the frame.
    setState(State::succeeded);
}

// The member changes before the signal, so a slot that reads the state sees the new one. The
// signal is sent on each call, even when the state is the same as before.
void StartupGate::setState(State state) {
    m_state = state;
    emit stateChanged(state);
}

}  // namespace tambelio
