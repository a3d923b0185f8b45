#pragma once

#include <QCoroTask>
#include <QString>

#include "ui/page.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tambelio {

class AppController;
class Spinner;

// Connects the installation to a GitHub repository: the repository and token are tested,
// stored and the data published at once; or the synchronisation is switched off. The token is
// never shown in clear. Leaving during a test lets it run on; only this page's updates stop.
class SyncSettingsScreen : public Page {
    Q_OBJECT
public:
    explicit SyncSettingsScreen(AppController& controller, QWidget* parent = nullptr);

    // Tests the fields' repository and token, stores them and publishes everything.
    QCoro::Task<void> save();
    bool isSaving() const { return m_saving; }
    QString message() const { return m_message; }
    bool isSuccess() const { return m_success; }
    // Deletes the repository and token: the synchronisation is off.
    QCoro::Task<void> disable();

private:
    QWidget* buildExplanation();
    QWidget* buildSaveButton();
    void setMessage(const QString& message, bool success);
    // Buttons, message and status line from the screen's and the service's state.
    void refresh();

    AppController& m_controller;
    bool m_saving = false;
    QString m_message;
    bool m_success = false;

    QLineEdit* m_repo;
    QLineEdit* m_token;
    QLabel* m_messageLabel;
    QPushButton* m_save;
    QLabel* m_saveIcon;
    Spinner* m_saveSpinner;
    QPushButton* m_disable;
    QLabel* m_status;
};

}  // namespace tambelio
