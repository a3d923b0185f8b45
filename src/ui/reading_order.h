#pragma once

#include <QList>
#include <QWidget>

namespace tambelio {

// Whether Tab stops on `widget`: the actions and inputs that take the keyboard, not the pages,
// pads and scrolling areas around them. A "tabStop" property overrides the choice.
bool isTabStop(const QWidget* widget);

// Marks `widget` as covered by a page slid over it: while covered it still paints, but holds
// no Tab stop.
void setCoveredForKeyboard(QWidget* widget, bool covered);

// The Tab stops shown under `scope`, in reading order: siblings row by row, top to bottom and
// left to right, each followed by what it holds. Scrolling does not change the order.
QList<QWidget*> tabStopsInReadingOrder(QWidget* scope);

// Moves the keyboard from `from` to the next (or previous) Tab stop of `scope` in reading
// order, round the end, and scrolls it into view. From a widget that is not a stop (a page),
// the search starts where that widget sits. False when `scope` has no stop.
bool focusNextInReadingOrder(QWidget* scope, QWidget* from, bool forward);

}  // namespace tambelio
