#pragma once

#include <QCoroTask>
#include <QVariantAnimation>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace tambelio {

class AppController;
class PinPad;

// The four segments above the wizard: amber up to the current step.
class StepProgress : public QWidget {
    Q_OBJECT
public:
    explicit StepProgress(int steps, QWidget* parent = nullptr);
    void setCurrent(int step);
    int current() const { return m_current; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_steps;
    int m_current = 0;
    int m_previous = 0;
    qreal m_progress = 1.0;
    QVariantAnimation m_animation;
};

// First run: welcome, the parking's name, the administrator's name, the PIN typed twice;
// then it creates what is missing, signs the administrator in and hands over to the shell.
class SetupWizard : public QWidget {
    Q_OBJECT
public:
    enum Step { welcome = 0, parking = 1, admin = 2, pin = 3 };

    explicit SetupWizard(AppController& controller, QWidget* parent = nullptr);

    int step() const { return m_step; }
    std::optional<QString> error() const { return m_error; }
    bool isBusy() const { return m_busy; }
    bool hasFirstPin() const { return m_firstPin.has_value(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The keyboard on the step's first action: "Commencer", a field, the PIN pad.
    void focusStep();
    QWidget* buildWelcome();
    QWidget* buildParkingStep();
    QWidget* buildAdminStep();
    QWidget* buildPinStep();
    QWidget* stepFrame(const QString& title, const QString& subtitle, QWidget* content,
                       QLabel** titleLabel = nullptr);
    void show(int step);
    void setError(std::optional<QString> error);
    // A name step's error goes as soon as its field holds a name.
    void clearErrorOnceValid(const QString& name);
    void nextFromParking();
    void nextFromAdmin();
    QCoro::Task<bool> submitPin(QString digits);
    void finish();
    void refreshPinStep();

    AppController& m_controller;
    int m_step = -1;
    QLineEdit* m_parkingName;
    QLineEdit* m_adminName;
    std::optional<QString> m_firstPin;
    std::optional<QString> m_error;
    bool m_busy = false;
    bool m_padNeedsClearing = false;

    StepProgress* m_progress;
    QWidget* m_stepHost;
    QVBoxLayout* m_stepLayout;
    QWidget* m_current = nullptr;
    QLabel* m_pinTitle = nullptr;
    QLabel* m_busyText = nullptr;
    PinPad* m_pad = nullptr;
};

}  // namespace tambelio
