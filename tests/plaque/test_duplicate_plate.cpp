/*
 * Drives the vehicle entry page to check that a plate already inside the parking is signalled as
 * it is typed, and that saving such a plate asks first. A test stores its stays through enter(),
 * calls open(), then types; warning() and dialog() read back what the guard sees. Ticket numbers
 * follow the order of the enter() calls, so the expected texts depend on that order. The fixture's
 * clock stands at 10:00 on 14 March 2025, which decides whether a stay is shown by its hour alone
 * or with its date.
 */
#include <SQLiteCpp/Database.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "plaque/vehicle_entry_screen.h"
#include "support/app_fixture.h"
#include "support/app_look.h"
#include "support/page_window.h"
#include "ui/overlay_dialog.h"

using namespace tambelio;
using namespace tambelio::testing;

namespace {

// A parking with a guard signed in and no printer: the entry ends without printing.
struct DuplicateFixture {
    AppFixture app;
    // Declared after `app`, so destroyed before it: the window goes while the stores and the
    // printer handed to the page still exist.
    std::unique_ptr<PageWindow> window;
    // Null until open() has run; type() and warning() search inside it, so open() must come first.
    VehicleEntryScreen* screen = nullptr;
    std::shared_ptr<Outcome> outcome;

    DuplicateFixture() {
        app.installed();
        const AppUser guard =
            app.addUser(QStringLiteral("Koffi"), QStringLiteral("5678"), UserRole::gardien);
        QVERIFY(app.auth->login(guard, QStringLiteral("5678")));
        // Against this time an entry at 08:05 the same day reads "depuis 08:05", and one of 13
        // March reads "depuis le 13/03/2025 à 18:30".
        app.clock.set(at("2025-03-14T10:00:00.000"));
        window = std::make_unique<PageWindow>();
    }

    // Writes a stay straight through the store, without the page and so without its duplicate
    // question. `store` defaults to the one of the active parking. The returned stay carries the
    // id given by save(), which markExited() needs.
    ParkingSession enter(const QString& plate, const char* enteredAt,
                         ParkSessionStore* store = nullptr) {
        ParkSessionStore& sessions = store != nullptr ? *store : *app.controller->sessions();
        ParkingSession stay;
        stay.ticketNumber = sessions.nextTicketBase();
        stay.vehicleType = VehicleType::voiture;
        stay.enteredAt = at(enteredAt);
        stay.licensePlate = plate;
        stay.id = sessions.save(stay);
        return stay;
    }

    void open() {
        screen =
            new VehicleEntryScreen(VehicleType::voiture, app.side->ocr, *app.controller->sessions(),
                                   app.side->printer, app.side->photos, app.clock.clock());
        outcome = window->push(screen);
    }

    void type(const QString& plate) const {
        auto* field = child<QLineEdit>(screen, QStringLiteral("plate-field"));
        field->setFocus();
        typeText(field, plate);
    }

    // The amber line, empty while hidden.
    QString warning() const {
        auto* line = child<QLabel>(screen, QStringLiteral("plate-duplicate"));
        return line != nullptr && line->isVisible() ? line->text() : QString();
    }

    // An answered dialog can still be among the window's children while it closes, so closing ones
    // are skipped. Null means that no question is open.
    OverlayDialog* dialog() const {
        for (auto* d : window->frame.findChildren<OverlayDialog*>(QStringLiteral("dialog"))) {
            if (!d->isClosing()) {
                return d;
            }
        }
        return nullptr;
    }

    std::int64_t count() { return app.data.count("SELECT COUNT(*) FROM parking_sessions"); }
};

// One million stays over about four years of this parking, every one of them gone, with
// plates that repeat: the open stay must be found among them.
void fillWithPastStays(SQLite::Database& db, const QString& parkingId) {
    // Row i enters 2i minutes after 1 January 2021 and leaves an hour later, so the last one ends
    // in October 2024, before the stays the test adds. The plate takes i % 100 and i % 10000: rows
    // 7, 10007, 20007 and so on share "07 AB 0007", a hundred uses for each of ten thousand
    // plates. The OLD- numbers leave the PCA count alone, and the test expects PCA-000001 next.
    SQLite::Statement insert(
        db,
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
        "INSERT INTO parking_sessions (parking_id, ticket_number, vehicle_type, entered_at, "
        "exited_at, amount, license_plate) "
        "SELECT ?, printf('OLD-%07d', i), 'VOITURE', "
        "strftime('%Y-%m-%dT%H:%M:%S.000', '2021-01-01', '+' || (i * 2) || ' minutes'), "
        "strftime('%Y-%m-%dT%H:%M:%S.000', '2021-01-01', '+' || (i * 2 + 60) || ' minutes'), "
        "500, printf('%02d AB %04d', i % 100, i % 10000) FROM n");
    insert.bind(1, parkingId.toStdString());
    // A single INSERT … SELECT runs as one transaction, where a million separate inserts would
    // commit one by one.
    insert.exec();
}

}  // namespace

// Qt Test runs the private slots in their declared order; a slot ending in `_data` supplies the
// rows for the slot named without that ending.
class TestDuplicatePlate : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(applyAppLook()); }

    void lineNamesTheOpenStay_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("line");
        QTest::newRow("inside since this morning")
            << "11 AB 1234"
            << "Déjà au parking depuis 08:05 · ticket PCA-000002";
        // The stay was stored as "11 AB 1234", so comparing the raw text typed would miss it.
        QTest::newRow("typed without spaces, stored form matches")
            << "11ab1234"
            << "Déjà au parking depuis 08:05 · ticket PCA-000002";
        QTest::newRow("inside since yesterday")
            << "44 GH 3456"
            << "Déjà au parking depuis le 13/03/2025 à 18:30 · ticket PCA-000001";
        QTest::newRow("gone already") << "22 CD 5678"
                                      << "";
        // The row sits in the same database, so this fails if the search is not limited to the
        // active parking.
        QTest::newRow("inside another parking") << "33 EF 9012"
                                                << "";
        QTest::newRow("no stay with that plate") << "99 ZZ 9999"
                                                 << "";
        QTest::newRow("part of a plate") << "11 AB"
                                         << "";
    }
    void lineNamesTheOpenStay() {
        QFETCH(QString, typed);
        QFETCH(QString, line);
        DuplicateFixture f;
        // Stored first, so it takes PCA-000001; the next one takes PCA-000002.
        f.enter(QStringLiteral("44 GH 3456"), "2025-03-13T18:30:00.000");
        f.enter(QStringLiteral("11 AB 1234"), "2025-03-14T08:05:00.000");
        const ParkingSession gone =
            f.enter(QStringLiteral("22 CD 5678"), "2025-03-14T08:10:00.000");
        // Marked as gone an hour before the page opens: the plate is on record but its stay is
        // closed.
        QVERIFY(f.app.controller->sessions()->markExited(*gone.id, at("2025-03-14T09:00:00.000")));
        const Parking other = f.app.data.store->createParking(QStringLiteral("Marché"),
                                                              at("2025-01-01T00:00:00.000"));
        ParkSessionStore otherSessions(*f.app.data.db, other, QStringLiteral("dev12345"),
                                       QStringLiteral("A"), QStringLiteral("Koffi"));
        f.enter(QStringLiteral("33 EF 9012"), "2025-03-14T08:20:00.000", &otherSessions);

        f.open();
        QCOMPARE(f.warning(), QString());
        f.type(typed);
        // Compared at once, without waiting: the line has to be right as soon as the last key is
        // handled.
        QCOMPARE(f.warning(), line);
        // Erasing the plate takes the line away.
        child<QLineEdit>(f.screen, QStringLiteral("plate-field"))->clear();
        QCOMPARE(f.warning(), QString());
    }

    void savingAsksOnce_data() {
        QTest::addColumn<QString>("answer");  // the dialog button, empty: dismissed
        QTest::addColumn<bool>("saved");
        QTest::newRow("recorded anyway") << "duplicate-save" << true;
        QTest::newRow("cancelled") << "duplicate-cancel" << false;
        QTest::newRow("dismissed") << "" << false;
    }
    void savingAsksOnce() {
        QFETCH(QString, answer);
        QFETCH(bool, saved);
        DuplicateFixture f;
        f.enter(QStringLiteral("11 AB 1234"), "2025-03-14T08:05:00.000");
        f.open();
        f.type(QStringLiteral("11AB1234"));
        QTest::keyClick(child<QLineEdit>(f.screen, QStringLiteral("plate-field")), Qt::Key_Return);
        // No wait here either: the question must be up when the Enter key press returns.
        OverlayDialog* dialog = f.dialog();
        QVERIFY(dialog != nullptr);
        QVERIFY(child<QLabel>(dialog, QStringLiteral("dialog-title")) != nullptr);
        QCOMPARE(child<QLabel>(dialog, QStringLiteral("dialog-title"))->text(),
                 QStringLiteral("Enregistrer quand même\u00A0?"));
        // A second Enter while the question is open asks nothing more.
        QTest::keyClick(child<QLineEdit>(f.screen, QStringLiteral("plate-field")), Qt::Key_Return);
        // Counts through findChildren because dialog() stops at the first one open and would hide
        // a second.
        QCOMPARE(f.window->frame.findChildren<OverlayDialog*>(QStringLiteral("dialog")).size(), 1);
        if (answer.isEmpty()) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            QTest::mouseClick(dialog->button(answer), Qt::LeftButton);
        }
        QTRY_VERIFY(f.dialog() == nullptr);
        // The stay stored at the start makes one; "Enregistrer quand même" adds the second, while
        // cancelling or Escape leaves the count at one.
        QTRY_COMPARE(f.count(), saved ? 2 : 1);
        // The phase two part exists only once the stay is saved, so its presence must match
        // `saved`.
        QTRY_COMPARE(child<QWidget>(f.screen, QStringLiteral("phase2")) != nullptr, saved);
        if (!saved) {
            // The form is as the guard left it, the warning still there.
            QCOMPARE(child<QLineEdit>(f.screen, QStringLiteral("plate-field"))->text(),
                     QStringLiteral("11AB1234"));
            QVERIFY(!f.warning().isEmpty());
            QVERIFY(child<QPushButton>(f.screen, QStringLiteral("save-print"))->isEnabled());
        }
    }

    // One digit away from the plate inside, 1235 against 1234: a near match must not hold up the
    // save.
    void plateMatchingNothingSavesWithoutAsking() {
        DuplicateFixture f;
        f.enter(QStringLiteral("11 AB 1234"), "2025-03-14T08:05:00.000");
        f.open();
        f.type(QStringLiteral("11 AB 1235"));
        QTest::keyClick(child<QLineEdit>(f.screen, QStringLiteral("plate-field")), Qt::Key_Return);
        QTRY_VERIFY(child<QWidget>(f.screen, QStringLiteral("phase2")) != nullptr);
        QCOMPARE(f.dialog(), nullptr);
        QCOMPARE(f.count(), 2);
    }

    void foundAmongAMillionStays() {
        DuplicateFixture f;
        fillWithPastStays(*f.app.data.db, f.app.controller->activeParking()->id);
        // Entered after the million, with the plate of row 7, so the search has to pick it by its
        // missing exit time and not by the plate alone.
        f.enter(QStringLiteral("07 AB 0007"), "2025-03-14T07:00:00.000");
        QCOMPARE(f.count(), 1000001);
        f.open();
        // Its plate was used by a hundred stays that all left: only the open one is named.
        f.type(QStringLiteral("07 AB 0007"));
        QCOMPARE(f.warning(), QStringLiteral("Déjà au parking depuis 07:00 · ticket PCA-000001"));
        // A further key makes the text differ from the stored plate, and the line must go at once.
        f.type(QStringLiteral("1"));
        QCOMPARE(f.warning(), QString());
    }
};

// The moc include has to follow the class, since a class with Q_OBJECT declared in a .cpp file
// gets its generated code that way.
QTEST_MAIN(TestDuplicatePlate)
#include "test_duplicate_plate.moc"
