#pragma once

#include <QWidget>

class QLineEdit;

namespace tambelio {

// The scan screen's input: a keyboard-wedge reader types the QR code's text and presses
// Enter, or the guard types the ticket's number. Centred in a column on a dark blue gradient.
class DesktopScanInput : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 420;

    explicit DesktopScanInput(QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    bool isInputEnabled() const { return m_enabled; }
    // Disabled, the field keeps what it shows and ignores keys. Enabled again, it takes the
    // focus, so the next scan needs no click.
    void setInputEnabled(bool enabled);
    // Shows `text` selected: the first key of the next scan replaces it.
    void showCode(const QString& text);
    // True while the field holds nothing typed since showCode: no scan is under way.
    bool isIdle() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The field's text, trimmed; never blank.
    void codeSubmitted(const QString& code);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void submit();

    QLineEdit* m_field = nullptr;
    bool m_enabled = true;
    QString m_shown;
};

}  // namespace tambelio
