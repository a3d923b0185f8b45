#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace tambelio {

enum class MessageKind { success, failure };

// A floating transient message at the bottom of the column: red for failures, green
// otherwise. A new message replaces the one shown. It does not block the page, and it never
// covers a button that stays in place (a page's bottom row, a sheet's buttons, the tab bar):
// it sits above them, following them while it shows. Buttons inside a scrolling area that
// can still scroll further are left alone: the guard can scroll them out from under the bar.
class MessageBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultMs = 4000;

    MessageBar(QWidget* host, const QString& text, MessageKind kind, int durationMs);

    QString text() const;
    MessageKind kind() const { return m_kind; }

    // The bar shown in the column of `anchor`, or null.
    static MessageBar* current(QWidget* anchor);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    // Places the bar once the current events are handled (several may ask at once).
    void placeLater();
    // The lowest bottom edge, in the host, at which the bar covers no fixed button.
    int clearBottom(int width, int height) const;

    QLabel* m_label;
    MessageKind m_kind;
    QTimer m_timer;
    bool m_placePending = false;
};

// Shows `text` for `durationMs` (4 seconds unless said).
MessageBar* showMessage(QWidget* anchor, const QString& text,
                        MessageKind kind = MessageKind::success,
                        int durationMs = MessageBar::kDefaultMs);

}  // namespace tambelio
