/*
 * Moves the keyboard focus by where widgets sit, not by the order they were created in. The widget
 * tree is flattened recursively into one list, with siblings sorted into rows and a parent placed
 * before its contents. That list serves both to gather the stops and to search for the next one,
 * and isTabStop() decides which entries count. Geometry is read afresh at each call, so a changed
 * layout needs no notice.
 */
#include "ui/reading_order.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextEdit>
#include <algorithm>

#include "ui/focus_ring.h"

namespace tambelio {

namespace {

constexpr int kScrollMargin = 16;
const char* const kCovered = "coveredForKeyboard";

// Siblings as a reader meets them: rows from the top, each row from the left. A widget joins
// the row of the first one above it when its middle is still level with that one.
void sortReadingOrder(QList<QWidget*>& widgets) {
    std::stable_sort(widgets.begin(), widgets.end(), [](const QWidget* a, const QWidget* b) {
        return a->geometry().top() < b->geometry().top();
    });
    for (qsizetype start = 0; start < widgets.size();) {
        const QRect anchor = widgets[start]->geometry();
        qsizetype end = start + 1;
        // Compared with the first widget of the row, not the previous one, so a staircase of
        // widgets cannot chain into one long row. With an anchor at y 10 and 40 high, the bottom
        // is 49: a 40 px widget at y 20 has its middle at 39 and joins, one at y 35 has it at 54
        // and starts a new row.
        while (end < widgets.size() && widgets[end]->geometry().center().y() <= anchor.bottom()) {
            ++end;
        }
        std::stable_sort(widgets.begin() + start, widgets.begin() + end,
                         [](const QWidget* a, const QWidget* b) {
                             return a->geometry().left() < b->geometry().left();
                         });
        start = end;
    }
}

// Every widget shown under `node`, in reading order, each before what it holds.
void collect(QWidget* node, QList<QWidget*>& out) {
    QList<QWidget*> children;
    for (QObject* object : node->children()) {
        auto* widget = qobject_cast<QWidget*>(object);
        // A child left out here takes its whole subtree with it, which is how marking a page as
        // covered removes the stops inside it.
        if (widget != nullptr && !widget->isWindow() && !widget->isHidden() &&
            !widget->property(kCovered).toBool()) {
            children << widget;
        }
    }
    sortReadingOrder(children);
    for (QWidget* child : children) {
        out << child;
        collect(child, out);
    }
}

void scrollIntoView(QWidget* widget) {
    // Goes on past the first scroll area, so nested ones scroll too. Working outwards, the
    // position in an outer area is measured after the inner one has moved.
    for (QWidget* w = widget->parentWidget(); w != nullptr; w = w->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(w);
        if (area != nullptr && area->widget() != nullptr && area->widget()->isAncestorOf(widget)) {
            // The whole widget, not only a text field's cursor as ensureWidgetVisible does.
            const QRect box(widget->mapTo(area->widget(), QPoint(0, 0)), widget->size());
            // ensureVisible() takes a point and margins around it; from the centre, half the size
            // plus 16 covers the whole box. A widget of 100 by 40 gives margins of 66 and 36.
            area->ensureVisible(box.center().x(), box.center().y(), box.width() / 2 + kScrollMargin,
                                box.height() / 2 + kScrollMargin);
        }
    }
}

}  // namespace

void setCoveredForKeyboard(QWidget* widget, bool covered) {
    widget->setProperty(kCovered, covered);
}

bool isTabStop(const QWidget* widget) {
    if ((widget->focusPolicy() & Qt::TabFocus) == 0 || !widget->isEnabled() ||
        !widget->isVisible()) {
        return false;
    }
    // Read after the checks above, so the property cannot make a disabled or invisible widget a
    // stop.
    const QVariant marked = widget->property("tabStop");
    if (marked.isValid()) {
        return marked.toBool();
    }
    return wearsFocusRing(widget) || qobject_cast<const QLineEdit*>(widget) != nullptr ||
           qobject_cast<const QAbstractItemView*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QComboBox*>(widget) != nullptr ||
           qobject_cast<const QTextEdit*>(widget) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(widget) != nullptr;
}

QList<QWidget*> tabStopsInReadingOrder(QWidget* scope) {
    QList<QWidget*> all;
    collect(scope, all);
    QList<QWidget*> stops;
    for (QWidget* widget : all) {
        if (isTabStop(widget)) {
            stops << widget;
        }
    }
    return stops;
}

bool focusNextInReadingOrder(QWidget* scope, QWidget* from, bool forward) {
    // The scope heads the list, so a search can start from the scope itself, and it may be a stop
    // too.
    QList<QWidget*> all{scope};
    collect(scope, all);
    const qsizetype count = all.size();
    // Stays -1 for no widget, or for one that is hidden, covered or outside the scope; the search
    // then begins at the first entry, or at the last when going backward.
    const qsizetype at = from != nullptr ? all.indexOf(from) : -1;
    QWidget* target = nullptr;
    // The last step comes back to the starting widget, so a lone stop keeps the focus and the
    // result is still true.
    for (qsizetype step = 1; step <= count && target == nullptr; ++step) {
        qsizetype index = 0;
        if (at < 0) {
            index = forward ? step - 1 : count - step;
        } else {
            // The remainder of a negative number is negative in C++, hence the added count: with 5
            // entries, one step back from 0 gives -1, then 4.
            index = ((forward ? at + step : at - step) % count + count) % count;
        }
        if (isTabStop(all[index])) {
            target = all[index];
        }
    }
    if (target == nullptr) {
        return false;
    }
    // The reason matters to the receiver: a line edit, for one, selects its text when reached by
    // Tab.
    target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    scrollIntoView(target);
    return true;
}

}  // namespace tambelio
