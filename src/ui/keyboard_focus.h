#pragma once

#include <QObject>

class QApplication;
class QKeyEvent;
class QWidget;

namespace tambelio {

// The application's keyboard rules, watched on every widget:
// - the focus ring shows on a button, tile, check box or marked row that the keyboard brought
//   the focus to (Tab, Shift+Tab, a shortcut; or any move while the keyboard is in use), never
//   after a click or a tap, and a key pressed on the focused widget shows it too;
// - Enter activates the focused button as Space does;
// - Tab and Shift+Tab go through the actions of the page, or of the sheet or dialog shown over
//   it, in reading order.
class KeyboardFocus : public QObject {
    Q_OBJECT
public:
    explicit KeyboardFocus(QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool onKeyPress(QWidget* receiver, QKeyEvent* key);
    bool tab(QWidget* receiver, bool forward);

    // Whether the last input came from the keyboard rather than the mouse or a finger.
    bool m_keyboard = false;
};

// Gives `app` the kit's style (no focus rectangles of its own) and the keyboard rules. Once.
void installKeyboardFocus(QApplication& app);

}  // namespace tambelio
