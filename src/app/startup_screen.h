#pragma once

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVariantAnimation>
#include <QWidget>
#include <vector>

class QComboBox;
class QLineEdit;

namespace tambelio {

class Spinner;

// The application logo with rounded corners, popping in with an overshoot.
class LogoPop : public QWidget {
    Q_OBJECT
public:
    explicit LogoPop(int side, QWidget* parent = nullptr);
    qreal scale() const { return m_scale; }
    // Pops in over `ms` with an overshoot.
    void play(int ms = 600);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_logo;
    qreal m_scale = 0.0;
    QVariantAnimation m_pop;
};

// Shown on the brand gradient while the services start, or with the error that stopped them.
class StartupScreen : public QWidget {
    Q_OBJECT
public:
    explicit StartupScreen(QWidget* parent = nullptr);

    void showProgress();
    void showError(const QString& text);

    // One copy that the error screen offers to restore.
    struct RestoreChoice {
        QString path;
        QString label;  // "14/03/2025 · 12 345 séjours"
    };
    // With copies, the error screen offers "Restaurer une sauvegarde".
    void offerRestore(std::vector<RestoreChoice> copies);
    // Under the restore form: why it did not go ahead.
    void showRestoreMessage(const QString& text);

signals:
    void retryRequested();
    // The copy chosen and the administrator PIN typed for it.
    void restoreChosen(const QString& copy, const QString& pin);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LogoPop* m_logo;
    Spinner* m_spinner;
    QWidget* m_errorBlock;
    QLabel* m_errorText;
    QPushButton* m_retry;
    QPushButton* m_restore;
    QWidget* m_restoreBlock;
    QComboBox* m_copies;
    QLineEdit* m_pin;
    QLabel* m_restoreMessage;
    std::vector<RestoreChoice> m_choices;
};

}  // namespace tambelio
