// The kit's form pieces: the switch, the switch row, the price field and the first capital.
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include "support/app_fixture.h"
#include "support/app_look.h"
#include "ui/first_capital.h"
#include "ui/focus_ring.h"
#include "ui/price_field.h"
#include "ui/switch_row.h"
#include "ui/tambelio_theme.h"
#include "ui/toggle_switch.h"

using namespace tambelio;

namespace {

// A field to start from and `widget` after it, on the page background.
struct FormWindow {
    // Held by value: the layout makes the field and the tested widget its children, so both are
    // deleted when the FormWindow goes out of scope. That is why the tests call new and never
    // delete.
    QWidget window;
    QLineEdit* start;

    explicit FormWindow(QWidget* widget) {
        // Asks for a background drawn by the style. The property is set before show(), so a style
        // sheet rule that selects on it applies from the first paint.
        window.setAttribute(Qt::WA_StyledBackground, true);
        window.setProperty("page", true);
        auto* layout = new QVBoxLayout(&window);
        start = new QLineEdit(&window);
        // The field goes in before the widget, so one Tab from it lands on the tested widget or on
        // its focusable part. The stretch below takes the spare height.
        layout->addWidget(start);
        layout->addWidget(widget);
        layout->addStretch(1);
        window.resize(400, 200);
        window.show();
    }
};

// Compares the whole pixel value, so a shade blended along a smoothed edge does not count, while a
// single pixel of the exact colour is enough.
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

}  // namespace

class TestFormKit : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests, and a failure here skips them all: the colour checks below mean
    // nothing without the app's look.
    void initTestCase() { QVERIFY(testing::applyAppLook()); }

    void switchFlips_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("clic") << QStringLiteral("click");
        QTest::newRow("espace") << QStringLiteral("space");
        QTest::newRow("entrée") << QStringLiteral("enter");
    }

    void switchFlips() {
        QFETCH(QString, how);
        auto* toggle = new ToggleSwitch;
        FormWindow w(toggle);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QSignalSpy toggled(toggle, &ToggleSwitch::toggled);
        // The picture of the untouched switch, taken before any input, is what the "on" picture is
        // compared with.
        const QImage off = toggle->grab().toImage();
        QCOMPARE(toggle->knobPosition(), 0.0);
        // The first pass turns the switch on and the second turns it off again, so the same input
        // must work in both directions.
        for (bool expected : {true, false}) {
            if (how == u"click") {
                QTest::mouseClick(toggle, Qt::LeftButton);
            } else {
                toggle->setFocus(Qt::TabFocusReason);
                QTest::keyClick(toggle, how == u"space" ? Qt::Key_Space : Qt::Key_Return);
            }
            QCOMPARE(toggle->isChecked(), expected);
            // Read straight after the input, without waiting: the knob must already be at its end,
            // 1.0 when on and 0.0 when off.
            QCOMPARE(toggle->knobPosition(), expected ? 1.0 : 0.0);
            if (expected) {
                // In the keyboard rows the ring alone would make the two pictures differ, so it is
                // hidden before the switch is grabbed.
                setFocusRingShown(toggle, false);
                const QImage on = toggle->grab().toImage();
                QVERIFY(on != off);
                QVERIFY(hasColour(on, colors::kBrandNavy));
                QVERIFY(!hasColour(off, colors::kBrandNavy));
            }
        }
        QCOMPARE(toggled.count(), 2);
    }

    void aDisabledSwitchStaysAsItIs() {
        auto* toggle = new ToggleSwitch;
        FormWindow w(toggle);
        // Disabled once it is in the window. Only the mouse is used here, so there is no need to
        // wait for an active window.
        toggle->setEnabled(false);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!toggle->isChecked());
    }

    void theKeyboardRingsTheSwitch() {
        auto* toggle = new ToggleSwitch;
        FormWindow w(toggle);
        // Keyboard focus exists only in an active window; without this wait, focusWidget() could
        // still be null after the Tab.
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.start->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(w.start, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), toggle);
        QVERIFY(hasVisibleFocusRing(toggle));
        QVERIFY(hasColour(toggle->grab().toImage(), colors::kAmber));
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!hasVisibleFocusRing(toggle));
    }

    void aSwitchRowFlipsFromAnywhere_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("titre") << QStringLiteral("title");
        QTest::newRow("interrupteur") << QStringLiteral("switch");
        QTest::newRow("clavier") << QStringLiteral("keyboard");
    }

    void aSwitchRowFlipsFromAnywhere() {
        QFETCH(QString, where);
        auto* row = new SwitchRow(QStringLiteral("Immatriculation obligatoire"),
                                  QStringLiteral("Sinon, le gardien peut la laisser vide"));
        FormWindow w(row);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QSignalSpy toggled(row, &SwitchRow::toggled);
        if (where == u"title") {
            // Sent to the row itself, 20 pixels from its left edge at mid-height, and not to its
            // toggle: the row has to pass the press on.
            QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, row->height() / 2));
        } else if (where == u"switch") {
            QTest::mouseClick(row->toggle(), Qt::LeftButton);
        } else {
            w.start->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(w.start, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), row->toggle());
            // The ring goes round the whole row.
            QVERIFY(hasVisibleFocusRing(row->toggle()));
            // Looked up among the row's direct children only, since the ring must belong to the
            // row and not to the toggle inside it. Its geometry is then in the row's own
            // coordinates and can be compared with rect().
            auto* ring = row->findChild<FocusRing*>(QString(), Qt::FindDirectChildrenOnly);
            QVERIFY(ring != nullptr && ring->isVisible());
            QCOMPARE(ring->geometry(), row->rect());
            QTest::keyClick(row->toggle(), Qt::Key_Return);
        }
        QVERIFY(row->isChecked());
        // Exactly one report: if the row and its toggle both acted on the same press, the state
        // would flip twice and end up off.
        QCOMPARE(toggled.count(), 1);
        QCOMPARE(toggled.at(0).at(0).toBool(), true);
        // Set by the program: shown, not reported as the user's.
        row->setChecked(false);
        QVERIFY(!row->isChecked());
        QCOMPARE(toggled.count(), 1);
    }

    void aPriceFieldTakesDigitsOnly_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<qint64>("value");
        QTest::newRow("chiffres") << QStringLiteral("1500") << QStringLiteral("1500")
                                  << qint64(1500);
        // The minus sign, the letter, the comma and the space are dropped one by one, and the
        // digits around them join up as 1234.
        QTest::newRow("lettres et signes")
            << QStringLiteral("-1a2,3 4") << QStringLiteral("1234") << qint64(1234);
        QTest::newRow("vide") << QString() << QString() << qint64(0);
        // Twenty nines are typed and the field keeps the first nine, which gives 999999999.
        QTest::newRow("trop long") << QStringLiteral("99999999999999999999")
                                   << QStringLiteral("999999999") << qint64(999999999);
    }

    void aPriceFieldTakesDigitsOnly() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(qint64, value);
        auto* field = new PriceField(300);
        FormWindow w(field);
        QCOMPARE(field->text(), QStringLiteral("300"));
        QCOMPARE(field->value(), Money(300));
        field->setFocus(Qt::OtherFocusReason);
        // Selects the initial 300 so that Backspace clears it whole. Otherwise the typed digits
        // would join it, and the "vide" row would not end on an empty text worth 0.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        testing::typeText(field, typed);
        QCOMPARE(field->text(), shown);
        QCOMPARE(field->value(), Money(value));
        QVERIFY(field->alignment().testFlag(Qt::AlignRight));
        auto* suffix = field->findChild<QWidget*>(QStringLiteral("price-suffix"));
        QVERIFY(suffix != nullptr && suffix->isVisible());
        // right() is the last pixel column inside the suffix, so it must be below the width for
        // the suffix to fit in the field.
        QVERIFY(suffix->geometry().right() < field->width());
    }

    void namesStartWithACapital_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("mots") << QString() << QStringLiteral("parking du marché")
                              << QStringLiteral("Parking du marché");
        QTest::newRow("tel que tapé") << QString() << QStringLiteral("Parking du Marché")
                                      << QStringLiteral("Parking du Marché");
        QTest::newRow("espaces devant")
            << QString() << QStringLiteral("  gare") << QStringLiteral("  Gare");
        // Only the first letter of the whole text is raised, not that of each word: "Awa" followed
        // by " diallo" keeps its small d.
        QTest::newRow("après un espace")
            << QStringLiteral("Awa") << QStringLiteral(" diallo") << QStringLiteral("Awa diallo");
        QTest::newRow("accent") << QString() << QStringLiteral("étoile")
                                << QStringLiteral("Étoile");
        QTest::newRow("milieu de mot")
            << QStringLiteral("Ga") << QStringLiteral("re") << QStringLiteral("Gare");
        QTest::newRow("majuscules")
            << QString() << QStringLiteral("PK 12") << QStringLiteral("PK 12");
    }

    void namesStartWithACapital() {
        QFETCH(QString, start);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        auto* field = new QLineEdit(start);
        capitaliseFirstLetter(field);
        FormWindow w(field);
        field->setFocus(Qt::OtherFocusReason);
        // Puts the cursor after the starting text with nothing selected, so typing adds to it:
        // "Ga" and "re" make "Gare".
        field->end(false);
        testing::typeText(field, typed);
        QCOMPARE(field->text(), expected);
    }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TestFormKit)
#include "test_form_kit.moc"
