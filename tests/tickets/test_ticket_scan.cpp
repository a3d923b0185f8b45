/*
 * Checks the lookup and exit of tickets at the gate twice: first through TicketScanService alone,
 * then through TicketScanScreen driven by key presses and mouse clicks. ScanData builds a real
 * database with three known stays and a clock that stands still until a test moves it;
 * ScreenFixture adds a window with the scan screen pushed on it. The usual path is a scanned text,
 * a result, a clock moved forward, an exit, and then a look at both the returned value and the
 * stored row. The fixtures are built inside the test functions, once per data row, so nothing done
 * to a stay carries over to the next run.
 */
#include <SQLiteCpp/Database.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "app/app_frame.h"
#include "core/error_hooks.h"
#include "core/errors.h"
#include "core/park_session_store.h"
#include "escpos_reader.h"
#include "support/app_look.h"
#include "support/beside_message.h"
#include "support/test_database.h"
#include "ticket_fixtures.h"
#include "tickets/desktop_scan_input.h"
#include "tickets/escpos.h"
#include "tickets/ticket_scan_screen.h"
#include "tickets/ticket_scan_service.h"
#include "ui/message_bar.h"
#include "ui/overlay_dialog.h"
#include "ui/page_navigator.h"
#include "ui/plate_badge.h"
#include "ui/spinner.h"
#include "ui/tambelio_theme.h"

using namespace tambelio;
using testing::at;

namespace tambelio {
// Readable QCOMPARE output.
char* toString(ScanStatus status) {
    // QTest frees the returned text with delete[], which is why it is copied with qstrdup. The
    // overload sits in the namespace of ScanStatus so that QCOMPARE finds it by argument-dependent
    // lookup.
    return qstrdup(name(status).toUtf8().constData());
}
}  // namespace tambelio

namespace {

// Agrees with the moto that ScanData enters: the plate "11 AB 2345" without its spaces, and the
// entry time cut to the minute. Change one and the other must follow, or lookups that expect
// "inside" will report a plate mismatch.
const QString kMotoPayload = QStringLiteral("TMB1|PGA-000001-C|11AB2345|2025-03-14T08:05");

// Three stays on a real database, the clock at 14/03/2025 10:00:
// PGA-000001 moto "11 AB 2345", 2 helmets, inside; PGA-000002 car without plate, out at 09:30;
// PGA-000003 bicycle of another parking with the same code, inside.
struct ScanData {
    // Declared before the store, so destroyed after it: sessions is built on this database's
    // connection.
    testing::TestDatabase data;
    // A service built on this clock follows later calls to set(), so a test can look a ticket up
    // at 10:00 and close the stay at a later time with the same service.
    testing::FixedClock clock{at("2025-03-14T10:00:00.000")};
    Parking parking;
    // A pointer because the parking it is built from exists only once the constructor body has
    // run.
    std::unique_ptr<ParkSessionStore> sessions;

    // The order of the three enter() calls decides the ticket numbers: moto 1, car 2, bicycle 3.
    // The tests spell these numbers out, so a new stay belongs after them.
    ScanData() {
        parking = data.store->createParking(QStringLiteral("Parking de la Gare"),
                                            at("2025-01-01T08:00:00.000"));
        // Set and saved before the store is made, so that the parking given to the store and the
        // stored row hold the same helmet price.
        parking.helmetPrice = 50;
        data.store->saveParking(parking);
        sessions = storeFor(parking);
        const Parking other = data.store->createParking(QStringLiteral("Place Gambetta"),
                                                        at("2025-01-02T08:00:00.000"));
        // This store is needed only while the constructor runs; the row it writes is what the
        // tests use. Its number follows on from the first parking's, hence PGA-000003.
        auto otherSessions = storeFor(other);

        ParkingSession moto = stay(VehicleType::moto, "2025-03-14T08:05:00.000", 200);
        moto.licensePlate = QStringLiteral("11 AB 2345");
        moto.plateCaptureMethod = PlateCaptureMethod::manual;
        moto.helmetCount = 2;
        // With two helmets at 50 on top of the price of 200, the amount paid is 300, which the
        // result panel must show.
        moto.helmetPrice = parking.helmetPrice;
        enter(*sessions, moto);
        const std::int64_t car =
            enter(*sessions, stay(VehicleType::voiture, "2025-03-13T18:00:00.000", 500));
        // From 18:00 the day before to 09:30 makes a stay of 15 h 30, a duration that must stay
        // the same whatever the clock says.
        sessions->markExited(car, at("2025-03-14T09:30:00.000"));
        enter(*otherSessions, stay(VehicleType::velo, "2025-03-14T07:00:00.000", 100));
    }

    // The last argument is the name that ends up in exited_by when this store closes a stay. Tests
    // that need to tell who closed it build a second store under another name.
    std::unique_ptr<ParkSessionStore> storeFor(const Parking& p) {
        return std::make_unique<ParkSessionStore>(*data.db, p, QStringLiteral("dev12345"),
                                                  QStringLiteral("A"), QStringLiteral("Awa"));
    }

    // Gives a stay with no plate, helmets, ticket number or id. Until it goes through enter() or
    // save() it counts as unsaved, which validateExitNeedsAStoredStay relies on.
    static ParkingSession stay(VehicleType type, const char* enteredAt, Money price) {
        ParkingSession s;
        s.vehicleType = type;
        s.enteredAt = at(enteredAt);
        s.price = price;
        return s;
    }

    // Takes the stay by value: the number is set on the copy, and the caller gets back only the
    // row id. A test that needs the number must read it from the database or do these two steps
    // itself.
    static std::int64_t enter(ParkSessionStore& store, ParkingSession s) {
        s.ticketNumber = store.nextTicketBase();
        return store.save(s);
    }

    // Makes a new service at each call, owned by the caller and working on the fixture's store and
    // clock, so it must not outlive the fixture.
    std::unique_ptr<TicketScanService> service() {
        return std::make_unique<TicketScanService>(*sessions, clock.clock());
    }

    // Reads the column directly, so that a test compares what was stored and not what the store or
    // the service reports. No value means the stay is still inside.
    std::optional<QString> exitedAt(const char* ticket) {
        SQLite::Statement query(*data.db,
                                "SELECT exited_at FROM parking_sessions WHERE ticket_number = ?");
        query.bind(1, ticket);
        // The step's answer is not looked at because a number without a row makes getColumn throw.
        // An unknown ticket therefore fails the test instead of passing for a stay still inside.
        query.executeStep();
        if (query.getColumn(0).isNull()) {
            return std::nullopt;
        }
        return QString::fromStdString(query.getColumn(0).getString());
    }
};

// The awaited push ends when the page closes, so this coroutine stays suspended for as long as the
// page is shown. The value the page closes with is not needed here.
QCoro::Task<void> showPage(PageNavigator* navigator, Page* page) {
    auto task = navigator->push(page);
    const QVariant closed = co_await std::move(task);
    Q_UNUSED(closed);
}

// The scan screen pushed in a 560 × 940 window, over the stays above.
struct ScreenFixture : ScanData {
    // Members are destroyed before the base class, so the window and its pages go while the
    // database of ScanData is still open.
    AppFrame frame;
    PageNavigator* navigator = new PageNavigator(new QWidget);
    // Becomes null by itself when the screen is destroyed, as happens in
    // closingTheScreenWithTheDialogOpen. The helpers below dereference it and must not be called
    // after that.
    QPointer<TicketScanScreen> screen;

    ScreenFixture() {
        frame.resize(560, 940);
        frame.setPage(navigator);
        frame.show();
        screen = new TicketScanScreen(service(), QStringLiteral("FCFA"));
        // Detached because waiting for it would mean waiting for the page to close. Tests then
        // wait for the window to be exposed before they rely on focus or visibility.
        detach(showPage(navigator, screen));
    }

    QLineEdit* field() const { return screen->findChild<QLineEdit*>(QStringLiteral("scan-field")); }

    // Types as a keyboard-wedge reader does: the characters, then Enter.
    void scan(const QString& text) const {
        // The keys go straight to the field whether or not it has the focus, so a scan that works
        // proves nothing about focus. Tests that care about it check it separately.
        QTest::keyClicks(field(), text);
        QTest::keyClick(field(), Qt::Key_Return);
    }

    // The panel shown; a replaced one may still wait for its deletion.
    QWidget* panel() const {
        // isHidden() tells whether the widget itself was hidden, not whether its window is on
        // screen, so a panel in a window not yet exposed is still found.
        for (QWidget* p : screen->findChildren<QWidget*>(QStringLiteral("scan-result"))) {
            if (!p->isHidden()) {
                return p;
            }
        }
        return nullptr;
    }

    // Null both when no panel is shown and when the panel has no such child, so a test can use it
    // directly to check that a button or a label is absent.
    template <typename T = QWidget>
    T* inPanel(const QString& name) const {
        QWidget* p = panel();
        return p ? p->findChild<T*>(name) : nullptr;
    }

    // Without a panel this is an empty string, which matches none of the expected titles: the
    // comparison fails with readable output instead of a crash.
    QString title() const {
        auto* label = inPanel<QLabel>(QStringLiteral("result-title"));
        return label ? label->text() : QString();
    }

    // QVERIFY2 returns from this helper, not from the test that called it: the test is marked as
    // failed and its next lines still run.
    void click(const QString& name) const {
        auto* button = inPanel<QPushButton>(name);
        QVERIFY2(button != nullptr, qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Searched from the frame because the dialog is no child of the screen: it is still there
    // after the screen has been deleted. Null when no dialog is open.
    OverlayDialog* dialog() const {
        return frame.findChild<OverlayDialog*>(QStringLiteral("dialog"));
    }
};

}  // namespace

class TestTicketScan : public QObject {
    Q_OBJECT

private slots:
    // QTest runs this first and runs none of the tests when it fails. The look must be in place
    // before widgets are built, as the tests compare colours with the theme and check what covers
    // the buttons.
    void initTestCase() { QVERIFY(testing::applyAppLook()); }

    // --- The service --------------------------------------------------------------------

    void lookup_data() {
        // In these rows the number keeps the suffix of the ticket read, while the stay is the base
        // number stored. PGA-000001-C, -M and -H2 are thus three tickets of the one stay
        // PGA-000001.
        QTest::addColumn<QString>("text");
        QTest::addColumn<ScanStatus>("status");
        QTest::addColumn<QString>("number");  // empty: no qr
        QTest::addColumn<QString>("stay");    // empty: no session

        const QString moto = QStringLiteral("PGA-000001");
        QTest::newRow("client payload")
            << kMotoPayload << ScanStatus::inside << QStringLiteral("PGA-000001-C") << moto;
        QTest::newRow("vehicle payload")
            << QStringLiteral("TMB1|PGA-000001-M|11AB2345|2025-03-14T08:05") << ScanStatus::inside
            << QStringLiteral("PGA-000001-M") << moto;
        QTest::newRow("helmet payload")
            << QStringLiteral("TMB1|PGA-000001-H2|11AB2345|2025-03-14T08:05") << ScanStatus::inside
            << QStringLiteral("PGA-000001-H2") << moto;
        // Typed text is forgiven its outer spaces and its letter case. A payload is not: the same
        // number in lower case inside a payload is invalid further down.
        QTest::newRow("typed in lower case, with spaces around")
            << QStringLiteral("  pga-000001-c ") << ScanStatus::inside
            << QStringLiteral("PGA-000001-C") << moto;
        // The dash is added and the digits are padded to six: "pga001" becomes PGA-000001. With no
        // suffix typed, the number read equals the stay's own.
        QTest::newRow("typed short") << QStringLiteral("pga001") << ScanStatus::inside
                                     << QStringLiteral("PGA-000001") << moto;
        // The stored "11 AB 2345" is compared as "11AB2345", letter case included, so "11ab2345"
        // is another plate.
        QTest::newRow("plate differs by letter case")
            << QStringLiteral("TMB1|PGA-000001-C|11ab2345|2025-03-14T08:05")
            << ScanStatus::plateMismatch << QStringLiteral("PGA-000001-C") << moto;
        // Spaces are removed from the stored plate and not from the scanned one, so "11 AB 2345"
        // in a payload differs from the "11AB2345" expected.
        QTest::newRow("plate kept with its spaces")
            << QStringLiteral("TMB1|PGA-000001-C|11 AB 2345|2025-03-14T08:05")
            << ScanStatus::plateMismatch << QStringLiteral("PGA-000001-C") << moto;
        QTest::newRow("another plate")
            << QStringLiteral("TMB1|PGA-000001-C|22CD9999|2025-03-14T08:05")
            << ScanStatus::plateMismatch << QStringLiteral("PGA-000001-C") << moto;
        // Length alone does not make a payload invalid: it still has its four pieces and a known
        // number, so the answer is about the plate.
        QTest::newRow("10,000-character plate")
            << QStringLiteral("TMB1|PGA-000001-C|%1|2025-03-14T08:05").arg(QString(10000, u'Z'))
            << ScanStatus::plateMismatch << QStringLiteral("PGA-000001-C") << moto;
        // The plate is checked before the exit.
        QTest::newRow("a plate for a stay without one, already out")
            << QStringLiteral("TMB1|PGA-000002-C|11AB2345|2025-03-13T18:00")
            << ScanStatus::plateMismatch << QStringLiteral("PGA-000002-C")
            << QStringLiteral("PGA-000002");
        // The empty third piece agrees with a stay that has no plate, so the lookup gets as far as
        // the exit.
        QTest::newRow("out, payload without plate")
            << QStringLiteral("TMB1|PGA-000002-C||2025-03-13T18:00") << ScanStatus::alreadyExited
            << QStringLiteral("PGA-000002-C") << QStringLiteral("PGA-000002");
        // A typed number carries no plate at all, so there is nothing to compare and the exit
        // decides.
        QTest::newRow("out, typed")
            << QStringLiteral("PGA-000002-V") << ScanStatus::alreadyExited
            << QStringLiteral("PGA-000002-V") << QStringLiteral("PGA-000002");
        // The lookup goes by ticket number across parkings, although the service was built on the
        // first parking's store.
        QTest::newRow("stay of another parking")
            << QStringLiteral("PGA-000003-C") << ScanStatus::inside
            << QStringLiteral("PGA-000003-C") << QStringLiteral("PGA-000003");
        // Well formed but not stored: the parsed number is returned without a session, so that the
        // screen can still show it.
        QTest::newRow("unknown number") << QStringLiteral("PGA-000099-C") << ScanStatus::notFound
                                        << QStringLiteral("PGA-000099-C") << QString();
        QTest::newRow("unknown payload")
            << QStringLiteral("TMB1|PGB-000007-C|22CD1234|2025-03-13T18:30") << ScanStatus::notFound
            << QStringLiteral("PGB-000007-C") << QString();
        QTest::newRow("payload number in lower case")
            << QStringLiteral("TMB1|pga-000001-c|11AB2345|2025-03-14T08:05") << ScanStatus::invalid
            << QString() << QString();
        // Having the right marker and a valid number is not enough: a payload cut short is refused
        // and not looked up by its number.
        QTest::newRow("two pieces")
            << QStringLiteral("TMB1|PGA-000001-C") << ScanStatus::invalid << QString() << QString();
        QTest::newRow("not a ticket")
            << QStringLiteral("HELLO") << ScanStatus::invalid << QString() << QString();
        QTest::newRow("empty") << QString() << ScanStatus::invalid << QString() << QString();
        QTest::newRow("10,000 characters")
            << QString(10000, u'7') << ScanStatus::invalid << QString() << QString();
        // The quote breaks the number's format, so the expected status is invalid and not
        // notFound: the text is refused for its form, before the question whether such a ticket
        // exists.
        QTest::newRow("SQL in the number") << QStringLiteral("PGA-000001' OR '1'='1")
                                           << ScanStatus::invalid << QString() << QString();
    }

    void lookup() {
        QFETCH(QString, text);
        QFETCH(ScanStatus, status);
        QFETCH(QString, number);
        QFETCH(QString, stay);
        ScanData f;

        const ScanResult result = f.service()->lookup(text);
        QCOMPARE(result.status, status);
        // Whether a value should be present follows from the expected text: an empty number means
        // no qr at all, not a qr with an empty number.
        QCOMPARE(result.qr.has_value(), !number.isEmpty());
        if (result.qr) {
            QCOMPARE(result.qr->number, number);
        }
        QCOMPARE(result.session.has_value(), !stay.isEmpty());
        if (result.session) {
            QCOMPARE(result.session->ticketNumber, stay);
            // Compares the whole stay with the store's own reading, so a field lost or altered by
            // the service shows up here.
            QCOMPARE(result.session, f.sessions->findByTicket(stay));
        }
    }

    // The exit may come from any ticket of the stay, scanned or typed; the client ticket has no
    // special part in it.
    void validateExitClosesTheStay_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("client ticket") << kMotoPayload;
        QTest::newRow("vehicle ticket, typed") << QStringLiteral("PGA-000001-M");
        QTest::newRow("helmet ticket")
            << QStringLiteral("TMB1|PGA-000001-H2|11AB2345|2025-03-14T08:05");
    }

    void validateExitClosesTheStay() {
        QFETCH(QString, text);
        ScanData f;
        auto service = f.service();
        const ScanResult found = service->lookup(text);
        QCOMPARE(found.status, ScanStatus::inside);
        // Moved between lookup and exit, so the time stored must be that of validateExit and not
        // that of the scan. The odd milliseconds show that nothing is rounded on the way to the
        // database.
        f.clock.set(at("2025-03-14T10:20:30.250"));

        const ExitOutcome outcome = service->validateExit(*found.session);
        QVERIFY(outcome.closedNow);
        const ParkingSession& closed = outcome.session;
        QCOMPARE(closed.exitedAt, std::optional(at("2025-03-14T10:20:30.250")));
        // Only the exit time changes in the copy returned.
        ParkingSession unchanged = closed;
        // With the exit time taken out again, the copy must equal the stay found at the lookup.
        unchanged.exitedAt.reset();
        QCOMPARE(unchanged, *found.session);
        QCOMPARE(f.exitedAt("PGA-000001"),
                 std::optional(QStringLiteral("2025-03-14T10:20:30.250")));
        QCOMPARE(f.data.count("SELECT COUNT(*) FROM parking_sessions WHERE exited_by = 'Awa' "
                              "AND ticket_number = 'PGA-000001'"),
                 1);
        // Empty although the bicycle PGA-000003 has not left: this list covers the store's own
        // parking, unlike the lookup by number.
        QVERIFY(f.sessions->inside().empty());

        // Any ticket of the stay now reads as used.
        const ScanResult again = service->lookup(QStringLiteral("PGA-000001-C"));
        QCOMPARE(again.status, ScanStatus::alreadyExited);
        QCOMPARE(again.session->exitedAt, closed.exitedAt);
    }

    // The stay left while its result was shown (closed from a stay sheet, or by another
    // scan): the first exit stands and the stay comes back as stored.
    void validateExitOfAStayAlreadyOut() {
        ScanData f;
        auto service = f.service();
        const ScanResult found = service->lookup(kMotoPayload);
        QCOMPARE(found.status, ScanStatus::inside);
        // Works on the same database under another name, so that exited_by tells which of the two
        // closed the stay.
        ParkSessionStore elsewhere(*f.data.db, f.parking, QStringLiteral("dev12345"),
                                   QStringLiteral("A"), QStringLiteral("Moussa"));
        QVERIFY(elsewhere.markExited(*found.session->id, at("2025-03-14T10:03:00.000")));

        // Later than the exit already stored at 10:03, so that the two times cannot be confused in
        // the checks below.
        f.clock.set(at("2025-03-14T10:07:00.000"));
        // The stay passed in is out of date and still says inside. The outcome must therefore come
        // from the database and not from this argument.
        const ExitOutcome outcome = service->validateExit(*found.session);
        QVERIFY(!outcome.closedNow);
        QCOMPARE(outcome.session.exitedAt, std::optional(at("2025-03-14T10:03:00.000")));
        QCOMPARE(outcome.session.exitedBy, std::optional(QStringLiteral("Moussa")));
        QCOMPARE(f.exitedAt("PGA-000001"),
                 std::optional(QStringLiteral("2025-03-14T10:03:00.000")));
        QCOMPARE(f.data.count("SELECT COUNT(*) FROM parking_sessions WHERE exited_by = 'Moussa' "
                              "AND ticket_number = 'PGA-000001'"),
                 1);
    }

    // A stay that was never saved has no id, hence no row to close. This is a mistake of the
    // caller, reported by an exception and not by an outcome with closedNow false.
    void validateExitNeedsAStoredStay() {
        ScanData f;
        ParkingSession unsaved = ScanData::stay(VehicleType::moto, "2025-03-14T08:00:00.000", 100);
        QVERIFY_THROWS_EXCEPTION(StateError, f.service()->validateExit(unsaved));
    }

    // Plates stored as typed, each printed on its tickets and read back from the printer's
    // bytes, as the reader at the gate sees the code.
    void ownTicketsScanAsTheirStay_data() {
        // These plates are hard on a payload that uses "|" between its pieces and on a printer
        // that takes plain ASCII: what is printed differs from what is stored, and the lookup must
        // still see them as equal.
        QTest::addColumn<QString>("plate");
        QTest::newRow("plain") << QStringLiteral("11 AB 2345");
        QTest::newRow("accents the printer folds") << QStringLiteral("ÉCOLE 12 ça");
        QTest::newRow("accents the printer cannot print") << QStringLiteral("ÜŒ 11 Æ");
        // A bar is also what separates the pieces of a payload, so printed as it stands it would
        // split the plate in two.
        QTest::newRow("bar") << QStringLiteral("11 AB|2345");
        // Nothing but separators and a space: a plate that exists in the database with no ordinary
        // character left to print.
        QTest::newRow("bars only") << QStringLiteral("| ||");
        QTest::newRow("emoji") << QStringLiteral("11 ") + testing::utf16({0xD83C, 0xDFCD, 0xFE0F}) +
                                      QStringLiteral(" 2345");
        // Half of a surrogate pair is no valid character, so any conversion has to replace or drop
        // it. The printed ticket and the comparison must do so in the same way.
        QTest::newRow("lone surrogate") << testing::utf16({u'A', 0xD800, u'1'});
        // Holds a line feed, which ends a printed row, and ESC followed by @, which starts a job.
        // If either reached the printer from the plate, the reader would report an error or count
        // another job.
        QTest::newRow("control characters") << testing::utf16(
            {u'A', 0x01, u'\t', u'B', 0x7F, u'\r', u'\n', u'C', 0x1B, u'@', 0x00, u'D'});
        QTest::newRow("100 characters")
            << QStringLiteral("ÉCOLE|12 🏍 ab-").repeated(7).left(100);
    }

    // Follows a plate the whole way: stored, built into tickets, encoded as ESC/POS bytes, read
    // back by readEscPos, looked up, and closed. The payload comes from the printed bytes, so
    // encoder and lookup are tested against each other and not against a text written here.
    void ownTicketsScanAsTheirStay() {
        QFETCH(QString, plate);
        ScanData f;
        ParkingSession stay = ScanData::stay(VehicleType::moto, "2025-03-14T09:41:00.000", 200);
        stay.licensePlate = plate;
        stay.helmetCount = 2;
        stay.helmetPrice = 50;
        // Done here and not through enter(), because the tickets are built from this very object
        // and need its number, and the checks need its id.
        stay.ticketNumber = f.sessions->nextTicketBase();
        stay.id = f.sessions->save(stay);

        const TicketBuilder builder(f.parking.toSettings());
        std::vector<TicketDocument> tickets{builder.buildClient(stay)};
        // The secondary tickets come after the client ticket. Both this order and the index are
        // used later: job i belongs to ticket i, and the first payload is the client's.
        for (TicketDocument& ticket : builder.buildSecondary(stay, true, true)) {
            tickets.push_back(std::move(ticket));
        }
        QByteArray printed;
        for (const TicketDocument& ticket : tickets) {
            // All tickets go into one stream, as a printer receives them, so the reader has to
            // find where each job starts and ends.
            printed += EscPosTicketEncoder(PaperWidth::mm58).encode(ticket);
        }
        const testing::EscPosReading reading = testing::readEscPos(printed);
        QVERIFY2(reading.ok(), qPrintable(reading.error));
        // As many jobs as tickets: were a plate able to start or cut a job, the count would differ
        // and the indexes below would no longer match.
        QCOMPARE(reading.jobs.size(), tickets.size());

        auto service = f.service();
        QStringList payloads;
        for (std::size_t i = 0; i < tickets.size(); ++i) {
            QCOMPARE(reading.jobs[i].symbols.size(), std::size_t{1});
            // Latin-1 turns each byte into one character, so the payload reaches the lookup
            // exactly as stored in the symbol, with no decoding that could hide a stray byte.
            const QString payload = QString::fromLatin1(reading.jobs[i].symbols[0].data);
            payloads << payload;
            const ScanResult result = service->lookup(payload);
            QVERIFY2(result.status == ScanStatus::inside,
                     qPrintable(name(result.status) + QStringLiteral(": ") + payload));
            QCOMPARE(result.qr->number, tickets[i].number);
            QCOMPARE(result.session->id, stay.id);
        }

        // A ticket printed before the plate field stood for its bars scans as well.
        const QString earlier =
            toPrinterAscii(QStringLiteral("TMB1|%1-C|%2|2025-03-14T09:41")
                               .arg(stay.ticketNumber, QString(plate).remove(u' ')));
        // That older form drops the spaces and keeps the bars. "11 AB|2345" gives TMB1, the
        // number, 11AB, 2345 and the time: five pieces where four are usual, and still the same
        // stay.
        QCOMPARE(service->lookup(earlier).status, ScanStatus::inside);

        // The client ticket closes the stay; read again, it is the same stay, gone.
        const ScanResult found = service->lookup(payloads.front());
        f.clock.set(at("2025-03-14T10:20:00.000"));
        const ExitOutcome exit = service->validateExit(*found.session);
        QVERIFY(exit.closedNow);
        const ParkingSession& closed = exit.session;
        // The store's reading and the returned copy must agree on the exit time; the next check
        // ties both to the clock.
        QCOMPARE(f.sessions->findByTicket(stay.ticketNumber)->exitedAt, closed.exitedAt);
        QCOMPARE(closed.exitedAt, std::optional(at("2025-03-14T10:20:00.000")));
        // All tickets of the stay are read again. As the plate is checked before the exit,
        // alreadyExited also shows that each printed plate still matches.
        for (const QString& payload : payloads) {
            QCOMPARE(service->lookup(payload).status, ScanStatus::alreadyExited);
        }
    }

    // --- The screen ---------------------------------------------------------------------

    void resultPanels_data() {
        // Each row lists all that the panel may show, with an empty text for a part that must be
        // absent. QTest turns the plain literals in the rows into QString, so they fit these
        // columns.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("number");   // empty: none shown
        QTest::addColumn<QString>("helmet");   // empty: no helmet line
        QTest::addColumn<QString>("plate");    // the badge, "Sans plaque", or empty: no stay
        QTest::addColumn<QString>("warning");  // empty: none
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("note");
        QTest::addColumn<bool>("validate");

        // The titles' colours are the theme's text pairs on the white panel.
        const QColor green = QColor::fromRgb(textPair("scan title, inside").foreground);
        const QColor red = QColor::fromRgb(textPair("scan title, refused").foreground);
        const QColor amber = QColor::fromRgb(textPair("scan title, unknown").foreground);
        // Worked out for the clock at 10:00: from 08:05 that is 1 h 55, and 200 plus two helmets
        // at 50 makes 300. The order counts as well, since the list is compared as a whole.
        const QStringList motoRows{QStringLiteral("Entrée=14/03/2025 08:05"),
                                   QStringLiteral("Durée=1 h 55"), QStringLiteral("Casques=2"),
                                   QStringLiteral("Payé=300 FCFA")};
        const QString motoPlate = QStringLiteral("11 AB 2345");

        QTest::newRow("client ticket inside")
            << kMotoPayload << "Au parking" << green << "PGA-000001-C" << QString() << motoPlate
            << QString() << motoRows << false << true;
        // The index in the helmet line comes from the number's suffix: H2 gives "n° 2".
        QTest::newRow("helmet ticket") << "TMB1|PGA-000001-H2|11AB2345|2025-03-14T08:05"
                                       << "Au parking" << green << "PGA-000001-H2"
                                       << "Ticket casque n° 2 — rendre le casque" << motoPlate
                                       << QString() << motoRows << false << true;
        QTest::newRow("helmet number without index")
            << "pga-000001-h"
            << "Au parking" << green << "PGA-000001-H"
            << "Ticket casque n°  — rendre le casque" << motoPlate << QString() << motoRows << false
            << true;
        // The duration runs to the exit at 09:30 and not to the clock at 10:00, and there is no
        // button to validate a second exit.
        QTest::newRow("already used")
            << "PGA-000002"
            << "Ticket déjà utilisé" << red << "PGA-000002" << QString() << "Sans plaque"
            << QString()
            << QStringList{"Entrée=13/03/2025 18:00", "Sortie=14/03/2025 09:30", "Durée=15 h 30",
                           "Payé=500 FCFA"}
            << false << false;
        // The badge shows the stored plate and the warning quotes the scanned one, so both can be
        // held against the vehicle. The stay is inside, yet no exit is offered.
        QTest::newRow("plate differs by letter case")
            << "TMB1|PGA-000001-C|11ab2345|2025-03-14T08:05"
            << "Plaque différente\u00A0!" << red << "PGA-000001-C" << QString() << motoPlate
            << "Le QR indique «\u00A011ab2345\u00A0». Vérifiez le véhicule." << motoRows << false
            << false;
        // A stay without helmets has no "Casques" row, and one without plate shows a text in place
        // of the badge.
        QTest::newRow("stay of another parking")
            << "PGA-000003-C"
            << "Au parking" << green << "PGA-000003-C" << QString() << "Sans plaque" << QString()
            << QStringList{"Entrée=14/03/2025 07:00", "Durée=3 h 00", "Payé=100 FCFA"} << false
            << true;
        // A typed number brings nothing but itself, so an unknown one leaves the rows empty and
        // just the note explains it.
        QTest::newRow("unknown typed number")
            << "PGA-000099-C"
            << "Ticket inconnu sur ce téléphone" << amber << "PGA-000099-C" << QString()
            << QString() << QString() << QStringList{} << true << false;
        // The payload itself carries a plate and an entry time. They are shown with "(QR)" in
        // their names because no stored stay confirms them.
        QTest::newRow("unknown payload")
            << "TMB1|PGB-000007-C|22CD1234|2025-03-13T18:30"
            << "Ticket inconnu sur ce téléphone" << amber << "PGB-000007-C" << QString()
            << QString() << QString()
            << QStringList{"Plaque (QR)=22CD1234", "Entrée (QR)=13/03/2025 18:30"} << true << false;
        QTest::newRow("not a ticket")
            << "HELLO"
            << "Ce n'est pas un ticket TAMBELIO" << red << QString() << QString() << QString()
            << QString() << QStringList{} << false << false;
        QTest::newRow("10,000 characters pasted")
            << QString(10000, u'A') << "Ce n'est pas un ticket TAMBELIO" << red << QString()
            << QString() << QString() << QString() << QStringList{} << false << false;
    }

    void resultPanels() {
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(QColor, color);
        QFETCH(QString, number);
        QFETCH(QString, helmet);
        QFETCH(QString, plate);
        QFETCH(QString, warning);
        QFETCH(QStringList, rows);
        QFETCH(bool, note);
        QFETCH(bool, validate);
        ScreenFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.frame));
        // The field must get the focus without a click, since a reader types into whatever has it.
        // Focus arrives through the event loop, hence the waiting form of the check.
        QTRY_VERIFY(f.field()->hasFocus());
        QVERIFY(f.screen->findChild<QLabel*>(QStringLiteral("scan-hint"))->isVisible());

        // One insert replaces thousands of key events for the long text. This branch also ends
        // with Key_Enter, the keypad's key, where scan() sends Key_Return, so both are covered.
        if (text.size() > 1000) {
            f.field()->insert(text);  // a paste
            QTest::keyClick(f.field(), Qt::Key_Enter);
        } else {
            f.scan(text);
        }

        // Checked without waiting: the lookup has finished by the time the Enter key has been
        // handled.
        QVERIFY(f.screen->result().has_value());
        QCOMPARE(f.title(), title);
        auto* titleLabel = f.inPanel<QLabel>(QStringLiteral("result-title"));
        QCOMPARE(titleLabel->palette().color(QPalette::WindowText), color);
        auto* numberLabel = f.inPanel<QLabel>(QStringLiteral("result-number"));
        // A missing label reads as an empty text, so this one comparison covers both its presence
        // and its wording. The optional labels below are checked in the same way.
        QCOMPARE(numberLabel ? numberLabel->text() : QString(), number);
        auto* helmetLabel = f.inPanel<QLabel>(QStringLiteral("result-helmet"));
        QCOMPARE(helmetLabel ? helmetLabel->text() : QString(), helmet);
        auto* badge = f.inPanel<PlateBadge>(QStringLiteral("result-plate"));
        auto* noPlate = f.inPanel<QLabel>(QStringLiteral("result-no-plate"));
        // The stored plate comes in a badge and "Sans plaque" in a plain label; with neither, the
        // text is empty, which stands for a result without a stay.
        QCOMPARE(badge ? badge->text() : noPlate ? noPlate->text() : QString(), plate);
        auto* warningLabel = f.inPanel<QLabel>(QStringLiteral("result-plate-warning"));
        QCOMPARE(warningLabel ? warningLabel->text() : QString(), warning);
        QStringList shown;
        // Rebuilds the rows from the labels: the name "info-Durée" without its first five
        // characters, with the text "1 h 55", gives "Durée=1 h 55". Children come in the order
        // they were added, so the order of the rows is checked too.
        for (QLabel* value : f.panel()->findChildren<QLabel*>()) {
            if (value->objectName().startsWith(QStringLiteral("info-"))) {
                shown << value->objectName().mid(5) + u'=' + value->text();
            }
        }
        QCOMPARE(shown, rows);
        QCOMPARE(f.inPanel(QStringLiteral("result-note")) != nullptr, note);
        QCOMPARE(f.inPanel(QStringLiteral("scan-validate")) != nullptr, validate);
        QVERIFY(f.inPanel<QPushButton>(QStringLiteral("scan-next"))->isVisible());

        // The hint gives way to the panel; the input waits with the focus for the next scan,
        // showing the ticket looked up (selected, so that a scan replaces it) rather than the
        // text read, or nothing when it is no ticket.
        QVERIFY(!f.screen->findChild<QLabel*>(QStringLiteral("scan-hint"))->isVisible());
        QVERIFY(!f.screen->isBusy());
        QVERIFY(!f.screen->findChild<Spinner*>(QStringLiteral("scan-busy"))->isVisible());
        QVERIFY(f.screen->input()->isInputEnabled());
        // For a full payload the field now holds just the ticket number, and for a text that is no
        // ticket it is empty, as number is empty in those rows.
        QCOMPARE(f.field()->text(), number);
        QCOMPARE(f.field()->selectedText(), number);
        // lastCode keeps what was read, trimmed but otherwise unchanged, and not the number shown
        // in the field.
        QCOMPARE(f.screen->lastCode(), std::optional(text.trimmed()));
        QCOMPARE(QApplication::focusWidget(), f.field());
    }

    void validateThenNext() {
        ScreenFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.frame));
        f.scan(kMotoPayload);
        QCOMPARE(f.title(), QStringLiteral("Au parking"));
        // Seven minutes after the lookup: the stay that began at 08:05 must then read 2 h 02,
        // counted to the exit.
        f.clock.set(at("2025-03-14T10:07:00.000"));
        // Created after the scan, so the count of 2 further down is the exit alone: busy once on,
        // once off.
        QSignalSpy busy(f.screen.data(), &Page::busyChanged);

        f.click(QStringLiteral("scan-validate"));
        QCOMPARE(f.title(), QStringLiteral("Sortie validée"));
        QCOMPARE(f.inPanel<QLabel>(QStringLiteral("result-title"))
                     ->palette()
                     .color(QPalette::WindowText),
                 QColor::fromRgb(textPair("scan title, inside").foreground));
        QCOMPARE(f.inPanel<QLabel>(QStringLiteral("info-Sortie"))->text(),
                 QStringLiteral("14/03/2025 10:07"));
        QCOMPARE(f.inPanel<QLabel>(QStringLiteral("info-Durée"))->text(), QStringLiteral("2 h 02"));
        QCOMPARE(f.inPanel<QLabel>(QStringLiteral("result-number"))->text(),
                 QStringLiteral("PGA-000001-C"));
        QVERIFY(f.inPanel(QStringLiteral("scan-validate")) == nullptr);
        // The status is the same as for a used ticket, so validatedAt is what sets an exit made
        // just now apart from one found already made. The title depends on that difference.
        QCOMPARE(f.screen->validatedAt(), std::optional(at("2025-03-14T10:07:00.000")));
        QCOMPARE(f.screen->result()->status, ScanStatus::alreadyExited);
        QCOMPARE(f.exitedAt("PGA-000001"),
                 std::optional(QStringLiteral("2025-03-14T10:07:00.000")));
        QCOMPARE(busy.count(), 2);
        QVERIFY(!f.screen->isBusy());
        // The click was on a button inside the panel, yet the focus must be back in the field or
        // the next scan would be lost.
        QCOMPARE(QApplication::focusWidget(), f.field());

        // Suivant: back to waiting, the field empty and focused for the next scan.
        f.click(QStringLiteral("scan-next"));
        QVERIFY(f.panel() == nullptr);
        // All three are cleared together. A code left behind could make the next scan of this
        // ticket look like a repeat of what is on screen.
        QVERIFY(!f.screen->result() && !f.screen->lastCode() && !f.screen->validatedAt());
        QVERIFY(f.screen->findChild<QLabel*>(QStringLiteral("scan-hint"))->isVisible());
        QVERIFY(f.screen->input()->isInputEnabled());
        QVERIFY(!f.field()->isReadOnly());
        QVERIFY(f.field()->text().isEmpty());
        QTRY_VERIFY(f.field()->hasFocus());

        // The same ticket again, with no click: now used.
        f.scan(kMotoPayload);
        QCOMPARE(f.title(), QStringLiteral("Ticket déjà utilisé"));
        QCOMPARE(f.inPanel<QLabel>(QStringLiteral("info-Sortie"))->text(),
                 QStringLiteral("14/03/2025 10:07"));
        // The time is the same as before, but this scan did not make the exit, so the screen must
        // not claim it.
        QVERIFY(!f.screen->validatedAt());
    }

    // "Au parking" shown, then the stay is closed from a stay sheet: "Valider la sortie" reads
    // as a used ticket, with the exit that stands.
    void validateAfterTheStayLeftElsewhere() {
        ScreenFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.frame));
        f.scan(kMotoPayload);
        QCOMPARE(f.title(), QStringLiteral("Au parking"));
        // A second store on the same database plays the stay sheet. The screen is not told of the
        // change and still shows the stay as inside.
        ParkSessionStore sheetStore(*f.data.db, f.parking, QStringLiteral("dev12345"),
                                    QStringLiteral("A"), QStringLiteral("Moussa"));
        const std::int64_t id = *f.screen->result()->session->id;
        QVERIFY(sheetStore.markExited(id, at("2025-03-14T10:03:00.000")));

        f.clock.set(at("2025-03-14T10:07:00.000"));
        f.click(QStringLiteral("scan-validate"));
        QCOMPARE(f.title(), QStringLiteral("Ticket déjà utilisé"));
        QCOMPARE(f.inPanel<QLabel>(QStringLiteral("result-title"))
                     ->palette()
                     .color(QPalette::WindowText),
                 QColor::fromRgb(textPair("scan title, refused").foreground));
        QCOMPARE(f.inPanel<QLabel>(QStringLiteral("info-Sortie"))->text(),
                 QStringLiteral("14/03/2025 10:03"));
        // The panel is rebuilt from the stay as stored: 10:03 and not the 10:07 of the click, and
        // no button left for another try.
        QVERIFY(f.inPanel(QStringLiteral("scan-validate")) == nullptr);
        QVERIFY(!f.screen->validatedAt());
        QCOMPARE(f.screen->result()->status, ScanStatus::alreadyExited);
        QVERIFY(!f.screen->isBusy());
        QCOMPARE(f.exitedAt("PGA-000001"),
                 std::optional(QStringLiteral("2025-03-14T10:03:00.000")));
        QCOMPARE(f.data.count("SELECT COUNT(*) FROM parking_sessions WHERE exited_by = 'Moussa' "
                              "AND ticket_number = 'PGA-000001'"),
                 1);
    }

    // One scan and one key per exit: the reader's text and Enter, then Space; no click, and
    // the page is at once ready for the next ticket.
    void twentyExitsByKeyboardAlone() {
        ScreenFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.frame));
        QStringList tickets;
        for (int i = 0; i < 20; ++i) {
            ParkingSession car =
                ScanData::stay(VehicleType::voiture, "2025-03-14T09:00:00.000", 500);
            car.licensePlate = QStringLiteral("%1 AB 1000").arg(10 + i);
            ScanData::enter(*f.sessions, car);
            // enter() numbers a copy, so the new ticket's number is read back from the row with
            // the highest id, before the next car is added.
            tickets << QString::fromStdString(
                f.data.db
                    ->execAndGet(
                        "SELECT ticket_number FROM parking_sessions ORDER BY id DESC LIMIT 1")
                    .getString());
        }
        for (const QString& ticket : tickets) {
            f.scan(ticket);
            QCOMPARE(f.title(), QStringLiteral("Au parking"));
            // Sent to whatever has the focus, as a real key would be. It is the field with the
            // ticket shown and selected in it, so Space must validate the exit and not replace the
            // selected text.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            QCOMPARE(f.title(), QStringLiteral("Sortie validée"));
            // This is what lets the loop go on without a click: the next scan is typed into the
            // same field.
            QCOMPARE(QApplication::focusWidget(), f.field());
        }
        // Puts the numbers between quotes, separated by commas, for the IN list. The restriction
        // matters because PGA-000002 is out from the start and would make the count 21.
        const QString list = u'\'' + tickets.join(QStringLiteral("','")) + u'\'';
        QCOMPARE(f.data.count(("SELECT COUNT(*) FROM parking_sessions WHERE exited_at IS NOT NULL "
                               "AND ticket_number IN (" +
                               list + ")")
                                  .toStdString()),
                 20);
        // Space on a used ticket, or in the middle of a typed number, closes nothing more.
        QTest::keyClick(f.field(), Qt::Key_Space);
        // The exit stays the last one shown, and the field keeps its number: the extra Space was
        // not typed into it either.
        QCOMPARE(f.title(), QStringLiteral("Sortie validée"));
        QCOMPARE(f.field()->text(), tickets.last());
    }

    // Covers a reader that fires twice on the same ticket. Once the ticket is shown, both Enter on
    // the number in the field and a second full scan must leave everything as it is.
    void aReadOfTheTicketShownAgainChangesNothing() {
        ScreenFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.frame));
        f.scan(kMotoPayload);
        QWidget* shown = f.panel();
        const ScanResult first = *f.screen->result();
        QTest::keyClick(f.field(), Qt::Key_Return);
        f.scan(kMotoPayload);
        // The very same widget, not an equal one: the panel was not rebuilt.
        QCOMPARE(f.panel(), shown);
        QCOMPARE(*f.screen->result(), first);
        QCOMPARE(f.field()->text(), QStringLiteral("PGA-000001-C"));
        // A repeat must not be taken for another ticket, which would report this one as an exit
        // left open.
        QVERIFY(MessageBar::current(f.screen) == nullptr);
        QVERIFY(!f.exitedAt("PGA-000001"));
    }

    // A second ticket read before the first exit was validated: the new one is shown, the
    // one left open is named, and the guard can go back to it.
    void aScanBeforeValidationNamesTheExitLeftOpen() {
        ScreenFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.frame));
        f.scan(kMotoPayload);
        QCOMPARE(f.title(), QStringLiteral("Au parking"));

        f.scan(QStringLiteral("PGA-000002"));
        QCOMPARE(f.title(), QStringLiteral("Ticket déjà utilisé"));
        QCOMPARE(f.field()->text(), QStringLiteral("PGA-000002"));
        MessageBar* bar = MessageBar::current(f.screen);
        QVERIFY(bar != nullptr);
        QCOMPARE(bar->kind(), MessageKind::failure);
        // The message names the stay by its base number, without the suffix of the ticket that was
        // scanned.
        QCOMPARE(bar->text(), QStringLiteral("PGA-000001\u00A0: sortie non validée"));
        QVERIFY(!f.exitedAt("PGA-000001"));

        // Space on the used ticket closes nothing; the first one, scanned again, closes.
        QTest::keyClick(f.field(), Qt::Key_Space);
        QVERIFY(!f.exitedAt("PGA-000001"));
        // Going back is simply another scan. The ticket left in between is already out, so it is
        // not an open exit.
        f.scan(kMotoPayload);
        QCOMPARE(f.title(), QStringLiteral("Au parking"));
        QTest::keyClick(f.field(), Qt::Key_Space);
        QCOMPARE(f.title(), QStringLiteral("Sortie validée"));
        QVERIFY(f.exitedAt("PGA-000001"));

        // Validated, nothing is left open: the next ticket names nothing.
        QTest::qWait(10);
        // The earlier message may still be on screen, so the check is that its text does not
        // change, not that there is no message.
        bar = MessageBar::current(f.screen);
        const QString before = bar ? bar->text() : QString();
        f.scan(QStringLiteral("PGA-000002"));
        bar = MessageBar::current(f.screen);
        QCOMPARE(bar ? bar->text() : QString(), before);
    }

    void blankEnterDoesNothing_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("spaces") << QStringLiteral("    ");
    }

    // Enter on a blank field must stop inside the input: no code is submitted, so the page never
    // turns busy and keeps waiting.
    void blankEnterDoesNothing() {
        QFETCH(QString, text);
        ScreenFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.frame));
        QSignalSpy submitted(f.screen->input(), &DesktopScanInput::codeSubmitted);
        QSignalSpy busy(f.screen.data(), &Page::busyChanged);
        f.scan(text);
        QCOMPARE(submitted.count(), 0);
        QCOMPARE(busy.count(), 0);
        QVERIFY(!f.screen->result() && !f.screen->lastCode());
        QVERIFY(f.screen->input()->isInputEnabled());
    }

    void inputEnabledAgainTakesTheFocus() {
        DesktopScanInput input;
        input.resize(560, 600);
        QLineEdit focusThief;
        input.show();
        QVERIFY(QTest::qWaitForWindowExposed(&input));
        QSignalSpy submitted(&input, &DesktopScanInput::codeSubmitted);
        // The code is submitted trimmed while the field keeps the spaces as typed, which the text
        // check below depends on.
        QTest::keyClicks(input.field(), QStringLiteral("  PGA-000042 "));
        QTest::keyClick(input.field(), Qt::Key_Return);
        QCOMPARE(submitted.count(), 1);
        QCOMPARE(submitted.at(0).at(0).toString(), QStringLiteral("PGA-000042"));

        // Turning the input off must stop both typing and Enter: the "X" does not appear and no
        // second code is submitted.
        input.setInputEnabled(false);
        QTest::keyClicks(input.field(), QStringLiteral("X"));
        QTest::keyClick(input.field(), Qt::Key_Return);
        QCOMPARE(input.field()->text(), QStringLiteral("  PGA-000042 "));
        QCOMPARE(submitted.count(), 1);

        // The focus is dropped on purpose, so that it can only come back through
        // setInputEnabled(true).
        input.field()->clearFocus();
        input.setInputEnabled(true);
        QVERIFY(!input.field()->isReadOnly());
        QTRY_VERIFY(input.field()->hasFocus());
        QCOMPARE(input.field()->placeholderText(), QStringLiteral("PCA-000125"));

        // A code shown is replaced by the first key of the next scan.
        input.showCode(QStringLiteral("PGA-000042"));
        // The input counts as idle while it shows a finished code, even though the field is not
        // empty. The first key typed ends that.
        QVERIFY(input.isIdle());
        QTest::keyClicks(input.field(), QStringLiteral("PGA-7"));
        QVERIFY(!input.isIdle());
        QCOMPARE(input.field()->text(), QStringLiteral("PGA-7"));
    }

    void manualEntry_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("answer");  // a button's key, "enter" or "escape"
        QTest::addColumn<QString>("title");   // the title afterwards
        QTest::addColumn<QString>("shown");   // what the scan field shows afterwards

        // Cancel, Escape and a blank search bring no new code, so their rows expect the ticket
        // that was shown before the dialog opened.
        const QString used = QStringLiteral("Ticket déjà utilisé");
        const QString first = QStringLiteral("PGA-000002");
        QTest::newRow("Rechercher") << "pga-000001-c"
                                    << "manual-search"
                                    << "Au parking"
                                    << "PGA-000001-C";
        // Outer spaces are dropped and the inner one stands for the dash: " pga 000001 " is read
        // as PGA-000001.
        QTest::newRow("Enter") << " pga 000001 "
                               << "enter"
                               << "Au parking"
                               << "PGA-000001";
        QTest::newRow("Annuler") << "pga-000001-c"
                                 << "manual-cancel" << used << first;
        QTest::newRow("Escape") << "pga-000001-c"
                                << "escape" << used << first;
        QTest::newRow("blank") << "   "
                               << "manual-search" << used << first;
        // A text that is no ticket still counts as an answer: it replaces the earlier result and
        // empties the scan field.
        QTest::newRow("not a ticket") << "HELLO"
                                      << "manual-search"
                                      << "Ce n'est pas un ticket TAMBELIO" << QString();
    }

    void manualEntry() {
        QFETCH(QString, typed);
        QFETCH(QString, answer);
        QFETCH(QString, title);
        QFETCH(QString, shown);
        ScreenFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.frame));
        // Gives the screen a result to keep or to replace. The ticket is already out, so leaving
        // it names no open exit.
        f.scan(QStringLiteral("PGA-000002"));
        QCOMPARE(f.title(), QStringLiteral("Ticket déjà utilisé"));

        auto* action = f.screen->findChild<QToolButton*>(QStringLiteral("scan-manual"));
        QCOMPARE(action->toolTip(), QStringLiteral("Saisir le numéro"));
        QTest::mouseClick(action, Qt::LeftButton);
        // A QPointer because the dialog is deleted once answered; its turning null is how the test
        // knows that it has closed.
        QPointer<OverlayDialog> dialog = f.dialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("dialog-title"))->text(),
                 QStringLiteral("N° du ticket"));
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("manual-field"));
        QCOMPARE(field->placeholderText(), QStringLiteral("PK-000125"));
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(dialog->button(QStringLiteral("manual-cancel"))->text(),
                 QStringLiteral("Annuler"));
        QCOMPARE(dialog->button(QStringLiteral("manual-search"))->text(),
                 QStringLiteral("Rechercher"));

        QTest::keyClicks(field, typed);
        // Any answer other than these two words is taken as the key of one of the dialog's
        // buttons.
        if (answer == u"enter") {
            QTest::keyClick(field, Qt::Key_Return);
        } else if (answer == u"escape") {
            QTest::keyClick(field, Qt::Key_Escape);
        } else {
            QTest::mouseClick(dialog->button(answer), Qt::LeftButton);
        }
        QTRY_VERIFY(dialog.isNull());
        QTRY_COMPARE(f.title(), title);
        QCOMPARE(f.field()->text(), shown);
        // Escape must close the dialog alone and leave the scan page open beneath it.
        QVERIFY(f.screen->isPushed());
        QTRY_COMPARE(QApplication::focusWidget(), f.field());
    }

    // Here the number entered is that of the ticket on screen, but its exit has just been
    // validated. Unlike the repeated read of a stay still inside, it must be looked up again and
    // show as used.
    void manualEntryReplacesAValidatedExit() {
        ScreenFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.frame));
        f.scan(QStringLiteral("PGA-000001"));
        f.click(QStringLiteral("scan-validate"));
        QCOMPARE(f.title(), QStringLiteral("Sortie validée"));

        QTest::mouseClick(f.screen->findChild<QToolButton*>(QStringLiteral("scan-manual")),
                          Qt::LeftButton);
        QPointer<OverlayDialog> dialog = f.dialog();
        QVERIFY(dialog);
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("manual-field")),
                         QStringLiteral("PGA-000001"));
        QTest::mouseClick(dialog->button(QStringLiteral("manual-search")), Qt::LeftButton);
        QTRY_COMPARE(f.title(), QStringLiteral("Ticket déjà utilisé"));
        QVERIFY(!f.screen->validatedAt());
        QCOMPARE(f.screen->lastCode(), std::optional(QStringLiteral("PGA-000001")));
    }

    // A database that stops answering, then one held by another connection (a write then
    // fails with "database is locked" once the busy time-out has passed).
    void databaseFailureLeavesTheScreenUsable() {
        ScreenFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.frame));
        // Statements on the fixture's connection fail for as long as this object lives. It is held
        // by pointer so that the test can end the failure midway.
        auto failing = std::make_unique<testing::FailingStatements>(*f.data.db);
        QSignalSpy busy(f.screen.data(), &Page::busyChanged);

        f.scan(kMotoPayload);
        MessageBar* bar = MessageBar::current(f.screen);
        QVERIFY(bar != nullptr);
        QCOMPARE(bar->kind(), MessageKind::failure);
        QVERIFY2(bar->text().contains(QStringLiteral("interrupted")), qPrintable(bar->text()));
        // Busy must go off again after an error as after a success, or the input would stay
        // closed.
        QCOMPARE(busy.count(), 2);
        QCOMPARE(busy.at(0).at(0).toBool(), true);
        QVERIFY(!f.screen->isBusy());
        // The failed code is not kept, so scanning the same ticket again is a new lookup and not a
        // repeat to be ignored.
        QVERIFY(!f.screen->result() && !f.screen->lastCode());
        QVERIFY(f.panel() == nullptr);
        QVERIFY(f.screen->input()->isInputEnabled());
        QVERIFY(!f.screen->findChild<Spinner*>(QStringLiteral("scan-busy"))->isVisible());
        QTRY_VERIFY(f.field()->hasFocus());

        // Once the database answers, the same ticket goes through.
        failing.reset();
        f.scan(kMotoPayload);
        QCOMPARE(f.title(), QStringLiteral("Au parking"));

        // A failed exit keeps the stay shown inside, ready for another try.
        SQLite::Database other(f.data.path().toStdString(), SQLite::OPEN_READWRITE);
        // The lock is held by a second connection to the same file, because SQLite locks
        // connections out from one another and not a connection from itself. The click that
        // follows returns once the busy time-out has passed.
        other.exec("BEGIN EXCLUSIVE");
        f.click(QStringLiteral("scan-validate"));
        bar = MessageBar::current(f.screen);
        QVERIFY(bar != nullptr);
        QCOMPARE(bar->kind(), MessageKind::failure);
        QVERIFY(!f.screen->isBusy());
        QCOMPARE(f.title(), QStringLiteral("Au parking"));
        QVERIFY(f.inPanel<QPushButton>(QStringLiteral("scan-validate"))->isEnabled());
        // The message leaves both buttons in sight and under the mouse.
        const auto covered = [&] {
            // The bar and the buttons are looked up again at each call, so the waiting check below
            // follows them as they move. The text is empty when nothing is covered.
            return testing::coveredBy(MessageBar::current(f.screen),
                                      {f.inPanel<QPushButton>(QStringLiteral("scan-validate")),
                                       f.inPanel<QPushButton>(QStringLiteral("scan-next"))});
        };
        QTRY_VERIFY2(covered().isEmpty(), qPrintable(covered()));
        // Ends the lock, so that the fixture's connection can write again for the second try.
        other.exec("ROLLBACK");
        QVERIFY(!f.exitedAt("PGA-000001"));

        // The same button on the same panel is enough: no new scan is needed after a failed exit.
        f.click(QStringLiteral("scan-validate"));
        QCOMPARE(f.title(), QStringLiteral("Sortie validée"));
        QVERIFY(f.exitedAt("PGA-000001").has_value());
    }

    // The dialog outlives the page that opened it, so its answer arrives when there is no screen
    // left to take it. The test is that this does not crash and changes no stay.
    void closingTheScreenWithTheDialogOpen() {
        ScreenFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.frame));
        QTest::mouseClick(f.screen->findChild<QToolButton*>(QStringLiteral("scan-manual")),
                          Qt::LeftButton);
        QPointer<OverlayDialog> dialog = f.dialog();
        QVERIFY(dialog);
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("manual-field")),
                         QStringLiteral("PGA-000001"));
        // Deletes the page directly and not through the navigator, while the manual entry is still
        // waiting for the dialog.
        delete f.screen.data();
        QTest::mouseClick(dialog->button(QStringLiteral("manual-search")), Qt::LeftButton);
        QTRY_VERIFY(dialog.isNull());
        QVERIFY(!f.exitedAt("PGA-000001"));
    }
};

// Supplies a main() with the QApplication that the widgets need. The moc output is included below
// because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(TestTicketScan)
#include "test_ticket_scan.moc"
