/*
 * Checks what a guard is told when signing out and how the reports divide the same work between
 * users. A fixture moves a fake clock, signs people in and writes stays straight to the store, so
 * that times and prices are exact; the screens are then clicked and their labels compared.
 * Entries, exits and money count for whoever is signed in when they are recorded, so the order of
 * sign-ins, entries and exits in each test decides the expected figures. One test runs the full
 * application root instead of the settings tab, to see the summary lie above the sign-in page.
 */
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "app/app_frame.h"
#include "app/app_root.h"
#include "app/reports_screen.h"
#include "app/settings_screen.h"
#include "app/shift_summary.h"
#include "core/park_session_store.h"
#include "support/app_fixture.h"
#include "support/app_look.h"
#include "ui/bottom_sheet.h"
#include "ui/page_navigator.h"

using namespace tambelio;
using namespace tambelio::testing;

namespace {

// An installation with Awa (administrator) and two guards, Koffi and Ama; the settings tab of
// whoever signs in, shown as the shell shows it.
struct Gate {
    // Declared before the frame so that the services outlive the pages shown in it.
    AppFixture app;
    AppUser awa;
    AppUser koffi;
    AppUser ama;
    AppFrame frame;
    // The page signOut() clicks in. signIn() sets it and hands it to the frame; a test that shows
    // another page must set it again before signing out.
    PageNavigator* navigator = nullptr;

    Gate() {
        awa = app.installed();
        const Parking parking = *app.controller->activeParking();
        // Fixes the prices behind the sums below: moto 200, car 500, and 100 for each helmet.
        app.controller->saveParking(parking.copyWith(
            parking.name, PriceMap{{VehicleType::moto, 200}, {VehicleType::voiture, 500}}, 100,
            true, parking.vehicles));
        koffi = app.addUser(QStringLiteral("Koffi"), QStringLiteral("5678"), UserRole::gardien);
        ama = app.addUser(QStringLiteral("Ama"), QStringLiteral("2468"), UserRole::gardien);
        frame.resize(560, 940);
        frame.show();
        // Being exposed is enough here, because the tests send clicks and keys to named widgets
        // and do not rely on the window's focus.
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
    }

    void signIn(const AppUser& user, const QString& pin, const char* when) {
        // The clock moves before the login because the summary counts from the moment of signing
        // in.
        app.clock.set(at(when));
        QVERIFY(app.auth->login(user, pin));
        navigator = new PageNavigator(new SettingsScreen(*app.controller));
        frame.setPage(navigator);
    }

    // A stay recorded now by whoever is signed in: a moto with `helmets` helmets, or a car.
    ParkingSession enter(const char* when, VehicleType type, int helmets = 0) {
        // The clock and the stay's entry time are set to the same instant, so the store and the
        // record agree on when it happened.
        app.clock.set(at(when));
        ParkSessionStore& sessions = *app.controller->sessions();
        const ParkingSettings settings = app.controller->activeParking()->toSettings();
        ParkingSession stay;
        stay.ticketNumber = sessions.nextTicketBase();
        stay.vehicleType = type;
        stay.enteredAt = at(when);
        stay.helmetCount = helmets;
        // Both prices are copied into the stay, so a moto with two helmets comes to 200 + 2 × 100
        // = 400.
        stay.price = settings.priceOf(type);
        stay.helmetPrice = settings.helmetPrice;
        // The id given by the store is kept in the returned copy; exit() dereferences it.
        stay.id = sessions.save(stay);
        return stay;
    }

    // Needs a stay returned by enter(), which carries an id. The exit is credited to the user
    // signed in now, who may not be the one who recorded the entry.
    void exit(const ParkingSession& stay, const char* when) {
        app.clock.set(at(when));
        QVERIFY(app.controller->sessions()->markExited(*stay.id, at(when)));
    }

    // The summary in a sheet that is still open, or null. A closing sheet remains a child of the
    // frame for a while, so it is skipped; otherwise a dismissed summary would still be found.
    ShiftSummary* summary() const {
        for (auto* sheet : frame.findChildren<BottomSheet*>()) {
            if (!sheet->isClosing()) {
                return sheet->findChild<ShiftSummary*>();
            }
        }
        return nullptr;
    }

    // "Sortir" on the settings tab; the shift's line, empty when no summary opened.
    QString signOut(const char* when) {
        app.clock.set(at(when));
        QTest::mouseClick(child(navigator, QStringLiteral("settings-logout")), Qt::LeftButton);
        // One pass through the event loop lets the summary open. It is not a retry, because for an
        // administrator no summary is the right result.
        QTest::qWait(0);
        ShiftSummary* shown = summary();
        return shown != nullptr ? child<QLabel>(shown, QStringLiteral("shift-line"))->text()
                                : QString();
    }

    void finish() {
        ShiftSummary* shown = summary();
        QVERIFY(shown != nullptr);
        QTest::mouseClick(child(shown, QStringLiteral("shift-finish")), Qt::LeftButton);
        // Closing takes time, so the sheet is polled for rather than checked at once.
        QTRY_VERIFY(summary() == nullptr);
        QVERIFY(!app.auth->currentUser());
    }
};

// "Koffi|3 entrées|1 100 FCFA" per line of a split.
QStringList lines(const QWidget* split) {
    QStringList out;
    for (auto* line : split->findChildren<QWidget*>(QStringLiteral("guard-line"))) {
        out << child<QLabel>(line, QStringLiteral("guard-name"))->text() + u'|' +
                   child<QLabel>(line, QStringLiteral("guard-count"))->text() + u'|' +
                   child<QLabel>(line, QStringLiteral("guard-amount"))->text();
    }
    return out;
}

QString money(const char* digits) {
    // Digit groups are separated by a narrow no-break space, U+202F. The tests write "1 100" with
    // a plain space and it is replaced here.
    return QString::fromUtf8(digits).replace(u' ', QChar(0x202F)) + QStringLiteral(" FCFA");
}

}  // namespace

class TestGuardShift : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(applyAppLook()); }

    // Two guards share the day; each summary counts only the guard's own work since signing in,
    // and the reports split the day and the month by user.
    void twoGuardsDay() {
        Gate g;
        // Yesterday evening Koffi recorded a moto that is still inside.
        g.signIn(g.koffi, QStringLiteral("5678"), "2025-03-13T17:00:00.000");
        // Belongs to the day before: it stays out of the next day's entries but counts in the
        // month.
        const ParkingSession lastNight = g.enter("2025-03-13T18:00:00.000", VehicleType::moto);
        // Signs out through the service, without the button, so no summary opens.
        g.app.auth->logout();

        g.signIn(g.koffi, QStringLiteral("5678"), "2025-03-14T07:00:00.000");
        const ParkingSession first = g.enter("2025-03-14T07:10:00.000", VehicleType::moto, 2);
        g.enter("2025-03-14T08:00:00.000", VehicleType::voiture);
        const ParkingSession third = g.enter("2025-03-14T09:00:00.000", VehicleType::moto);
        g.exit(lastNight, "2025-03-14T09:30:00.000");
        g.exit(first, "2025-03-14T11:00:00.000");
        // Entries are 400 + 500 + 200 = 1 100. The two exits include the moto from the evening
        // before: its exit falls in this shift, its entry does not.
        QCOMPARE(g.signOut("2025-03-14T13:00:00.000"),
                 QStringLiteral("Votre service\u00A0: 3 entrées · 2 sorties · ") + money("1 100"));
        QCOMPARE(child<QLabel>(g.summary(), QStringLiteral("shift-since"))->text(),
                 QStringLiteral("Koffi · depuis 07:00"));
        g.finish();
        QVERIFY(!g.app.auth->currentUser());

        g.signIn(g.ama, QStringLiteral("2468"), "2025-03-14T13:05:00.000");
        g.enter("2025-03-14T14:00:00.000", VehicleType::voiture);
        // Koffi recorded this moto and Ama lets it out. It adds one exit to her shift but no
        // money, which leaves her with the 500 of her car.
        g.exit(third, "2025-03-14T15:00:00.000");
        QCOMPARE(g.signOut("2025-03-14T19:00:00.000"),
                 QStringLiteral("Votre service\u00A0: 1 entrée · 1 sortie · ") + money("500"));
        g.finish();

        // An administrator signs out at once, and reads the split in the reports.
        g.signIn(g.awa, QStringLiteral("1234"), "2025-03-14T19:10:00.000");
        auto* reports = new ReportsScreen(*g.app.controller);
        g.frame.setPage(new PageNavigator(reports));
        // The report's data may arrive after the screen is built, so the rows are read only once
        // it is there.
        QTRY_VERIFY(reports->data().has_value());
        QCOMPARE(
            lines(child(reports, QStringLiteral("reports-guards-today"))),
            (QStringList{"Koffi|3 entrées|" + money("1 100"), "Ama|1 entrée|" + money("500")}));
        // The month adds the moto of 13 March to Koffi's day: 3 + 1 = 4 entries and 1 100 + 200 =
        // 1 300.
        QCOMPARE(
            lines(child(reports, QStringLiteral("reports-guards-month"))),
            (QStringList{"Koffi|4 entrées|" + money("1 300"), "Ama|1 entrée|" + money("500")}));
        // The reports took the place of the settings tab in the frame, so a new tab is needed for
        // signOut() to click in.
        g.navigator = new PageNavigator(new SettingsScreen(*g.app.controller));
        g.frame.setPage(g.navigator);
        // An empty line means that no summary opened for the administrator.
        QCOMPARE(g.signOut("2025-03-14T19:20:00.000"), QString());
        QVERIFY(!g.app.auth->currentUser());
    }

    // "Sortir" signs the guard out before the summary shows: however it is closed, the next
    // person at the desk cannot record under the guard's name.
    void signedOutBeforeTheSummary_data() {
        QTest::addColumn<QString>("close");
        QTest::newRow("Terminer") << QStringLiteral("finish");
        QTest::newRow("Escape") << QStringLiteral("escape");
        QTest::newRow("tap outside") << QStringLiteral("outside");
    }
    void signedOutBeforeTheSummary() {
        QFETCH(QString, close);
        Gate g;
        g.signIn(g.koffi, QStringLiteral("5678"), "2025-03-14T07:00:00.000");
        // A shift without work still gets its summary, with zero followed by the singular, as in
        // French.
        QCOMPARE(g.signOut("2025-03-14T07:30:00.000"),
                 QStringLiteral("Votre service\u00A0: 0 entrée · 0 sortie · ") + money("0"));
        QVERIFY(!g.app.auth->currentUser());
        if (close == u"finish") {
            g.finish();
        } else if (close == u"escape") {
            QTest::keyClick(g.summary(), Qt::Key_Escape);
        } else {
            // The point is near the sheet's top left corner, away from the panel that holds the
            // summary.
            QTest::mouseClick(g.frame.findChild<BottomSheet*>(), Qt::LeftButton, {},
                              QPoint(20, 20));
        }
        // Stricter than summary(), which already ignores a closing sheet: here the sheet must be
        // gone altogether.
        QTRY_VERIFY(g.frame.findChild<BottomSheet*>() == nullptr);
        QVERIFY(!g.app.auth->currentUser());
    }

    // In the application, the summary is read over the sign-in screen that replaced the shell.
    void summaryOverTheSignInScreen() {
        Gate g;
        g.app.clock.set(at("2025-03-14T07:00:00.000"));
        // The login comes before the root is built, so the application opens directly on this
        // guard's shell.
        QVERIFY(g.app.auth->login(g.koffi, QStringLiteral("5678")));
        auto* root = new AppRoot(*g.app.controller);
        g.frame.setPage(root);
        QCOMPARE(root->currentKey(), QStringLiteral("shell-") + g.koffi.id);
        g.enter("2025-03-14T07:10:00.000", VehicleType::moto);
        g.app.clock.set(at("2025-03-14T12:00:00.000"));
        // The button is on the home screen, so signOut(), which looks in the settings tab, does
        // not serve here.
        QTest::mouseClick(child(root, QStringLiteral("home-logout")), Qt::LeftButton);
        QTRY_COMPARE(root->currentKey(), QStringLiteral("login"));
        QTRY_VERIFY(g.summary() != nullptr);
        ShiftSummary* shown = g.summary();
        QCOMPARE(child<QLabel>(shown, QStringLiteral("shift-line"))->text(),
                 QStringLiteral("Votre service\u00A0: 1 entrée · 0 sortie · ") + money("200"));
        // Above the sign-in page, not behind it.
        QTRY_VERIFY(shown->isVisible());
        auto* sheet = g.frame.findChild<BottomSheet*>();
        // isVisible() stays true for a widget covered by another. The centre of the panel is
        // therefore mapped to the frame, and the widget found on top at that point must belong to
        // the sheet.
        const QPoint middle = sheet->mapTo(&g.frame, sheet->panel()->geometry().center());
        QVERIFY(sheet->isAncestorOf(g.frame.childAt(middle)));
        g.finish();
        QCOMPARE(root->currentKey(), QStringLiteral("login"));
    }

    void reportsWithoutEntriesSayNothingYet() {
        Gate g;
        g.signIn(g.awa, QStringLiteral("1234"), "2025-03-14T07:00:00.000");
        auto* reports = new ReportsScreen(*g.app.controller);
        g.frame.setPage(new PageNavigator(reports));
        QTRY_VERIFY(reports->data().has_value());
        for (const char* key : {"reports-guards-today", "reports-guards-month"}) {
            QWidget* split = child(reports, QString::fromLatin1(key));
            QVERIFY(child(split, QStringLiteral("guard-split-empty")) != nullptr);
            QStringList texts;
            for (auto* label : split->findChildren<QLabel*>()) {
                texts << label->text();
            }
            // contains() matches a label's whole text. On failure the texts found are printed,
            // joined by bars.
            QVERIFY2(texts.contains(QStringLiteral("Pas encore d'entrées")),
                     qPrintable(texts.join(u'|')));
            // The message must stand in place of the rows, not beside them.
            QVERIFY(split->findChildren<QWidget*>(QStringLiteral("guard-line")).isEmpty());
        }
    }
};

QTEST_MAIN(TestGuardShift)
#include "test_guard_shift.moc"
