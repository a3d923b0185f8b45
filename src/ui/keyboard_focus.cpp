/*
 * An application-wide event filter that decides when focus rings show, lets Enter press buttons
 * and steers Tab. m_keyboard links the events: key presses set it, pointer presses clear it, and
 * focus changes read it to choose whether a ring appears. Key presses go through onKeyPress, which
 * hands Tab to tab() and turns Enter on a button into Space. The matching release is translated in
 * eventFilter, so the two halves must stay in step.
 */
#include "ui/keyboard_focus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

#include "ui/focus_ring.h"
#include "ui/overlay.h"
#include "ui/park_style.h"
#include "ui/reading_order.h"

namespace tambelio {

namespace {

// Holding Ctrl or Shift for a click is not keyboard use, so these keys must not bring up a ring.
bool isModifierKey(int key) {
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
            return true;
        default:
            return false;
    }
}

bool isEnter(const QKeyEvent* key) {
    // Enter on the keypad carries KeypadModifier, which is masked out; Ctrl+Enter and the like do
    // not count.
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Where Tab goes round: the sheet or dialog on top, which keeps the keyboard while it is open,
// else the whole window.
QWidget* tabScope(QWidget* from) {
    QWidget* window = from->window();
    const QList<Overlay*> overlays = window->findChildren<Overlay*>();
    // Children are listed in stacking order, so walking backwards meets the topmost of sibling
    // overlays first. One that is closing is passed over even while visible, and Tab already
    // returns to what lies under it.
    for (auto it = overlays.rbegin(); it != overlays.rend(); ++it) {
        if ((*it)->isVisible() && !(*it)->isClosing()) {
            return *it;
        }
    }
    return window;
}

}  // namespace

KeyboardFocus::KeyboardFocus(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("keyboard-focus"));
}

bool KeyboardFocus::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::FocusIn: {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget != nullptr && wearsFocusRing(widget)) {
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                const bool byKeys = reason == Qt::TabFocusReason ||
                                    reason == Qt::BacktabFocusReason ||
                                    reason == Qt::ShortcutFocusReason;
                // A plain setFocus() gives OtherFocusReason, so it shows the ring only while the
                // keyboard is in use.
                setFocusRingShown(widget, byKeys || (reason != Qt::MouseFocusReason && m_keyboard));
            }
            break;
        }
        case QEvent::FocusOut: {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget != nullptr && wearsFocusRing(widget)) {
                setFocusRingShown(widget, false);
            }
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            // The press may leave the focus where it is, and then no FocusOut would hide the ring.
            if (m_keyboard) {
                m_keyboard = false;
                if (QWidget* focus = QApplication::focusWidget(); focus && wearsFocusRing(focus)) {
                    setFocusRingShown(focus, false);
                }
            }
            break;
        case QEvent::KeyPress:
            // The application filter also sees the key on its way to the native window object;
            // only delivery to a widget counts.
            if (auto* widget = qobject_cast<QWidget*>(watched)) {
                return onKeyPress(widget, static_cast<QKeyEvent*>(event));
            }
            break;
        case QEvent::KeyRelease:
            if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
                auto* key = static_cast<QKeyEvent*>(event);
                if (isEnter(key)) {
                    // A button goes down on the Space press and clicks on the release, so both
                    // halves are translated. The auto-repeat flag is copied because buttons ignore
                    // repeats; a held Enter then clicks once.
                    QKeyEvent space(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier,
                                    QStringLiteral(" "), key->isAutoRepeat());
                    QCoreApplication::sendEvent(button, &space);
                    key->setAccepted(space.isAccepted());
                    return true;
                }
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

bool KeyboardFocus::onKeyPress(QWidget* receiver, QKeyEvent* key) {
    if (isModifierKey(key->key())) {
        return false;
    }
    m_keyboard = true;
    QWidget* focus = QApplication::focusWidget();
    // After a click the focused button has no ring; the first key pressed shows it without moving
    // the focus.
    if (focus != nullptr && wearsFocusRing(focus) && !hasVisibleFocusRing(focus)) {
        setFocusRingShown(focus, true);
    }
    // A key reaches the focused widget first, then its parents if it is left: act once.
    const bool first = receiver == focus || (focus == nullptr && receiver->isWindow());
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    // Shift is left out of the test because it only reverses Tab, while Ctrl+Tab and Alt+Tab are
    // not handled here.
    const bool plain =
        (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
    if (first && plain && key->key() == Qt::Key_Backtab) {
        return tab(receiver, false);
    }
    if (first && plain && key->key() == Qt::Key_Tab) {
        // Shift+Tab may arrive as Backtab or as Tab with Shift held; both go backwards.
        return tab(receiver, (modifiers & Qt::ShiftModifier) == 0);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(receiver);
        button != nullptr && isEnter(key)) {
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "),
                        key->isAutoRepeat());
        // The Space passes through this filter again, but it is not Enter, so it goes on to the
        // button.
        QCoreApplication::sendEvent(button, &space);
        key->setAccepted(space.isAccepted());
        return true;
    }
    return false;
}

bool KeyboardFocus::tab(QWidget* receiver, bool forward) {
    QWidget* from = QApplication::focusWidget();
    if (from == nullptr) {
        from = receiver;
    }
    // Popups (menus) move through their own items.
    if (from->window()->windowType() == Qt::Popup) {
        return false;
    }
    // The result becomes the filter's answer: true swallows the key, false leaves it to Qt's own
    // Tab handling.
    return focusNextInReadingOrder(tabScope(from), from, forward);
}

void installKeyboardFocus(QApplication& app) {
    // The filter is a direct child of the application, which is how a second call finds it and
    // does nothing.
    if (app.findChild<KeyboardFocus*>(QString(), Qt::FindDirectChildrenOnly) != nullptr) {
        return;
    }
    // QApplication takes ownership of the style.
    QApplication::setStyle(new ParkStyle);
    app.installEventFilter(new KeyboardFocus(&app));
}

}  // namespace tambelio
