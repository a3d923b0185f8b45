#pragma once

#include <QAbstractButton>
#include <QString>
#include <initializer_list>

#include "ui/message_bar.h"

namespace tambelio::testing {

// Why `button` is hidden or covered by `bar`, or an empty text when it shows beside the bar:
// visible, its box apart from the bar's, and what lies under its centre is the button (a
// click there lands on it).
inline QString coveredBy(const MessageBar* bar, const QAbstractButton* button) {
    if (bar == nullptr || button == nullptr) {
        return QStringLiteral("no bar or no button");
    }
    if (!button->isVisible()) {
        return button->objectName() + QStringLiteral(" is not visible");
    }
    const QWidget* window = button->window();
    const QRect box(button->mapTo(window, QPoint(0, 0)), button->size());
    const QRect barBox(bar->mapTo(window, QPoint(0, 0)), bar->size());
    if (box.intersects(barBox)) {
        return button->objectName() + QStringLiteral(" meets the bar");
    }
    if (!window->rect().contains(box)) {
        return button->objectName() + QStringLiteral(" is out of the window");
    }
    const QWidget* under = window->childAt(box.center());
    if (under != button && !button->isAncestorOf(under)) {
        return button->objectName() + QStringLiteral(" lies under ") +
               (under != nullptr ? under->objectName() : QStringLiteral("nothing"));
    }
    return {};
}

// The same for several buttons at once: the bar follows the buttons after each layout, so a
// test waits until all of them are clear together.
inline QString coveredBy(const MessageBar* bar,
                         std::initializer_list<const QAbstractButton*> buttons) {
    QString why;
    for (const QAbstractButton* button : buttons) {
        why += coveredBy(bar, button);
    }
    return why;
}

}  // namespace tambelio::testing
