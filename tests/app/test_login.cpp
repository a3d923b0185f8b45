/*
 * Tests PIN entry at two levels: a PinPad alone, whose owner is a recording callback, and the
 * whole LoginScreen over an AppFixture with its controller, store and sign-in service. Input goes
 * in as key and mouse events on widgets found by object name; results are read from the widgets,
 * the recorded submissions or the service. A submission is answered by a coroutine, so what
 * follows an answer is mostly awaited with the QTRY macros. The lock-out tests move the fixture's
 * clock by hand instead of waiting 30 real seconds. Tests build their own pad or fixture, so
 * digits, attempts and users do not carry over between them.
 */
#include <QCoroTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QtTest>

#include "app/login_screen.h"
#include "support/app_fixture.h"
#include "support/app_look.h"
#include "ui/animation.h"
#include "ui/elided_label.h"
#include "ui/pin_pad.h"
#include "ui/pressable_scale.h"

using namespace tambelio;
using testing::child;

namespace {

// A pad whose owner records every submission and answers as told, at once or later.
struct RecordingPad {
    // One entry per call of the callback, in order, whether the answer is yes or no.
    QStringList submitted;
    bool accept = true;
    // At 0 the answer comes without waiting on a timer; a positive value keeps the pad waiting
    // that long.
    int answerAfterMs = 0;
    // Declared last, so it is destroyed first, while the members its callback uses through `this`
    // still exist.
    PinPad pad{[this](QString digits) { return answer(std::move(digits)); }};

    RecordingPad() {
        pad.resize(360, 420);
        pad.show();
    }

    QCoro::Task<bool> answer(QString digits) {
        // Recorded before any wait, so a test can see the submission while the pad is still busy.
        submitted << digits;
        if (answerAfterMs > 0) {
            // The timer is a local of the coroutine and lives in its frame, so it outlasts the
            // suspension that it ends.
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(answerAfterMs);
            co_await timer;
        }
        // Read after the wait: the value at the time of the answer counts, not the one at
        // submission.
        co_return accept;
    }
};

// Sends one key press and tells whether the pad handled it.
bool press(QWidget* target, int key, const QString& text = {}) {
    // Sent straight to the target, so the window need not be active. A handler that does not want
    // the key ignores the event, and the flag can be read at once because sendEvent is
    // synchronous.
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

// At the window's size, laid out and painted.
void show(QWidget& screen) {
    // A failed QVERIFY below returns from this helper only; the calling test goes on, already
    // recorded as failed.
    screen.resize(560, 940);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
}

// Plays a string key by key, with '<' and '\n' standing for the two editing keys. Other characters
// must be Latin-1, since toLatin1() gives 0 for the rest. It returns once the keys are sent, which
// can be before the last submission is answered.
void typeKeys(QWidget* target, const QString& keys) {
    for (QChar c : keys) {
        if (c == u'<') {
            press(target, Qt::Key_Backspace);
        } else if (c == u'\n') {
            press(target, Qt::Key_Return);
        } else {
            QTest::keyClick(target, c.toLatin1());
        }
    }
}

}  // namespace

// QtTest runs the private slots as tests. A slot ending in _data fills a table, and the slot of
// the same name without the suffix then runs once per row.
class TestLogin : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests, and a failure here stops them all. The pixel and width checks
    // further down depend on this look.
    void initTestCase() { QVERIFY(testing::applyAppLook()); }

    void padKeyboard_data() {
        QTest::addColumn<QString>("keys");  // '<' Backspace, '\n' Enter
        QTest::addColumn<QStringList>("submitted");
        QTest::addColumn<QString>("digits");
        QTest::newRow("four digits submit by themselves")
            << "1234" << QStringList{"1234"} << "1234";
        // The fourth digit submits and an accepted code stays on the pad, so the 5 finds it full.
        QTest::newRow("a fifth digit is ignored") << "12345" << QStringList{"1234"} << "1234";
        QTest::newRow("letters do nothing") << "1a2b-c" << QStringList{} << "12";
        QTest::newRow("Enter short of four does nothing") << "123\n" << QStringList{} << "123";
        // 12, then 1 after the Backspace, then 134: three digits, hence no submission.
        QTest::newRow("backspace removes the last digit") << "12<34" << QStringList{} << "134";
        // 129 becomes 12, and the 3 and 4 complete 1234. The removed 9 must not count towards the
        // four.
        QTest::newRow("backspace then complete") << "129<34" << QStringList{"1234"} << "1234";
        // The fourth 0 submits, and Enter sends the same kept digits a second time, hence two
        // equal entries.
        QTest::newRow("Enter submits the kept digits again")
            << "0000\n"
            << QStringList{"0000", "0000"} << "0000";
    }
    void padKeyboard() {
        QFETCH(QString, keys);
        QFETCH(QStringList, submitted);
        QFETCH(QString, digits);
        RecordingPad r;
        typeKeys(&r.pad, keys);
        // Compared as a whole list, so an extra or repeated submission fails as well as a missing
        // one.
        QTRY_COMPARE(r.submitted, submitted);
        QCOMPARE(r.pad.digits(), digits);
    }

    void padLeavesUnusedKeysToOthers() {
        RecordingPad r;
        // With no digit to remove the pad leaves Backspace unaccepted; once a digit is there,
        // further down, it takes the same key.
        QVERIFY(!press(&r.pad, Qt::Key_Backspace));
        QVERIFY(!press(&r.pad, Qt::Key_A, QStringLiteral("a")));
        // Tab is not the pad's: it moves the keyboard on, to the pad's first key.
        QVERIFY(press(&r.pad, Qt::Key_Tab));
        // The window's own focusWidget() is asked, which is set even when the window is not the
        // active one; QApplication::focusWidget() would need activation.
        QCOMPARE(r.pad.window()->focusWidget()->objectName(), QStringLiteral("pin-1"));
        r.pad.setFocus();
        QVERIFY(press(&r.pad, Qt::Key_7, QStringLiteral("7")));
        QVERIFY(press(&r.pad, Qt::Key_Backspace));
        QVERIFY(r.pad.digits().isEmpty());
        // Keypad Enter submits like Enter (accepted digits stay on the pad).
        typeKeys(&r.pad, QStringLiteral("1234"));
        QTRY_COMPARE(r.submitted.size(), 1);
        QVERIFY(press(&r.pad, Qt::Key_Enter));
        QTRY_COMPARE(r.submitted.size(), 2);
    }

    void refusalShakesAndClearsEvenWithTheSameMessage() {
        RecordingPad r;
        r.accept = false;
        // The message is already the refusal text before the first try, so it does not change when
        // the refusals come. A pad that noticed a refusal by a changed message would not shake
        // here.
        r.pad.setMessage(QStringLiteral("Code incorrect"));
        typeKeys(&r.pad, QStringLiteral("1111"));
        QTRY_COMPARE(r.pad.shakeCount(), 1);
        QVERIFY(r.pad.digits().isEmpty());
        typeKeys(&r.pad, QStringLiteral("2222"));
        // The count goes up once per refusal, so 2 proves a second shake although nothing else
        // differs from the first.
        QTRY_COMPARE(r.pad.shakeCount(), 2);
        QCOMPARE(r.pad.message(), QStringLiteral("Code incorrect"));
        QVERIFY(r.pad.digits().isEmpty());
        QVERIFY(!r.pad.isBusy());
    }

    void busyPadIgnoresEverything() {
        RecordingPad r;
        // Long enough for the checks below to run before the answer arrives.
        r.answerAfterMs = 150;
        r.accept = false;
        typeKeys(&r.pad, QStringLiteral("1234"));
        QVERIFY(r.pad.isBusy());
        // Each of these would leave a trace if it got through: Enter a second submission, 5 or
        // Backspace different digits.
        typeKeys(&r.pad, QStringLiteral("\n\n5<"));
        QTest::mouseClick(child(&r.pad, QStringLiteral("pin-ok")), Qt::LeftButton);
        QCOMPARE(r.submitted, QStringList{"1234"});
        QCOMPARE(r.pad.digits(), QStringLiteral("1234"));
        // After the answer there is still one submission, so the ignored keys were dropped and not
        // kept for later. The digits go because the answer was a refusal.
        QTRY_VERIFY(!r.pad.isBusy());
        QCOMPARE(r.submitted.size(), 1);
        QVERIFY(r.pad.digits().isEmpty());
    }

    void padKeysByMouse() {
        RecordingPad r;
        auto* ok = child(&r.pad, QStringLiteral("pin-ok"));
        for (const char* key : {"pin-9", "pin-0", "pin-1"}) {
            QTest::mouseClick(child(&r.pad, QString::fromLatin1(key)), Qt::LeftButton);
        }
        QCOMPARE(r.pad.digits(), QStringLiteral("901"));
        // Three digits are one short of a code, so the OK key is still off.
        QVERIFY(!ok->isEnabled());
        QTest::mouseClick(child(&r.pad, QStringLiteral("pin-back")), Qt::LeftButton);
        QCOMPARE(r.pad.digits(), QStringLiteral("90"));
        // 90 plus 5 and 5 makes 9055; the fourth digit submits without the OK key.
        QTest::mouseClick(child(&r.pad, QStringLiteral("pin-5")), Qt::LeftButton);
        QTest::mouseClick(child(&r.pad, QStringLiteral("pin-5")), Qt::LeftButton);
        QTRY_COMPARE(r.submitted, QStringList{"9055"});
        // The accepted digits stay, so OK is on and sends them again.
        QVERIFY(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
        QTRY_COMPARE(r.submitted.size(), 2);
    }

    void listsActiveUsersAdministratorsFirst() {
        testing::AppFixture app;
        app.installed(QStringLiteral("Parking de la Gare"));
        app.addUser(QStringLiteral("Bakary"), QStringLiteral("4321"), UserRole::gardien);
        const AppUser gone =
            app.addUser(QStringLiteral("Ancien"), QStringLiteral("0000"), UserRole::gardien);
        // Saves a copy with `active` cleared straight to the store. It happens before the screen
        // is built, so the screen reads the user as inactive from the start.
        app.data.store->saveUser([&] {
            AppUser u = gone;
            u.active = false;
            return u;
        }());
        LoginScreen screen(*app.controller);
        show(screen);

        QCOMPARE(child<QLabel>(&screen, QStringLiteral("login-title"))->text(),
                 QStringLiteral("Parking de la Gare"));
        QVERIFY(child(&screen, QStringLiteral("users"))->isVisible());
        QVERIFY(!child(&screen, QStringLiteral("pin"))->isVisible());
        QVERIFY(child(&screen, QStringLiteral("users-question"))->isVisible());
        QWidget* awa = child(&screen, QStringLiteral("user-Awa"));
        QWidget* bakary = child(&screen, QStringLiteral("user-Bakary"));
        QVERIFY(awa && bakary);
        // An inactive user gets no tile at all, not a hidden one: child() would still find a
        // hidden widget.
        QVERIFY(child(&screen, QStringLiteral("user-Ancien")) == nullptr);
        QVERIFY(awa->y() < bakary->y());
        QCOMPARE(child<QLabel>(awa, QStringLiteral("user-role"))->text(),
                 QStringLiteral("Administrateur"));
        QCOMPARE(child<QLabel>(bakary, QStringLiteral("user-role"))->text(),
                 label(UserRole::gardien));
    }

    void wrongPinThenLockOutSharedByAllUsers() {
        testing::AppFixture app;
        const AppUser admin = app.installed();
        app.addUser(QStringLiteral("Bakary"), QStringLiteral("4321"), UserRole::gardien);
        LoginScreen screen(*app.controller);
        show(screen);

        QTest::mouseClick(child(&screen, QStringLiteral("user-Awa")), Qt::LeftButton);
        QVERIFY(child(&screen, QStringLiteral("pin"))->isVisible());
        QCOMPARE(screen.selectedUser()->id, admin.id);
        QCOMPARE(child<ElidedLabel>(&screen, QStringLiteral("pin-user"))->text(),
                 QStringLiteral("Awa"));
        PinPad* pad = screen.pinPad();
        // keyClicks below sends to the pad whatever has the focus, so this check is what shows
        // that a user can type without clicking the pad first.
        QTRY_COMPARE(QApplication::focusWidget(), pad);

        QTest::keyClicks(pad, QStringLiteral("9999"));
        QTRY_COMPARE(pad->shakeCount(), 1);
        QCOMPARE(pad->message(), QStringLiteral("Code incorrect"));
        QVERIFY(pad->digits().isEmpty());

        // The first refusal is counted above, so i starts at 2 and the fifth wrong code brings the
        // lock. Each shake is awaited before typing on, because a busy pad would drop the next
        // digits.
        for (int i = 2; i <= 5; ++i) {
            QTest::keyClicks(pad, QStringLiteral("9999"));
            QTRY_COMPARE(pad->shakeCount(), i);
        }
        // 30 s left: the whole seconds plus one. The pad waits, greyed, and takes no key.
        QCOMPARE(pad->message(), QStringLiteral("Trop d'essais\u00A0: patientez 31 s"));
        QVERIFY(screen.isLockedOut());
        QVERIFY(!pad->isEnabled());
        // The right code by keyboard and a key by mouse: neither may add a digit, and the shake
        // count must stay at 5.
        QTest::keyClicks(pad, QStringLiteral("1234"));
        QTest::mouseClick(child(pad, QStringLiteral("pin-1")), Qt::LeftButton);
        QVERIFY(pad->digits().isEmpty());
        QCOMPARE(pad->shakeCount(), 5);
        // The right PIN is refused by the service too.
        QVERIFY(!app.auth->login(admin, QStringLiteral("1234")));

        // The countdown follows the clock by itself, second by second.
        app.clock.advance(std::chrono::milliseconds(600));
        // 30 s less 0.6 s leaves 29.4 s: 29 whole seconds plus one gives 30.
        QTRY_COMPARE(pad->message(), QStringLiteral("Trop d'essais\u00A0: patientez 30 s"));
        // Now 28.4 s are left, shown as 28 plus one.
        app.clock.advance(std::chrono::seconds(1));
        QTRY_COMPARE(pad->message(), QStringLiteral("Trop d'essais\u00A0: patientez 29 s"));
        QVERIFY(!app.auth->currentUser());

        // Another user: still locked.
        QTest::mouseClick(child(&screen, QStringLiteral("login-back")), Qt::LeftButton);
        QVERIFY(child(&screen, QStringLiteral("users"))->isVisible());
        // Going back drops the chosen user, but the lock stays, as the next choice shows.
        QVERIFY(!screen.selectedUser());
        QTest::mouseClick(child(&screen, QStringLiteral("user-Bakary")), Qt::LeftButton);
        QCOMPARE(pad->message(), QStringLiteral("Trop d'essais\u00A0: patientez 29 s"));
        QVERIFY(!pad->isEnabled());

        // Once the lock is over the pad comes back by itself, with the keyboard, and the
        // right PIN signs in.
        app.clock.advance(std::chrono::milliseconds(28'401));
        // The three advances add up to 600 + 1000 + 28,401 = 30,001 ms, one millisecond past the
        // lock.
        QTRY_VERIFY(pad->isEnabled());
        QVERIFY(!screen.isLockedOut());
        QCOMPARE(pad->message(), QString());
        QTRY_COMPARE(QApplication::focusWidget(), pad);
        QTest::keyClicks(pad, QStringLiteral("4321"));
        // currentUser() is an optional, so it is awaited here before the next line reads through
        // it.
        QTRY_VERIFY(app.auth->currentUser().has_value());
        QCOMPARE(app.auth->currentUser()->name, QStringLiteral("Bakary"));
    }

    void lockedPadLooksGreyed() {
        testing::AppFixture app;
        app.installed();
        LoginScreen screen(*app.controller);
        show(screen);
        QTest::mouseClick(child(&screen, QStringLiteral("user-Awa")), Qt::LeftButton);
        PinPad* pad = screen.pinPad();
        QWidget* five = child(pad, QStringLiteral("pin-5"));
        QWidget* dots = child(pad, QStringLiteral("pin-dots"));
        // Both pictures are taken before any digit is typed, so they show the enabled pad with
        // empty dots.
        const QImage keyBefore = five->grab().toImage();
        const QImage dotsBefore = dots->grab().toImage();
        for (int i = 1; i <= 5; ++i) {
            QTest::keyClicks(pad, QStringLiteral("9999"));
            QTRY_COMPARE(pad->shakeCount(), i);
        }
        QVERIFY(!pad->isEnabled());
        QVERIFY(!five->isEnabled());
        QVERIFY(five->grab().toImage() != keyBefore);
        QVERIFY(dots->grab().toImage() != dotsBefore);
        // One second more than the 30 s lock.
        app.clock.advance(std::chrono::seconds(31));
        QTRY_VERIFY(pad->isEnabled());
        // The key must come back pixel for pixel, so no trace of the grey may remain.
        QCOMPARE(five->grab().toImage(), keyBefore);
    }

    void typingClearsTheError() {
        testing::AppFixture app;
        app.installed();
        LoginScreen screen(*app.controller);
        show(screen);
        QTest::mouseClick(child(&screen, QStringLiteral("user-Awa")), Qt::LeftButton);
        PinPad* pad = screen.pinPad();
        QTest::keyClicks(pad, QStringLiteral("0000"));
        QTRY_COMPARE(pad->message(), QStringLiteral("Code incorrect"));
        // The first digit of the next try, by keyboard or by key, clears it.
        QTest::keyClicks(pad, QStringLiteral("1"));
        // Not awaited: the message has to be gone as soon as the key press returns.
        QCOMPARE(pad->message(), QString());
        // Completes 1111, the second wrong code, which is well short of the five that lock the
        // pad.
        QTest::keyClicks(pad, QStringLiteral("111"));
        QTRY_COMPARE(pad->message(), QStringLiteral("Code incorrect"));
        QTest::mouseClick(child(pad, QStringLiteral("pin-7")), Qt::LeftButton);
        QCOMPARE(pad->message(), QString());
    }

    // Keys are tiles with their own surface, in a column of about 300 pixels; the message
    // line sits between the dots and the keys.
    void padLayout() {
        testing::AppFixture app;
        app.installed();
        LoginScreen screen(*app.controller);
        show(screen);
        QTest::mouseClick(child(&screen, QStringLiteral("user-Awa")), Qt::LeftButton);
        PinPad* pad = screen.pinPad();
        // A wrong code fills the message line, so its place is measured while it holds text.
        QTest::keyClicks(pad, QStringLiteral("0000"));
        QTRY_COMPARE(pad->message(), QStringLiteral("Code incorrect"));

        // Gives a widget's rectangle in screen coordinates, so that widgets with different parents
        // can be compared. The key must exist, as the result is used unchecked.
        auto box = [&screen](const QString& key) {
            QWidget* w = child(&screen, key);
            return QRect(w->mapTo(&screen, QPoint(0, 0)), w->size());
        };
        const QRect one = box(QStringLiteral("pin-1"));
        const QRect three = box(QStringLiteral("pin-3"));
        const QRect back = box(QStringLiteral("pin-back"));
        // QRect::right() is left + width - 1, hence the + 1: from 130 to 429 makes 300 pixels.
        const int column = three.right() - one.left() + 1;
        QVERIFY2(column >= 280 && column <= 320, qPrintable(QString::number(column)));
        // Centred in the screen.
        QVERIFY(qAbs((one.left() + three.right()) / 2 - screen.width() / 2) <= 2);
        const QRect dots = box(QStringLiteral("pin-dots"));
        const QRect message = box(QStringLiteral("pin-message"));
        QVERIFY(dots.bottom() < message.top());
        QVERIFY(message.bottom() < one.top());
        QVERIFY(back.top() > one.bottom());

        // Each key's tile stands out from the page around it.
        const QImage shot = screen.grab().toImage();
        // Samples one pixel 4 inside and one 4 outside the left edge at half height, clear of the
        // corners. The rectangles index the picture directly, which holds at a device pixel ratio
        // of 1.
        for (const QRect& key : {one, three, back}) {
            const QColor inside = shot.pixelColor(key.left() + 4, key.center().y());
            const QColor outside = shot.pixelColor(key.left() - 4, key.center().y());
            // The tile must be the lighter of the two: 40 against 30 passes, 30 against 40 does
            // not.
            QVERIFY2(inside.lightness() - outside.lightness() >= 8,
                     qPrintable(QStringLiteral("%1 vs %2").arg(inside.name(), outside.name())));
        }
    }

    void choosingAUserClearsTheError() {
        testing::AppFixture app;
        app.installed();
        LoginScreen screen(*app.controller);
        show(screen);
        QTest::mouseClick(child(&screen, QStringLiteral("user-Awa")), Qt::LeftButton);
        QTest::keyClicks(screen.pinPad(), QStringLiteral("1"));
        QTest::keyClicks(screen.pinPad(), QStringLiteral("000"));
        QTRY_COMPARE(screen.pinPad()->message(), QStringLiteral("Code incorrect"));
        // Leaves a half-typed code on the pad before going back.
        QTest::keyClicks(screen.pinPad(), QStringLiteral("12"));
        QTest::mouseClick(child(&screen, QStringLiteral("login-back")), Qt::LeftButton);
        // The same user is chosen again, so the pad has to be reset by the choice itself and not
        // by a change of user.
        QTest::mouseClick(child(&screen, QStringLiteral("user-Awa")), Qt::LeftButton);
        QCOMPARE(screen.pinPad()->message(), QString());
        QVERIFY(screen.pinPad()->digits().isEmpty());
    }

    void titleWithoutParkingAndLongNames() {
        testing::AppFixture app;
        // No parking is installed here, so the title falls back to a fixed text. The names cover
        // right-to-left script, characters outside the Basic Multilingual Plane and a word with no
        // place to break.
        const QString arabic = QStringLiteral("عبد الرحمن بن عبد الله الكبير السوداني");
        const QString emoji = QStringLiteral("Moussa 🏍️🚗🛺🚲 ✨✨✨");
        const QString longName = QString(200, u'W');
        for (const QString& name : {arabic, emoji, longName}) {
            app.addUser(name, QStringLiteral("1234"), UserRole::gardien);
        }
        LoginScreen screen(*app.controller);
        show(screen);
        QCOMPARE(child<QLabel>(&screen, QStringLiteral("login-title"))->text(),
                 QStringLiteral("TAMBELIO"));
        QWidget* column = child(&screen, QStringLiteral("login-column"));
        QVERIFY(column->width() <= 380);
        for (const QString& name : {arabic, emoji, longName}) {
            // The object name carries the full user name, even where the label shows it cut.
            QWidget* tile = child(&screen, QStringLiteral("user-") + name);
            QVERIFY(tile != nullptr);
            QVERIFY(tile->geometry().right() <= column->width());
        }
        // Searched inside the one tile, since other tiles can hold a label of the same name.
        auto* cut = child<ElidedLabel>(child(&screen, QStringLiteral("user-") + longName),
                                       QStringLiteral("user-name"));
        QVERIFY(cut->isElided());
        QTest::mouseClick(child(&screen, QStringLiteral("user-") + longName), Qt::LeftButton);
        // The PIN page shows the chosen name too, and must not be widened by it either.
        QVERIFY(child(&screen, QStringLiteral("pin"))->geometry().right() <= column->width());
    }
};

// The class is declared in a .cpp file, so its moc output has to be included after it; without
// that the test would not link.
QTEST_MAIN(TestLogin)
#include "test_login.moc"
