#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

#include "backup/backup_service.h"
#include "ui/page.h"

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace tambelio {

class AppController;
class Spinner;

// The administrator's page of the backups: the folder copies go to, the last backup, the
// damage notice, "Sauvegarder maintenant" with its progress, and the copies of the folder, each
// with "Restaurer". Leaving during a backup lets it run on; only this page's updates stop.
class BackupScreen : public Page {
    Q_OBJECT
public:
    explicit BackupScreen(AppController& controller, QWidget* parent = nullptr);

    // Backs up now and says how it went.
    QCoro::Task<void> backUp();
    // Asks for confirmation, then asks the application to restore `copy`.
    QCoro::Task<void> restore(DatedBackup copy);
    // Reads the folder's copies again.
    QCoro::Task<void> reload();

    const std::vector<DatedBackup>& copies() const { return m_copies; }
    // Whether the copies were read at least once since the page opened.
    bool isLoaded() const { return m_loaded; }
    QString message() const { return m_message; }

private:
    QWidget* buildFolderCard();
    QWidget* buildLastCard();
    QWidget* buildNowButton();
    QWidget* copyRow(const DatedBackup& copy, int index);
    void chooseFolder();
    void setMessage(const QString& message, bool success);
    // Labels and buttons from the service's state.
    void refresh();
    void showCopies();

    AppController& m_controller;
    QPointer<BackupService> m_backups;
    std::vector<DatedBackup> m_copies;
    bool m_loaded = false;
    // Each load is numbered: only the latest one fills the list.
    int m_load = 0;
    QString m_message;

    QWidget* m_damageRow;
    QFrame* m_damage;
    QLabel* m_damageText;
    QLabel* m_folder;
    QLabel* m_folderProblem;
    QPushButton* m_choose;
    QPushButton* m_default;
    QLabel* m_last;
    QPushButton* m_now;
    QLabel* m_nowIcon;
    Spinner* m_nowSpinner;
    QProgressBar* m_progress;
    QLabel* m_messageLabel;
    QVBoxLayout* m_list;
    QWidget* m_listView = nullptr;
};

// Fills `banner` with the warning glyph and `text` in the danger colours; returns the text's
// label.
QLabel* fillDangerNotice(QFrame* banner, const QString& text);

}  // namespace tambelio
