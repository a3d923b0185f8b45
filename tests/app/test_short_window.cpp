// The application in windows down to the height a small screen leaves it (1280 × 720 at 150 %
// or 200 %): every action of every page can be scrolled into view and clicked.

#include <QAbstractButton>
#include <QCoroTask>
#include <QLineEdit>
#include <QScrollArea>
#include <QtTest>
#include <memory>

#include "app/app_frame.h"
#include "app/app_root.h"
#include "app/main_shell.h"
#include "app/startup_screen.h"
#include "support/app_fixture.h"
#include "support/app_look.h"
#include "ui/overlay.h"
#include "ui/page.h"
#include "ui/page_navigator.h"
#include "ui/pressable_scale.h"

using namespace tambelio;
using namespace tambelio::testing;

namespace {

// Scrolls every list that holds `widget` to show it, as a user would.
void scrollTo(QWidget* widget) {
    // Goes from the inside out, so with nested lists the inner one is scrolled first and the outer
    // ones then bring it into view.
    for (QWidget* p = widget->parentWidget(); p != nullptr; p = p->parentWidget()) {
        // Only the area's content moves when it scrolls. A widget that merely sits somewhere
        // inside the area, such as its scroll bar, is passed over.
        if (auto* area = qobject_cast<QScrollArea*>(p);
            area && area->widget() != nullptr && area->widget()->isAncestorOf(widget)) {
            area->ensureWidgetVisible(widget, 0, 0);
        }
    }
    // Lets pending layout and scroll events run before positions are read.
    QCoreApplication::processEvents();
}

// Empty when a click at the centre of `widget` lands on it inside `window`; otherwise why not.
QString hits(QWidget* window, QWidget* widget) {
    // For a widget of 100 × 40 this is the point 49,19, translated to the window. Only the centre
    // counts, so a widget cut off at its edge still passes.
    const QPoint centre = widget->mapTo(window, widget->rect().center());
    if (!window->rect().contains(centre)) {
        return QStringLiteral("%1 lies outside the window at %2,%3")
            .arg(widget->objectName())
            .arg(centre.x())
            .arg(centre.y());
    }
    QWidget* hit = window->childAt(centre);
    // childAt() returns the innermost widget at the point, so hitting a label inside a tile counts
    // as hitting the tile. Where no child lies there it returns null, which is reported as
    // "nothing".
    if (hit != widget && !widget->isAncestorOf(hit)) {
        return QStringLiteral("%1 is covered by %2 (%3)")
            .arg(widget->objectName(), hit ? hit->objectName() : QStringLiteral("nothing"),
                 hit ? QString::fromLatin1(hit->metaObject()->className()) : QString());
    }
    return {};
}

// The same once `widget` is scrolled into view.
QString reach(QWidget* window, QWidget* widget) {
    // Scrolling has to come first, since the position measured afterwards depends on it.
    scrollTo(widget);
    return hits(window, widget);
}

// Decides what the reachability checks look at: buttons, text fields and pressable surfaces,
// subclasses included. A clickable widget of another kind goes unchecked until it is added here.
bool isAction(QWidget* widget) {
    return qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
           qobject_cast<PressableScale*>(widget);
}

// The application as the host shows it, in a window `height` px tall.
struct ShortWindow {
    // Declared before the frame so that it is destroyed after it: the widgets go while the
    // services they use still exist.
    AppFixture app;
    AppFrame frame;
    // Null until start() runs; front() and navigator() must not be called earlier.
    AppRoot* root = nullptr;

    explicit ShortWindow(int height) {
        // Keeps the pause between printing attempts to 20 ms, so that a retry does not hold up the
        // test.
        app.side->printer.setRetryPause(std::chrono::milliseconds(20));
        QCoro::waitFor(app.side->printer.select(
            BtDevice{QStringLiteral("POS-58"), QStringLiteral("printer:POS-58")}));
        frame.resize(560, height);
    }
    // The flows still waiting on a page finish while the services they use exist.
    ~ShortWindow() {
        frame.setPage(nullptr);
        // Runs the event loop for 50 ms, which gives resumed coroutines and deferred deletions
        // their turn before the members are destroyed.
        QTest::qWait(50);
    }

    void start() {
        root = new AppRoot(*app.controller);
        frame.setPage(root);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
    }

    // Searches from the frame, so pages, sheets and dialogs are all found by name. Null stands for
    // not there or not visible, and the tests wait for either answer.
    QWidget* find(const QString& name) const { return visibleChild(&frame, name); }

    // What the user sees in front: the open sheet or dialog, else the page on top.
    QWidget* front() const {
        const QList<Overlay*> overlays = frame.findChildren<Overlay*>();
        // Walked backwards because children created later come later in the list: with a dialog
        // opened over a sheet, the dialog is the one in front.
        for (auto it = overlays.rbegin(); it != overlays.rend(); ++it) {
            if ((*it)->isVisible()) {
                return *it;
            }
        }
        // There is no navigator during setup or login, and its top is null while no page is
        // pushed; the root is then what the user sees.
        if (PageNavigator* nav = navigator(); nav != nullptr && nav->top() != nullptr) {
            return nav->top();
        }
        return root;
    }

    // Every action shown in front can be reached; why those that cannot.
    QStringList unreachable() {
        QStringList out;
        for (QWidget* w : front()->findChildren<QWidget*>()) {
            // A widget scrolled out of sight still counts as visible to Qt, so it is included here
            // and reach() has to bring it into view.
            if (w->isVisible() && isAction(w)) {
                if (const QString why = reach(&frame, w); !why.isEmpty()) {
                    out << why;
                }
            }
        }
        return out;
    }

    // Reaches the action called `name` and clicks it.
    void tap(const QString& name) {
        QWidget* w = find(name);
        QVERIFY2(w != nullptr, qPrintable(name));
        const QString why = reach(&frame, w);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // mouseClick() delivers to the widget even when it is covered or outside the window, so
        // the check above is what makes this the click of a real user.
        QTest::mouseClick(w, Qt::LeftButton);
    }

    void typePin(const QString& pin) {
        // Uses the pad's own keys, "pin-1" for the digit 1, so each digit also proves that its key
        // can be reached.
        for (QChar digit : pin) {
            tap(QStringLiteral("pin-") + digit);
        }
    }

    PageNavigator* navigator() const { return root->findChild<PageNavigator*>(); }
};

// A macro, so that a failure returns from the test itself and not from a helper. `page` must be a
// string literal, because it is joined to ": " at compile time.
#define VERIFY_ALL_REACHABLE(window, page)                                                      \
    do {                                                                                        \
        const QStringList missed = (window).unreachable();                                      \
        QVERIFY2(missed.isEmpty(), qPrintable(QStringLiteral(page ": ") + missed.join(u'\n'))); \
    } while (false)

}  // namespace

class TestShortWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(applyAppLook()); }

    // The scaled heights are 720 / 1.5 = 480 and 720 / 2 = 360, in the units Qt lays widgets out
    // in.
    void everyActionIsWithinReach_data() {
        QTest::addColumn<int>("height");
        QTest::newRow("full height") << 940;
        QTest::newRow("1280 × 720 at 150 %") << 480;
        QTest::newRow("1280 × 720 at 200 %") << 360;
    }
    void everyActionIsWithinReach() {
        QFETCH(int, height);
        // One long walk, because each page is reached through the one before it. A tap is followed
        // by a wait for something on the next page, since checking too early would examine the old
        // one.
        ShortWindow w(height);
        w.start();

        // First start: the wizard, step by step.
        VERIFY_ALL_REACHABLE(w, "welcome");
        w.tap(QStringLiteral("setup-start"));
        QTRY_VERIFY(w.find(QStringLiteral("setup-parking")) != nullptr);
        typeText(w.find(QStringLiteral("setup-parking")), QStringLiteral("Parking Central"));
        VERIFY_ALL_REACHABLE(w, "parking step");
        w.tap(QStringLiteral("setup-next-parking"));
        QTRY_VERIFY(w.find(QStringLiteral("setup-admin")) != nullptr);
        typeText(w.find(QStringLiteral("setup-admin")), QStringLiteral("Awa"));
        VERIFY_ALL_REACHABLE(w, "administrator step");
        w.tap(QStringLiteral("setup-next-admin"));
        QTRY_VERIFY(w.find(QStringLiteral("pin-pad")) != nullptr);
        VERIFY_ALL_REACHABLE(w, "PIN step");
        w.typePin(QStringLiteral("1234"));
        w.typePin(QStringLiteral("1234"));

        // The home tab.
        QTRY_VERIFY(w.find(QStringLiteral("open-scan")) != nullptr);
        VERIFY_ALL_REACHABLE(w, "home");

        // An entry, recorded and printed.
        w.tap(QStringLiteral("vehicle-velo"));
        QTRY_VERIFY(w.find(QStringLiteral("save-print")) != nullptr);
        VERIFY_ALL_REACHABLE(w, "entry");
        w.tap(QStringLiteral("save-print"));
        QTRY_VERIFY(w.find(QStringLiteral("finish-no-print")) != nullptr);
        VERIFY_ALL_REACHABLE(w, "entry printed");
        w.tap(QStringLiteral("finish-no-print"));
        // Depth 0 means that no page is left over the tabs, so the home tab is in front again.
        QTRY_COMPARE(w.navigator()->depth(), 0);

        // Its stay, from the recent entries.
        QTRY_VERIFY(w.find(QStringLiteral("recent-1")) != nullptr);
        w.tap(QStringLiteral("recent-1"));
        QTRY_VERIFY(w.find(QStringLiteral("sheet-exit")) != nullptr);
        VERIFY_ALL_REACHABLE(w, "stay sheet");
        // Sent to a button inside the sheet: a key it does not use travels up to its parents, and
        // so reaches the sheet.
        QTest::keyClick(w.find(QStringLiteral("sheet-exit")), Qt::Key_Escape);
        QTRY_VERIFY(w.find(QStringLiteral("sheet-exit")) == nullptr);

        // The scan page, then its result.
        w.tap(QStringLiteral("open-scan"));
        QTRY_VERIFY(w.find(QStringLiteral("scan-field")) != nullptr);
        VERIFY_ALL_REACHABLE(w, "scan");
        w.tap(QStringLiteral("scan-manual"));
        QTRY_VERIFY(w.find(QStringLiteral("manual-field")) != nullptr);
        VERIFY_ALL_REACHABLE(w, "ticket number dialog");
        QTest::keyClick(w.find(QStringLiteral("manual-field")), Qt::Key_Escape);
        QTRY_VERIFY(w.find(QStringLiteral("manual-field")) == nullptr);
        auto* field = qobject_cast<QLineEdit*>(w.find(QStringLiteral("scan-field")));
        // The number expected for the entry recorded above; the scan has to find that stay for the
        // validate button to appear.
        QTest::keyClicks(field, QStringLiteral("PCA-000001"));
        QTest::keyClick(field, Qt::Key_Return);
        // The button must exist before hits() looks at it. hits() is used next and not reach(),
        // which would do the very scrolling that the page has to do alone.
        QTRY_VERIFY(w.find(QStringLiteral("scan-validate")) != nullptr);
        // The result comes into view by itself.
        QTRY_VERIFY(hits(&w.frame, w.find(QStringLiteral("scan-validate"))).isEmpty());
        VERIFY_ALL_REACHABLE(w, "scan result");
        QVERIFY(w.navigator()->top()->goBack());
        QTRY_COMPARE(w.navigator()->depth(), 0);

        // The printer settings.
        w.tap(QStringLiteral("home-printer"));
        QTRY_VERIFY(w.navigator()->depth() == 1);
        VERIFY_ALL_REACHABLE(w, "printer settings");
        QVERIFY(w.navigator()->top()->goBack());
        QTRY_COMPARE(w.navigator()->depth(), 0);

        // The other tabs.
        w.tap(QStringLiteral("tab-inside"));
        QTRY_VERIFY(w.find(QStringLiteral("inside-list")) != nullptr);
        VERIFY_ALL_REACHABLE(w, "vehicles inside");
        w.tap(QStringLiteral("tab-home"));

        // Signed out: the login, its user list and its PIN pad.
        QTRY_VERIFY(w.find(QStringLiteral("home-logout")) != nullptr);
        w.tap(QStringLiteral("home-logout"));
        QTRY_VERIFY(w.find(QStringLiteral("user-Awa")) != nullptr);
        VERIFY_ALL_REACHABLE(w, "login");
        w.tap(QStringLiteral("user-Awa"));
        QTRY_VERIFY(w.find(QStringLiteral("pin-pad")) != nullptr);
        VERIFY_ALL_REACHABLE(w, "login PIN");
        // Typed once here, while the setup above asked for the code and its confirmation.
        w.typePin(QStringLiteral("1234"));
        QTRY_VERIFY(w.find(QStringLiteral("open-scan")) != nullptr);
    }

    // Takes over the three window heights of the walk above, so both tests stay in step when a
    // height is added.
    void startFailureIsWithinReach_data() { everyActionIsWithinReach_data(); }
    void startFailureIsWithinReach() {
        QFETCH(int, height);
        AppFrame frame;
        frame.resize(560, height);
        auto* screen = new StartupScreen;
        frame.setPage(screen);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // A long message on purpose: wrapped over several lines it takes up height and pushes the
        // buttons down.
        screen->showError(
            QStringLiteral("Base de données illisible\u00A0: fichier endommagé, "
                           "disque plein ou droits insuffisants sur le dossier."));
        // The new text changes the layout, which has to settle before positions are measured.
        QCoreApplication::processEvents();
        const QList<QAbstractButton*> buttons = screen->findChildren<QAbstractButton*>();
        // Without this the loop would pass on a screen that had no button at all.
        QVERIFY(!buttons.isEmpty());
        for (QAbstractButton* button : buttons) {
            // Buttons that the error state keeps hidden cannot be clicked by a user and are left
            // out.
            if (button->isVisible()) {
                const QString why = reach(&frame, button);
                QVERIFY2(why.isEmpty(), qPrintable(why));
            }
        }
    }
};

QTEST_MAIN(TestShortWindow)
#include "test_short_window.moc"
