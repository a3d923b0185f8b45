#pragma once

#include <QCoroTask>
#include <QStringList>
#include <functional>

#include "ui/overlay.h"

class QPushButton;

namespace tambelio {

// One button of a dialog: its text, element key and look ("amber", "danger", "text"…).
struct DialogAction {
    QString text;
    QString key;
    QString variant;
    // When set, asked on each click: the dialog closes only when it answers true, and stays
    // open with everything typed otherwise (the body tells why).
    std::function<bool()> accept = {};
};

// A modal card centred in the column: a title, a message or any content, and actions in a
// row. Choosing an action closes it with that action's key, once the action accepts; Escape or
// a tap outside closes it with nothing.
class OverlayDialog : public Overlay {
    Q_OBJECT
public:
    OverlayDialog(QWidget* anchor, const QString& title, QWidget* body,
                  const QList<DialogAction>& actions);

    QPushButton* button(const QString& key) const;

protected:
    QRect panelRect() const override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QWidget* m_card;
};

// Opens a dialog and waits for the key of the chosen action (empty when dismissed).
QCoro::Task<QString> showDialog(QWidget* anchor, const QString& title, QWidget* body,
                                const QList<DialogAction>& actions);
// The same with a plain message as body.
QCoro::Task<QString> showDialog(QWidget* anchor, const QString& title, const QString& message,
                                const QList<DialogAction>& actions);

}  // namespace tambelio
