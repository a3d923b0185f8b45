#pragma once

#include <QCoroTask>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

class QLabel;

namespace tambelio {

class PressableScale;

// The four dots of the PIN pad: amber when typed, faint outlines otherwise; the row shakes
// sideways for 400 ms after each refusal.
class PinDots : public QWidget {
    Q_OBJECT
public:
    explicit PinDots(int length, QWidget* parent = nullptr);

    void setFilled(int count);
    void shake();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_length;
    int m_filled = 0;
    std::vector<qreal> m_fill;  // per dot, 0…1, animated over 150 ms
    QVariantAnimation m_fillAnimation;
    QVariantAnimation m_shake;
    qreal m_shift = 0.0;
};

// A four-digit keypad that also listens to the keyboard. The owner's submit action answers
// whether the digits are accepted; a refusal shakes the dots and clears them. Its keys are
// tiles in a column of about 300 pixels; disabled, the pad greys and ignores every key, and
// takes the keyboard again once enabled.
class PinPad : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLength = 4;
    static constexpr int kWidth = 300;
    using Submit = std::function<QCoro::Task<bool>(QString digits)>;

    explicit PinPad(Submit submit, QWidget* parent = nullptr);

    void setMessage(const QString& message);
    QString message() const;
    QString digits() const { return m_digits; }
    bool isBusy() const { return m_busy; }
    int shakeCount() const { return m_shakes; }

    void typeDigit(QChar digit);
    void backspace();
    // Empties the pad for a new PIN (not while an answer is awaited).
    void clear();
    // Does nothing with fewer than four digits or while busy.
    void submit();

    QSize sizeHint() const override;

signals:
    // After each answer of the submit action.
    void answered(bool accepted);
    // A digit was added, by a key or the keyboard: the owner's last error is stale.
    void digitTyped();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<void> runSubmit();
    void refresh();
    PressableScale* makeKey(const QString& key, const QString& text, bool icon);

    Submit m_submit;
    QString m_digits;
    bool m_busy = false;
    int m_shakes = 0;
    PinDots* m_dots;
    QLabel* m_message;
    PressableScale* m_ok = nullptr;
};

}  // namespace tambelio
