// The keyboard rules of the kit: one focus ring, only for the keyboard; Enter and Space press
// the focused action; Tab in reading order, kept inside sheets and dialogs.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>

#include "core/error_hooks.h"
#include "support/app_look.h"
#include "support/page_window.h"
#include "ui/bottom_sheet.h"
#include "ui/focus_ring.h"
#include "ui/keyboard_focus.h"
#include "ui/overlay.h"
#include "ui/overlay_dialog.h"
#include "ui/page.h"
#include "ui/pressable_scale.h"
#include "ui/reading_order.h"
#include "ui/segmented_choice.h"
#include "ui/tambelio_theme.h"
#include "ui/title_bar.h"

using namespace tambelio;
using namespace tambelio::testing;

namespace {

// Every kind of action the screens use, as they build it.
QWidget* makeAction(const QString& kind) {
    QWidget* action = nullptr;
    // "icon button" ends with "button" too, so it is kept out here and reaches its own branch
    // below.
    if (kind.endsWith(u"button") && !kind.startsWith(u"icon")) {
        auto* button = new QPushButton(QStringLiteral("Valider la sortie"));
        // The first word of the kind is the variant: "amber button" sets "amber", while "push
        // button" leaves the property unset and so gives the plain button.
        const QString variant = kind.section(u' ', 0, 0);
        if (variant != u"push") {
            button->setProperty("variant", variant);
        }
        action = button;
    } else if (kind == u"chip") {
        auto* chip = new QPushButton(QStringLiteral("Moto"));
        chip->setProperty("chip", true);
        // Checkable, so a press also changes its state and not just its clicked signal. A picture
        // taken before a click may therefore not match one taken after it.
        chip->setCheckable(true);
        action = chip;
    } else if (kind == u"icon button") {
        action = makeIconButton(u'\ue8b6', QStringLiteral("Chercher"), QString());
    } else if (kind == u"check box") {
        auto* box = new QCheckBox(QStringLiteral("Ticket moto"));
        // Starts checked, so the first press by a key has to uncheck it.
        box->setChecked(true);
        action = box;
    } else if (kind == u"tile") {
        auto* face = new QLabel(QStringLiteral("Awa"));
        face->setMinimumSize(200, 56);
        action = new PressableScale(face);
    } else if (kind == u"segment") {
        auto* choice =
            new SegmentedChoice({QStringLiteral("Aucun"), QStringLiteral("1")},
                                {QStringLiteral("segment-0"), QStringLiteral("segment-1")});
        // Returned without the name "action", because the thing to focus is one of its segments
        // and not the choice itself. ActionWindow relies on the missing name to tell the two cases
        // apart.
        return choice;
    }
    action->setObjectName(QStringLiteral("action"));
    return action;
}

// A field to start from, the action, and a button after it, on the page background.
struct ActionWindow {
    // Held by value and parent of the other widgets through the layout, so they all go with it at
    // the end of a test. The pointers below do not own anything.
    QWidget window;
    QLineEdit* start;
    QWidget* holder;
    QWidget* action;
    QPushButton* after;

    explicit ActionWindow(const QString& kind) {
        window.setAttribute(Qt::WA_StyledBackground, true);
        window.setProperty("page", true);
        auto* layout = new QVBoxLayout(&window);
        start = new QLineEdit(&window);
        start->setObjectName(QStringLiteral("start"));
        layout->addWidget(start);
        holder = makeAction(kind);
        layout->addWidget(holder);
        // For most kinds the holder is the action. For a segmented choice the holder is only the
        // frame, and the action is its first segment, found by its object name.
        action = holder->objectName() == u"action"
                     ? holder
                     : holder->findChild<QWidget*>(QStringLiteral("segment-0"));
        // Gives the focus a place to go beyond the action, so that a Tab away from it does not
        // have to wrap round to the start field.
        after = new QPushButton(QStringLiteral("Terminer"), &window);
        after->setObjectName(QStringLiteral("after"));
        layout->addWidget(after);
        window.resize(360, 260);
        window.show();
    }
};

// An exact match on one pixel is enough; blended edge shades are ignored, so a hit means the
// colour was painted at full strength.
bool hasColour(const QImage& image, QRgb colour) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == colour) {
                return true;
            }
        }
    }
    return false;
}

// Sends the key to whatever holds the focus at that moment, as a real keyboard does, so successive
// calls walk from stop to stop. Going back is Tab with Shift held.
void tab(bool forward = true) {
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus != nullptr);
    QTest::keyClick(focus, Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
}

// With no focus it gives a readable marker instead of failing, so QTRY_COMPARE can poll it while a
// dialog or sheet is still opening, and a mismatch prints clearly.
QString focusName() {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus->objectName() : QStringLiteral("<none>");
}

// Adapts a dialog's QString answer to the QVariant task that awaitInto() is given here. The task
// is taken by value and so lives in this coroutine's own frame until the answer arrives.
QCoro::Task<QVariant> asVariant(QCoro::Task<QString> task) {
    const QString key = co_await std::move(task);
    co_return QVariant(key);
}

}  // namespace

class TestKeyboardFocus : public QObject {
    Q_OBJECT

private slots:
    // A failure here skips the whole class, since the picture and colour comparisons depend on the
    // app's look.
    void initTestCase() { QVERIFY(applyAppLook()); }

    void ringShowsForTheKeyboardOnly_data() {
        QTest::addColumn<QString>("kind");
        // Each string is both the row's name and the kind handed to makeAction(), so it must match
        // one of the branches there.
        for (const char* kind :
             {"push button", "amber button", "outlined button", "success button", "text button",
              "chip", "icon button", "check box", "tile", "segment"}) {
            QTest::newRow(kind) << QString::fromLatin1(kind);
        }
    }

    // Tab draws the ring and nothing else changes; a click never draws it, nor any box or
    // outline of the style.
    void ringShowsForTheKeyboardOnly() {
        QFETCH(QString, kind);
        ActionWindow w(kind);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.start->setFocus(Qt::OtherFocusReason);
        // The reference picture: the action without the focus, before any pointer or key has
        // touched it.
        const QImage plain = w.action->grab().toImage();

        tab();
        QCOMPARE(QApplication::focusWidget(), w.action);
        QVERIFY(hasVisibleFocusRing(w.action));
        const QImage ringed = w.action->grab().toImage();
        QVERIFY(ringed != plain);
        QVERIFY(hasColour(ringed, colors::kAmber));
        // Under the ring, the focused action looks exactly as it does without the focus.
        setFocusRingShown(w.action, false);
        // Compared pixel by pixel: with the ring hidden, any other trace of the focus, such as a
        // dotted box or a changed border, would fail here.
        QCOMPARE(w.action->grab().toImage(), plain);
        // Shown again before the next Tab, so that its absence afterwards is due to the focus
        // leaving and not to the line that hid it.
        setFocusRingShown(w.action, true);

        // The next Tab takes the ring along.
        tab();
        // Not named, only required to be another widget.
        QWidget* next = QApplication::focusWidget();
        QVERIFY(next != w.action);
        QVERIFY(!hasVisibleFocusRing(w.action));
        QVERIFY(hasVisibleFocusRing(next));

        // A click: no ring, wherever the focus goes.
        QTest::mouseClick(w.action, Qt::LeftButton);
        // Checks the clicked action, the widget that wore the ring before the click, and whatever
        // has the focus now, which may be either of them or another one.
        QVERIFY(!hasVisibleFocusRing(w.action));
        QVERIFY(!hasVisibleFocusRing(next));
        QVERIFY(!hasVisibleFocusRing(QApplication::focusWidget()));
        // Focus given by the mouse looks like no focus at all.
        w.start->setFocus(Qt::OtherFocusReason);
        // Gives the focus for a mouse reason without a real click, so nothing is pressed or
        // toggled and only the look of the focus is tested.
        w.action->setFocus(Qt::MouseFocusReason);
        QVERIFY(!hasVisibleFocusRing(w.action));
        QVERIFY(w.action->hasFocus());
        w.start->setFocus(Qt::OtherFocusReason);
        // The click left the pointer on the action, so it is moved off to keep any hover look out
        // of the pictures.
        QTest::mouseMove(w.start);
        // A new reference is needed because the click may have changed the action, as it does a
        // chip or a check box; the earlier picture would then differ for a reason other than the
        // focus.
        const QImage unhovered = w.action->grab().toImage();
        w.action->setFocus(Qt::MouseFocusReason);
        QCOMPARE(w.action->grab().toImage(), unhovered);
    }

    void keysShowTheRingAfterAClick_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("ring");
        QTest::newRow("F5") << int(Qt::Key_F5) << true;
        QTest::newRow("a letter") << int(Qt::Key_A) << true;
        // A modifier pressed by itself does not count as using the keyboard, so the ring stays
        // off. F5 and the letter do count, although neither of them presses the button.
        QTest::newRow("Shift alone") << int(Qt::Key_Shift) << false;
        QTest::newRow("Control alone") << int(Qt::Key_Control) << false;
    }

    // Once the keyboard is used on the clicked action, the ring tells where its keys go.
    void keysShowTheRingAfterAClick() {
        QFETCH(int, key);
        QFETCH(bool, ring);
        ActionWindow w(QStringLiteral("push button"));
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        // Sets up the starting state: the action is focused, but by the mouse, so it has no ring
        // until a key arrives.
        QTest::mouseClick(w.action, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), w.action);
        QVERIFY(!hasVisibleFocusRing(w.action));
        QTest::keyClick(w.action, Qt::Key(key));
        QCOMPARE(hasVisibleFocusRing(w.action), ring);
        // The mouse again: gone.
        QTest::mousePress(w.action, Qt::LeftButton);
        // Checked between press and release: the ring must go as soon as the button goes down, not
        // once the click is complete.
        QVERIFY(!hasVisibleFocusRing(w.action));
        QTest::mouseRelease(w.action, Qt::LeftButton);
    }

    // A move of the focus made by the program follows the last input: ringed after keys,
    // plain after a click.
    void programMovesFollowTheLastInput() {
        ActionWindow w(QStringLiteral("push button"));
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.start->setFocus(Qt::OtherFocusReason);
        // Makes the keyboard the last input within this test, so the result does not depend on
        // what an earlier test did. The letter goes to the field and does not move the focus.
        QTest::keyClick(w.start, Qt::Key_A);
        w.action->setFocus(Qt::OtherFocusReason);
        QVERIFY(hasVisibleFocusRing(w.action));
        QTest::mouseClick(w.start, Qt::LeftButton);
        // Uses a button that has not been ringed yet, with the same focus reason as before. Only
        // the click in between can explain the different result.
        w.after->setFocus(Qt::OtherFocusReason);
        QVERIFY(!hasVisibleFocusRing(w.after));
    }

    void enterAndSpacePressTheFocusedAction_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // Seven kinds with three keys each make 21 rows, named like "tile, keypad Enter".
        for (const char* kind : {"push button", "amber button", "icon button", "check box", "tile",
                                 "segment", "chip"}) {
            const QString name = QString::fromLatin1(kind);
            QTest::addRow("%s, Space", kind) << name << int(Qt::Key_Space) << int(Qt::NoModifier);
            QTest::addRow("%s, Enter", kind) << name << int(Qt::Key_Return) << int(Qt::NoModifier);
            // The keypad's Enter has its own key code and carries the keypad modifier, so code
            // that tests only for Key_Return, or for no modifiers at all, would miss it.
            QTest::addRow("%s, keypad Enter", kind)
                << name << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        }
    }

    void enterAndSpacePressTheFocusedAction() {
        QFETCH(QString, kind);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        ActionWindow w(kind);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        int presses = 0;
        // A tile is not a QAbstractButton and reports a press as tapped() instead of clicked(), so
        // the signal to count depends on the type. The other kinds, the segment included, go
        // through the button branch.
        if (auto* tile = qobject_cast<PressableScale*>(w.action)) {
            connect(tile, &PressableScale::tapped, &w.window, [&presses] { ++presses; });
        } else {
            connect(qobject_cast<QAbstractButton*>(w.action), &QAbstractButton::clicked, &w.window,
                    [&presses] { ++presses; });
        }
        w.start->setFocus(Qt::OtherFocusReason);
        tab();
        QCOMPARE(QApplication::focusWidget(), w.action);
        // Only the check box comparison below uses this. A tile has no such property and simply
        // reads as false.
        const bool checked = w.action->property("checked").toBool();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                        Qt::KeyboardModifiers(modifiers));
        QCOMPARE(presses, 1);
        if (auto* box = qobject_cast<QCheckBox*>(w.action)) {
            QCOMPARE(box->isChecked(), !checked);
        }
        // Held down, the key presses once.
        QTest::keyPress(QApplication::focusWidget(), Qt::Key(key),
                        Qt::KeyboardModifiers(modifiers));
        // The last argument marks the event as an auto-repeat. It is built by hand and sent
        // between the press and the release, as happens while a key is held down.
        QKeyEvent repeat(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(), true);
        QApplication::sendEvent(QApplication::focusWidget(), &repeat);
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key(key),
                          Qt::KeyboardModifiers(modifiers));
        // One press from the click of the key above and one from the held key; a total of 3 would
        // mean that the repeat had pressed again.
        QCOMPARE(presses, 2);
    }

    void escapeOnAnActionGoesBack_data() {
        QTest::addColumn<QString>("focused");
        QTest::newRow("tile") << QStringLiteral("tile");
        QTest::newRow("button") << QStringLiteral("button");
    }

    // Escape on a focused action still leaves the page.
    void escapeOnAnActionGoesBack() {
        QFETCH(QString, focused);
        PageWindow w;
        auto* page = new Page;
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(new TitleBar(QStringLiteral("Entrée"), page));
        auto* tile = new PressableScale(new QLabel(QStringLiteral("Moto")), {}, page);
        tile->setObjectName(QStringLiteral("tile"));
        layout->addWidget(tile);
        auto* button = new QPushButton(QStringLiteral("Terminer"), page);
        button->setObjectName(QStringLiteral("button"));
        layout->addWidget(button);
        // The returned outcome is filled in when the page is left, which happens through the event
        // loop; hence the polling of done after Escape.
        const auto outcome = w.push(page);
        QTRY_VERIFY(page->isVisible());
        // The row's text is an object name, so the same steps run once from the tile and once from
        // the button.
        QWidget* action = page->findChild<QWidget*>(focused);
        action->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), action);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(outcome->done);
        // An invalid value means the page was left without an answer, as opposed to finishing with
        // one.
        QVERIFY(!outcome->value.isValid());
    }

    // Widgets built in any order, some off screen in a scrolling column, some hidden, disabled
    // or mere containers: Tab meets the actions as a reader does, and scrolls to each.
    void tabFollowsReadingOrder() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // Names a widget and hands it back, so it can be created, named and added in one
        // expression. The result is a plain QWidget pointer, which is enough for the calls made on
        // it below.
        auto named = [](QWidget* widget, const char* name) {
            widget->setObjectName(QLatin1String(name));
            return widget;
        };
        auto* title = new QWidget;
        auto* titleRow = new QHBoxLayout(title);
        // Built right to left.
        titleRow->addWidget(named(new QToolButton, "menu"));
        // Each insertion at 0 pushes the others to the right: menu, then title and menu, then
        // back, title and menu. The title is a label that takes no focus, so it is missing from
        // the expected stops.
        titleRow->insertWidget(0, named(new QLabel(QStringLiteral("Titre")), "title"));
        titleRow->insertWidget(0, named(new QToolButton, "back"));
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        auto* grid = new QGridLayout;
        column->addLayout(grid);
        // The grid's second row is built first.
        grid->addWidget(named(new QPushButton(QStringLiteral("C")), "c"), 1, 0);
        // The rows are filled as C, D and then A, B, so an order based on creation would start
        // with C. Reading row by row gives a, b, c, d.
        grid->addWidget(named(new QPushButton(QStringLiteral("D")), "d"), 1, 1);
        grid->addWidget(named(new QPushButton(QStringLiteral("A")), "a"), 0, 0);
        grid->addWidget(named(new QPushButton(QStringLiteral("B")), "b"), 0, 1);
        auto* container = named(new QWidget, "container");
        // Accepts the focus but is a mere container, so it must not be listed as a stop even
        // though its policy would allow it.
        container->setFocusPolicy(Qt::StrongFocus);
        // Taller than the 400-pixel window, so the widgets after it start out of view and Tab has
        // to scroll to reach them.
        container->setMinimumHeight(600);
        column->addWidget(container);
        // Hidden and disabled buttons stand between the container and the field; both must be
        // passed over.
        auto* hidden = named(new QPushButton(QStringLiteral("caché")), "hidden");
        column->addWidget(hidden);
        hidden->hide();
        auto* disabled = named(new QPushButton(QStringLiteral("inactif")), "disabled");
        disabled->setEnabled(false);
        column->addWidget(disabled);
        column->addWidget(named(new QLineEdit, "far-field"));
        column->addWidget(named(new PressableScale(new QLabel(QStringLiteral("Ligne"))), "far"));
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setWidget(content);
        layout->addWidget(named(new QPushButton(QStringLiteral("bas")), "bottom"));
        // The scroll area and the title row are inserted above the button that was added first, so
        // the order on screen is title, scroll area, bottom. The stretch of 1 gives the spare
        // height to the scroll area.
        layout->insertWidget(0, scroll, 1);
        layout->insertWidget(0, title);
        window.resize(360, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        const QStringList expected{"back", "menu",      "a",   "b",     "c",
                                   "d",    "far-field", "far", "bottom"};
        QStringList names;
        for (QWidget* stop : tabStopsInReadingOrder(&window)) {
            names << stop->objectName();
        }
        QCOMPARE(names, expected);

        // Starts from a widget that is not a stop itself, between "d" and "far-field", to check
        // that Tab finds its place from there.
        container->setFocus(Qt::OtherFocusReason);
        QStringList met;
        for (int i = 0; i < expected.size(); ++i) {
            tab();
            met << focusName();
            QWidget* focus = QApplication::focusWidget();
            // Only the stops in the scrolling column are checked for visibility; the title row and
            // the bottom button lie outside it.
            if (scroll->widget()->isAncestorOf(focus)) {
                // The focused widget's rectangle in viewport coordinates. It must lie wholly
                // inside the viewport, so scrolling until just a part shows is not enough.
                const QRect shown(focus->mapTo(scroll->viewport(), QPoint(0, 0)), focus->size());
                QVERIFY2(scroll->viewport()->rect().contains(shown),
                         qPrintable(met.last() + QStringLiteral(" at %1,%2 %3x%4 in %5x%6")
                                                     .arg(shown.x())
                                                     .arg(shown.y())
                                                     .arg(shown.width())
                                                     .arg(shown.height())
                                                     .arg(scroll->viewport()->width())
                                                     .arg(scroll->viewport()->height())));
            }
        }
        // From the container, the next stop is the first after it; round the end after that.
        QCOMPARE(met,
                 (QStringList{"far-field", "far", "bottom", "back", "menu", "a", "b", "c", "d"}));
        // The walk forward ended on "d", so the first step back gives "c". Nine steps pass every
        // stop once in reverse and end on "d" again.
        QStringList back;
        for (int i = 0; i < expected.size(); ++i) {
            tab(false);
            back << focusName();
        }
        QCOMPARE(back,
                 (QStringList{"c", "b", "a", "menu", "back", "bottom", "far", "far-field", "d"}));
    }

    void tabStaysInTheDialogAndStartsOnItsFirstAction() {
        PageWindow w;
        auto* page = new Page;
        auto* pageButton = new QPushButton(QStringLiteral("Sous le dialogue"), page);
        pageButton->setObjectName(QStringLiteral("below"));
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(pageButton);
        w.push(page);
        QTRY_VERIFY(pageButton->isVisible());
        // The focus starts on the page, so the dialog has to take it away, and "below" must not
        // turn up in the stops met later.
        pageButton->setFocus(Qt::TabFocusReason);
        auto* field = new QLineEdit;
        field->setObjectName(QStringLiteral("number"));
        // Shared with the detached coroutine, which writes the answer into it while the test goes
        // on driving the dialog through the event loop.
        auto outcome = std::make_shared<Outcome>();
        detach(awaitInto(
            asVariant(showDialog(page, QStringLiteral("N° du ticket"), field,
                                 {{QStringLiteral("Annuler"), QStringLiteral("cancel"), {}},
                                  {QStringLiteral("Rechercher"), QStringLiteral("search"),
                                   QStringLiteral("amber")}})),
            outcome));
        // The field in the dialog comes before its buttons, so it is the first to get the focus.
        // The wait covers the opening of the dialog.
        QTRY_COMPARE(focusName(), QStringLiteral("number"));
        QStringList met;
        // Six Tabs make two full rounds of the three stops, so a focus that slipped out to the
        // page would show in the list.
        for (int i = 0; i < 6; ++i) {
            tab();
            met << focusName();
        }
        QCOMPARE(met, (QStringList{"cancel", "search", "number", "cancel", "search", "number"}));
        // From the field, the first stop, going back wraps round to the last button.
        tab(false);
        QCOMPARE(focusName(), QStringLiteral("search"));
        // Enter on the focused action answers with it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->value.toString(), QStringLiteral("search"));
    }

    void sheetOpenedByKeysRingsItsFirstActionAndByAClickDoesNot_data() {
        QTest::addColumn<bool>("byKeys");
        QTest::newRow("keys") << true;
        QTest::newRow("click") << false;
    }

    void sheetOpenedByKeysRingsItsFirstActionAndByAClickDoesNot() {
        QFETCH(bool, byKeys);
        PageWindow w;
        auto* page = new Page;
        auto* open = new QPushButton(QStringLiteral("Ouvrir"), page);
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(open);
        // Both the test and the click handler hold this, since the handler fills it only after the
        // sheet has been opened and closed.
        auto outcome = std::make_shared<Outcome>();
        connect(open, &QPushButton::clicked, page, [page, outcome] {
            auto* content = new QWidget;
            auto* row = new QHBoxLayout(content);
            for (const char* key : {"sheet-reprint", "sheet-exit"}) {
                auto* button = new QPushButton(QLatin1String(key), content);
                button->setObjectName(QLatin1String(key));
                // Each button closes the overlay it sits in and passes its own key, which then
                // comes out as the outcome's value.
                connect(button, &QPushButton::clicked, button,
                        [button, key] { Overlay::of(button)->close(QLatin1String(key)); });
                row->addWidget(button);
            }
            detach(awaitInto(showBottomSheet(page, content), outcome));
        });
        w.push(page);
        QTRY_VERIFY(open->isVisible());
        // Both ways fire the same clicked handler, so the sheet and its contents are identical and
        // only the kind of input differs.
        if (byKeys) {
            open->setFocus(Qt::TabFocusReason);
            QTest::keyClick(open, Qt::Key_Return);
        } else {
            QTest::mouseClick(open, Qt::LeftButton);
        }
        QTRY_COMPARE(focusName(), QStringLiteral("sheet-reprint"));
        // The first action has the focus in both cases; only the ring depends on how the sheet was
        // opened.
        QCOMPARE(hasVisibleFocusRing(QApplication::focusWidget()), byKeys);
        tab();
        QCOMPARE(focusName(), QStringLiteral("sheet-exit"));
        // Pressing Tab counts as keyboard use, so from here on the ring shows even in a sheet
        // opened by a click.
        QVERIFY(hasVisibleFocusRing(QApplication::focusWidget()));
        tab();
        // With two buttons the second Tab wraps round to the first, and the page's own button
        // underneath is not reached.
        QCOMPARE(focusName(), QStringLiteral("sheet-reprint"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->value.toString(), QStringLiteral("sheet-reprint"));
    }

    // The painted list rows wear the same ring as every action.
    void oneRingForWidgetsAndPaintedRows() {
        QImage widgetRing(120, 60, QImage::Format_ARGB32);
        widgetRing.fill(Qt::white);
        {
            // The painter lives in its own block so that painting has ended before the pixels are
            // read.
            QPainter painter(&widgetRing);
            paintFocusRing(painter, QRectF(0, 0, 120, 60), 14);
        }
        // Sampled at mid-height, away from the rounded corners. In an image 120 wide, x = 117
        // mirrors x = 2, so both sides of the band are checked.
        QCOMPARE(widgetRing.pixelColor(2, 30), QColor::fromRgb(colors::kAmber));
        QCOMPARE(widgetRing.pixelColor(117, 30), QColor::fromRgb(colors::kAmber));
        QCOMPARE(widgetRing.pixelColor(60, 1), QColor::fromRgb(colors::kAmber));
        // The outermost column stays white, so the ring is drawn inside the rectangle with a gap
        // at its edge, and the centre is left unpainted.
        QVERIFY(widgetRing.pixelColor(0, 30) == QColor(Qt::white));
        QVERIFY(widgetRing.pixelColor(60, 30) == QColor(Qt::white));
        // The dark line inside the band shows the ring on amber surfaces too.
        const QColor line = widgetRing.pixelColor(3, 30);
        // Lightness runs from 0 to 255, so below 100 is clearly dark. This pixel is right next to
        // the amber one at x = 2. On failure the message gives the colour found.
        QVERIFY2(line.lightness() < 100, qPrintable(line.name()));
    }
};

// Creates the application object and runs the slots above; the .moc include that follows holds the
// meta-object code for the class declared in this .cpp.
QTEST_MAIN(TestKeyboardFocus)
#include "test_keyboard_focus.moc"
