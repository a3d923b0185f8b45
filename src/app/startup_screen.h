#pragma once

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVariantAnimation>
#include <QWidget>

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

signals:
    void retryRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LogoPop* m_logo;
    Spinner* m_spinner;
    QWidget* m_errorBlock;
    QLabel* m_errorText;
    QPushButton* m_retry;
};

}  // namespace tambelio
