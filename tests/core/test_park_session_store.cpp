/*
 * Checks what ParkSessionStore writes and reads: ticket numbers, entries, exits, open stays,
 * history and revenue. Each test gets a Fixture with its own database, one parking and a store,
 * enters stays through Fixture::enter and compares the answers with literal values, raw SQL or a
 * plain recount of the same rows. Rows that the store would refuse or never produce are written by
 * direct SQL. Ids and ticket numbers start at 1 in each fixture, and many expected values rest on
 * the order in which stays are entered.
 */
#include <QtTest>
#include <random>

#include "core/errors.h"
#include "core/guard_takings.h"
#include "core/park_session_store.h"
#include "support/revenue_reference.h"
#include "support/test_database.h"

using namespace tambelio;
using testing::at;

namespace {

// Builds a stay that is not saved yet: no id, no ticket number, no helmets set. The capture method
// follows the plate, manual when there is one and none when it is empty, so the two fields agree.
ParkingSession stay(const char* enteredAt, const QString& plate = QString(),
                    VehicleType type = VehicleType::moto, Money price = 100) {
    ParkingSession s;
    s.vehicleType = type;
    s.enteredAt = at(enteredAt);
    s.price = price;
    s.licensePlate = plate;
    s.plateCaptureMethod = plate.isEmpty() ? PlateCaptureMethod::none : PlateCaptureMethod::manual;
    return s;
}

// The member order matters: the database comes first and is therefore destroyed last, after the
// store that works on it.
struct Fixture {
    testing::TestDatabase data;
    Parking parking;
    std::unique_ptr<ParkSessionStore> sessions;

    explicit Fixture(const QString& name = QStringLiteral("Parking de la Gare"),
                     const QString& letter = QStringLiteral("A")) {
        // The default name gives the code PG, and with the letter A the tickets begin with PGA-,
        // which the expected values below rely on.
        parking = data.store->createParking(name, at("2025-01-01T08:00:00.000"));
        sessions = storeFor(parking, letter);
    }

    // Stores made here share the database and the device id, and differ by parking, letter or
    // user. A nullopt user stands for nobody signed in. Tests that change a parking's settings
    // make a new store afterwards.
    std::unique_ptr<ParkSessionStore> storeFor(
        const Parking& p, const QString& letter = "A",
        std::optional<QString> user = QStringLiteral("Awa")) {
        return std::make_unique<ParkSessionStore>(*data.db, p, QStringLiteral("dev12345"), letter,
                                                  std::move(user));
    }

    // Numbers and saves a stay, as the entry screen does.
    ParkingSession enter(ParkingSession s, ParkSessionStore* store = nullptr) {
        // Without a store the stay goes to the fixture's own parking.
        store = store ? store : sessions.get();
        // The number must come from the store that saves, just before saving: it depends on the
        // tickets already in the file, so two numbers asked for in a row without a save would be
        // equal.
        s.ticketNumber = store->nextTicketBase();
        // The stay passed in is a copy and stays unnumbered for the caller. The returned one has
        // both its number and the id given by save.
        return s.copyWith(store->save(s));
    }
};

// Keeps the order of the list, so comparing tickets also checks how the store sorts.
QStringList tickets(const std::vector<ParkingSession>& list) {
    QStringList out;
    for (const auto& s : list) {
        out << s.ticketNumber;
    }
    return out;
}

}  // namespace

class TestParkSessionStore : public QObject {
    Q_OBJECT

private slots:
    // The sequence belongs to the prefix, code plus letter, and not to the parking: two parkings
    // with the code PG must not hand out the same ticket twice.
    void numbersFollowTheParkingCodeAndDeviceLetter() {
        Fixture f;
        QCOMPARE(f.sessions->nextTicketBase(), QStringLiteral("PGA-000001"));
        // A second parking with the same code shares the sequence.
        const Parking other = f.data.store->createParking(QStringLiteral("Place Gambetta"),
                                                          at("2025-01-02T08:00:00.000"));
        QCOMPARE(other.code, QStringLiteral("PG"));
        auto otherStore = f.storeFor(other);
        // Of the 41 stays, those at 0, 3, 6 up to 39 go to the second parking, 14 in all, and 27
        // to the first. Both stores must then propose number 42.
        for (int i = 0; i < 41; ++i) {
            f.enter(stay("2025-03-14T08:00:00.000"), i % 3 == 0 ? otherStore.get() : nullptr);
        }
        QCOMPARE(f.sessions->nextTicketBase(), QStringLiteral("PGA-000042"));
        QCOMPARE(otherStore->nextTicketBase(), QStringLiteral("PGA-000042"));
        // A new letter starts its own sequence.
        QCOMPARE(f.storeFor(f.parking, QStringLiteral("B"))->nextTicketBase(),
                 QStringLiteral("PGB-000001"));
    }

    // The prefix is compared without regard to case, so pga-000001 and Pga-000002 count for PGA-.
    // The other two rows have a longer prefix and must be left out. No row names a parking, which
    // shows again that numbering does not look at it.
    void numbersWrittenInAnotherCaseStillCount() {
        Fixture f;
        f.data.db->exec(
            "INSERT INTO parking_sessions (ticket_number, vehicle_type, entered_at) VALUES "
            "('pga-000001', 'MOTO', '2024-01-01T08:00:00.000'), "
            "('Pga-000002', 'MOTO', '2024-01-01T08:00:00.000'), "
            "('PGAX-000001', 'MOTO', '2024-01-01T08:00:00.000'), "
            "('XPGA-000001', 'MOTO', '2024-01-01T08:00:00.000')");
        QCOMPARE(f.sessions->nextTicketBase(), QStringLiteral("PGA-000003"));
    }

    // Sets nearly each field of a stay and reads it back by ticket. The amount stays 200 with two
    // helmets, as a new parking charges nothing for them. The entry time keeps its microseconds.
    void savedStayReadsBackWhole() {
        Fixture f;
        ParkingSession s = stay("2025-03-14T08:05:09.123456", QStringLiteral("11 AB 1234"),
                                VehicleType::tricycle, 200);
        s.helmetCount = 2;
        s.helmetPrice = f.parking.helmetPrice;
        s.plateVerified = true;
        s.platePhotoPath = QStringLiteral("/photos/p1.jpg");
        s.plateOcrRawText = QStringLiteral("11AB1234");
        const ParkingSession saved = f.enter(s);
        QVERIFY(saved.id.has_value());

        const auto found = f.sessions->findByTicket(QStringLiteral("PGA-000001"));
        QVERIFY(found.has_value());
        QCOMPARE(found->id, saved.id);
        QCOMPARE(found->vehicleType, VehicleType::tricycle);
        QCOMPARE(found->enteredAt.toIsoString(), QStringLiteral("2025-03-14T08:05:09.123456"));
        QCOMPARE(found->helmetCount, 2);
        QCOMPARE(found->amount(), Money{200});
        QCOMPARE(found->licensePlate, QStringLiteral("11 AB 1234"));
        QCOMPARE(found->plateCaptureMethod, PlateCaptureMethod::manual);
        QVERIFY(found->plateVerified);
        QCOMPARE(found->platePhotoPath, std::optional<QString>(QStringLiteral("/photos/p1.jpg")));
        QVERIFY(!found->plateOcrRawText.has_value());  // not read back
        QCOMPARE(found->parkingId, std::optional<QString>(f.parking.id));
        QCOMPARE(found->enteredBy, std::optional<QString>(QStringLiteral("Awa")));
        QVERIFY(!found->exitedAt.has_value());
        // The device id and the raw OCR text are written but are not found in the stay read back,
        // so the row itself is queried.
        QCOMPARE(f.data.count("SELECT COUNT(*) FROM parking_sessions WHERE device_id = 'dev12345'"
                              " AND plate_ocr_raw_text = '11AB1234'"),
                 std::int64_t{1});
    }

    // The parking is taken from the store even when the stay names another one. The user is
    // treated the other way round: a name already on the stay is kept, and the store's own user
    // does not replace it.
    void rowFollowsTheStoreNotTheStay() {
        Fixture f;
        ParkingSession s = stay("2025-03-14T08:00:00.000");
        s.parkingId = QStringLiteral("ailleurs");
        s.enteredBy = QStringLiteral("Moussa");
        f.enter(s);
        const auto found = f.sessions->findByTicket(QStringLiteral("PGA-000001"));
        QCOMPARE(found->parkingId, std::optional<QString>(f.parking.id));
        QCOMPARE(found->enteredBy, std::optional<QString>(QStringLiteral("Moussa")));
        // A blank plate is stored as NULL and reads back empty.
        QCOMPARE(f.data.count("SELECT COUNT(*) FROM parking_sessions WHERE license_plate IS NULL"),
                 std::int64_t{1});
        QCOMPARE(found->licensePlate, QString());
    }

    // A ticket is found whichever parking issued it, so a guard can look up a stay from elsewhere.
    // Unlike numbering, the search respects case: MCA-000001 is found and mca-000001 is not. The
    // text with quotes is compared as a value and matches nothing.
    void findByTicketIsExactAndCrossesParkings() {
        Fixture f;
        const Parking other = f.data.store->createParking(QStringLiteral("Marché central"),
                                                          at("2025-01-02T08:00:00.000"));
        auto otherStore = f.storeFor(other);
        f.enter(stay("2025-03-14T08:00:00.000"), otherStore.get());
        QVERIFY(f.sessions->findByTicket(QStringLiteral("MCA-000001")).has_value());
        QVERIFY(!f.sessions->findByTicket(QStringLiteral("mca-000001")).has_value());
        QVERIFY(!f.sessions->findByTicket(QStringLiteral("MCA-000002")).has_value());
        QVERIFY(!f.sessions->findByTicket(QStringLiteral("' OR 1=1 --")).has_value());
    }

    // Only the total is stored, and the price without helmets is worked out on reading. The total
    // must therefore stay as it was paid, even after the helmet price changes.
    void helmetPriceChangeKeepsTheAmount() {
        Fixture f;
        f.parking.helmetPrice = 100;
        f.sessions = f.storeFor(f.parking);
        ParkingSession s = stay("2025-03-14T08:00:00.000", QString(), VehicleType::moto, 200);
        s.helmetCount = 2;
        s.helmetPrice = 100;
        f.enter(s);
        // 200 for the stay plus 2 helmets at 100.
        QCOMPARE(f.data.count("SELECT amount FROM parking_sessions"), std::int64_t{400});

        f.parking.helmetPrice = 150;
        // With helmets now at 150, the same 400 reads as 400 - 2 × 150 = 100 for the stay, and the
        // total comes out unchanged.
        const auto found =
            f.storeFor(f.parking)->findByTicket(QStringLiteral("PGA-000001")).value();
        QCOMPARE(found.helmetPrice, Money{150});
        QCOMPARE(found.price, Money{100});
        QCOMPARE(found.amount(), Money{400});
    }

    // The rows surround the allowed range: its lower end, its upper end, one above and one below.
    void savedAmountStaysInRange_data() {
        QTest::addColumn<Money>("price");
        QTest::addColumn<int>("helmets");
        QTest::addColumn<Money>("helmetPrice");
        QTest::addColumn<bool>("accepted");
        const Money max = std::numeric_limits<Money>::max();
        QTest::newRow("ordinary") << Money{200} << 2 << Money{100} << true;
        QTest::newRow("free") << Money{0} << 0 << Money{0} << true;
        // The highest price with the most helmets at the highest price must still be accepted, so
        // kMaxAmount cannot be smaller than that combination.
        QTest::newRow("every price at the ceiling")
            << kMaxPrice << kMaxHelmets << kMaxPrice << true;
        QTest::newRow("one franc above the most a stay costs")
            << kMaxAmount + 1 << 0 << Money{0} << false;
        // Adding 2 × 100 to this price would pass the 64-bit limit. The refusal must come without
        // a sum that wraps round to a number that looks acceptable.
        QTest::newRow("price near the 64-bit limit plus helmets")
            << max - 10 << 2 << Money{100} << false;
        QTest::newRow("negative") << Money{-1} << 0 << Money{0} << false;
    }

    // Only amounts from 0 to kMaxAmount are written; nothing is written otherwise.
    void savedAmountStaysInRange() {
        QFETCH(Money, price);
        QFETCH(int, helmets);
        QFETCH(Money, helmetPrice);
        QFETCH(bool, accepted);
        Fixture f;
        ParkingSession s = stay("2025-03-14T08:00:00.000", QString(), VehicleType::moto, price);
        s.helmetCount = helmets;
        s.helmetPrice = helmetPrice;
        if (accepted) {
            f.enter(s);
            QCOMPARE(f.data.count("SELECT amount FROM parking_sessions"), s.amount());
        } else {
            // QFAIL is reached just when the save went through. The row count after the catch
            // shows that the refusal came before anything was written.
            try {
                f.enter(s);
                QFAIL("an amount out of range must not be stored");
            } catch (const UserError& e) {
                QVERIFY2(e.message().startsWith(QStringLiteral("Montant hors limites\u00A0: ")),
                         qPrintable(e.message()));
            }
            QCOMPARE(f.data.count("SELECT COUNT(*) FROM parking_sessions"), std::int64_t{0});
        }
    }

    // A price near the 64-bit limit written into the parking's row by hand: the parking reads
    // back without it, so the stay costs only its helmets.
    void storedPriceNearTheLimitNeverOverflows() {
        Fixture f;
        // The number is 7 below the largest 64-bit integer, so two helmets at 100 would overflow
        // it. The statement has no WHERE because the fixture holds a single parking.
        f.data.db->exec(
            "UPDATE parkings SET prices_json = '{\"MOTO\":9223372036854775800,\"VOITURE\":300}', "
            "helmet_price = 100");
        // Read again from the database, as the fixture's own copy still has the settings from
        // before the update.
        const Parking parking = f.data.store->parkings().front();
        const ParkingSettings settings = parking.toSettings();
        // An unusable price counts as 0 and does not affect the others in the same text: VOITURE
        // keeps its 300.
        QCOMPARE(settings.priceOf(VehicleType::moto), Money{0});
        QCOMPARE(settings.priceOf(VehicleType::voiture), Money{300});
        f.sessions = f.storeFor(parking);
        ParkingSession s = stay("2025-03-14T08:00:00.000");
        s.price = settings.priceOf(VehicleType::moto);
        s.helmetCount = 2;
        s.helmetPrice = settings.helmetPrice;
        QCOMPARE(s.amount(), Money{200});
        f.enter(s);
        QCOMPARE(f.data.count("SELECT amount FROM parking_sessions"), std::int64_t{200});
    }

    // A second exit, from a sheet left open or another scan, changes nothing.
    void firstExitStands() {
        Fixture f;
        const ParkingSession s = f.enter(stay("2025-03-14T08:00:00.000"));
        // Same parking and same letter but another user, as if a colleague scanned the ticket a
        // second time.
        auto other = f.storeFor(f.parking, QStringLiteral("A"), QStringLiteral("Moussa"));
        QVERIFY(f.sessions->markExited(*s.id, at("2025-03-14T10:30:00.000")));
        // The result tells whether this call recorded the exit. It is false for a stay that has
        // already left, whoever asks, and the first time and first user stay in the row.
        QVERIFY(!other->markExited(*s.id, at("2025-03-14T10:45:00.000")));
        QVERIFY(!f.sessions->markExited(*s.id, at("2025-03-14T11:00:00.000")));
        const ParkingSession stored = f.sessions->findById(*s.id).value();
        QCOMPARE(stored.exitedAt->toIsoString(), QStringLiteral("2025-03-14T10:30:00.000"));
        QCOMPARE(stored.exitedBy, std::optional<QString>(QStringLiteral("Awa")));
        // The table holds one row, so the next id does not exist. That also gives false and
        // creates nothing.
        QVERIFY(!f.sessions->markExited(*s.id + 1, at("2025-03-14T11:00:00.000")));
        QCOMPARE(f.data.count("SELECT COUNT(*) FROM parking_sessions"), std::int64_t{1});
    }

    // An id is looked up in the whole file, like a ticket number, and an unknown id gives an empty
    // result instead of an error.
    void findByIdCrossesParkings() {
        Fixture f;
        const Parking other = f.data.store->createParking(QStringLiteral("Marché central"),
                                                          at("2025-01-02T08:00:00.000"));
        // The temporary store lives until the end of this statement, which is long enough for
        // enter to number and save through the pointer.
        const ParkingSession theirs =
            f.enter(stay("2025-03-14T08:00:00.000"), f.storeFor(other).get());
        const auto found = f.sessions->findById(*theirs.id);
        QVERIFY(found.has_value());
        QCOMPARE(found->ticketNumber, QStringLiteral("MCA-000001"));
        QCOMPARE(found->parkingId, std::optional<QString>(other.id));
        QVERIFY(!f.sessions->findById(*theirs.id + 1).has_value());
    }

    // The user recorded at the exit is that of the store which marks it, and not the one who
    // entered the stay.
    void exitRecordsTimeAndUser() {
        Fixture f;
        const ParkingSession a = f.enter(stay("2025-03-14T08:00:00.000"));
        const ParkingSession b = f.enter(stay("2025-03-14T08:10:00.000"));
        f.sessions->markExited(*a.id, at("2025-03-14T10:30:00.000"));
        // With no user, the exit time is still written and exitedBy stays empty.
        auto anonymous = f.storeFor(f.parking, QStringLiteral("A"), std::nullopt);
        anonymous->markExited(*b.id, at("2025-03-14T11:00:00.000"));

        const auto first = f.sessions->findByTicket(a.ticketNumber).value();
        QCOMPARE(first.exitedAt->toIsoString(), QStringLiteral("2025-03-14T10:30:00.000"));
        QCOMPARE(first.exitedBy, std::optional<QString>(QStringLiteral("Awa")));
        const auto second = f.sessions->findByTicket(b.ticketNumber).value();
        QVERIFY(second.exitedAt.has_value());
        QVERIFY(!second.exitedBy.has_value());
    }

    // The stays are saved in an order that differs from their entry times, 11:00 on the 14th
    // before 07:00 on the 13th, so sorting by id would give the wrong list. The other parking's
    // stay and the one that left must not appear.
    void insideListsOpenStaysOfThisParkingOldestFirst() {
        Fixture f;
        const Parking other =
            f.data.store->createParking(QStringLiteral("Marché"), at("2025-01-02T08:00:00.000"));
        f.enter(stay("2025-03-14T09:00:00.000"), f.storeFor(other).get());
        const auto late = f.enter(stay("2025-03-14T11:00:00.000", "", VehicleType::voiture));
        const auto early = f.enter(stay("2025-03-13T07:00:00.000"));
        const auto gone = f.enter(stay("2025-03-12T07:00:00.000"));
        f.sessions->markExited(*gone.id, at("2025-03-12T09:00:00.000"));

        QCOMPARE(tickets(f.sessions->inside()),
                 (QStringList{early.ticketNumber, late.ticketNumber}));
        QCOMPARE(tickets(f.sessions->inside(VehicleType::voiture)), QStringList{late.ticketNumber});
        // A type with no open stay gives an empty list.
        QVERIFY(f.sessions->inside(VehicleType::velo).empty());
    }

    // The mark lets a caller see whether the list of open stays has changed without reading it. It
    // must change with each entry or exit in this parking and with nothing else.
    void insideMarkChangesWhenAStayEntersOrLeaves() {
        Fixture f;
        const Parking other =
            f.data.store->createParking(QStringLiteral("Marché"), at("2025-01-02T08:00:00.000"));
        auto otherStore = f.storeFor(other);
        const auto none = f.sessions->insideMark();
        const auto first = f.enter(stay("2025-03-14T07:00:00.000"));
        const auto one = f.sessions->insideMark();
        QVERIFY(one != none);
        const auto second = f.enter(stay("2025-03-14T08:00:00.000"));
        const auto two = f.sessions->insideMark();
        QVERIFY(two != one);
        QCOMPARE(two.count, 2);

        // Another parking's stays and reading the list change nothing.
        const auto elsewhere = f.enter(stay("2025-03-14T08:30:00.000"), otherStore.get());
        // Even an entry followed by an exit elsewhere must leave this parking's mark as it was.
        otherStore->markExited(*elsewhere.id, at("2025-03-14T09:00:00.000"));
        f.sessions->inside();
        QCOMPARE(f.sessions->insideMark(), two);

        // One leaves and another comes: as many inside, yet not the same stays.
        f.sessions->markExited(*first.id, at("2025-03-14T09:00:00.000"));
        const auto swapped = f.enter(stay("2025-03-14T09:05:00.000"));
        const auto three = f.sessions->insideMark();
        // The count is 2 before and after the swap, so the mark needs more than the count to tell
        // the two situations apart.
        QCOMPARE(three.count, 2);
        QVERIFY(three != two);
        f.sessions->markExited(*second.id, at("2025-03-14T09:10:00.000"));
        f.sessions->markExited(*swapped.id, at("2025-03-14T09:10:00.000"));
        // With nobody left inside, the mark equals the one taken before the first entry: it
        // depends on the stays that are open now and not on what happened before.
        QCOMPARE(f.sessions->insideMark(), none);
    }

    // An empty ticket in the second column means that no stay is expected.
    void insideWithPlateFindsTheOpenStay_data() {
        QTest::addColumn<QString>("plate");
        QTest::addColumn<QString>("ticket");
        QTest::newRow("inside twice: the latest") << "11 AB 1234"
                                                  << "PGA-000003";
        QTest::newRow("left already") << "22 CD 5678"
                                      << "";
        QTest::newRow("inside in another parking") << "33 EF 9012"
                                                   << "";
        // The plate is compared as it was typed, spaces included, unlike the history search, which
        // ignores them.
        QTest::newRow("another spelling") << "11AB1234"
                                          << "";
        // One of the stays has no plate at all. A blank question must not find it.
        QTest::newRow("blank") << "  "
                               << "";
        QTest::newRow("no such plate") << "99 ZZ 9999"
                                       << "";
    }

    void insideWithPlateFindsTheOpenStay() {
        QFETCH(QString, plate);
        QFETCH(QString, ticket);
        Fixture f;
        const std::unique_ptr<ParkSessionStore> other =
            f.storeFor(f.data.store->createParking(QStringLiteral("Marché"), at("2025-01-01")));
        // The fixture's stays are numbered as they come, so the second entry with this plate, at
        // 09:00, is PGA-000003. It is the latest of the two still inside and the one expected.
        f.enter(stay("2025-03-14T08:00:00.000", QStringLiteral("11 AB 1234")));
        const ParkingSession left =
            f.enter(stay("2025-03-14T08:10:00.000", QStringLiteral("22 CD 5678")));
        f.enter(stay("2025-03-14T09:00:00.000", QStringLiteral("11 AB 1234")));
        f.enter(stay("2025-03-14T09:30:00.000", QStringLiteral("33 EF 9012")), other.get());
        f.enter(stay("2025-03-14T10:00:00.000"));
        QVERIFY(f.sessions->markExited(*left.id, at("2025-03-14T11:00:00.000")));
        const auto found = f.sessions->insideWithPlate(plate);
        // Qt treats a null string and an empty one as equal, so "not found" matches the empty text
        // of the data row.
        QCOMPARE(found ? found->ticketNumber : QString(), ticket);
    }

    // Spaces are dropped and case is ignored on both sides: "ab 1234" matches the stored "11 AB
    // 1234", and CD5678 matches "cd 5678 x". The text may stand anywhere in the plate or the
    // ticket number. Results come latest first.
    void historySearchesPlatesAndNumbers_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("spaces in the query") << "ab 1234" << QStringList{"PGA-000001"};
        QTest::newRow("spaces anywhere") << " ab 12 34 " << QStringList{"PGA-000001"};
        QTest::newRow("lower-case plate stored") << "CD5678" << QStringList{"PGA-000002"};
        // The digits run 1234 in the stored plate, so ab2345 is not part of it.
        QTest::newRow("no match") << "ab 2345" << QStringList{};
        QTest::newRow("ticket prefix")
            << "pga-" << QStringList{"PGA-000003", "PGA-000002", "PGA-000001"};
        // Nothing but spaces counts as no search text, and the whole day is listed, including the
        // stay without a plate.
        QTest::newRow("empty query")
            << "   " << QStringList{"PGA-000003", "PGA-000002", "PGA-000001"};
        // The search text goes into a LIKE pattern where % and _ keep their special meaning: AB%34
        // finds 11AB1234 by skipping over the 12.
        QTest::newRow("percent is a wildcard") << "AB%34" << QStringList{"PGA-000001"};
        QTest::newRow("underscore is a wildcard")
            << "PGA-00000_" << QStringList{"PGA-000003", "PGA-000002", "PGA-000001"};
        // The quote stays part of the searched text and does not end the SQL string, so the
        // condition cannot be widened to match all rows.
        QTest::newRow("quotes stay text") << "' OR '1'='1" << QStringList{};
    }

    void historySearchesPlatesAndNumbers() {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        Fixture f;
        f.enter(stay("2025-03-14T08:00:00.000", QStringLiteral("11 AB 1234")));
        f.enter(stay("2025-03-14T09:00:00.000", QStringLiteral("cd 5678 x")));
        // Has no plate, so it can be found just through its ticket number.
        f.enter(stay("2025-03-14T10:00:00.000"));
        HistoryFilter filter = HistoryFilter::today(at("2025-03-14T18:00:00.000"));
        filter.query = query;
        QCOMPARE(tickets(f.sessions->history(filter)), expected);
    }

    // The period is the day of 13 March, and the stays sit on both sides of each of its ends.
    void historyFiltersPeriodTypeStatusAndLimit() {
        Fixture f;
        const auto before = f.enter(stay("2025-03-12T23:59:59.999"));
        const auto a = f.enter(stay("2025-03-13T00:00:00.000"));
        const auto b = f.enter(stay("2025-03-13T12:00:00.000", "", VehicleType::voiture));
        const auto c = f.enter(stay("2025-03-13T23:59:59.999"));
        // Entered 400 microseconds after 23:59:59.999, where the day's period ends, so it is left
        // out although its date is the 13th.
        const auto after = f.enter(stay("2025-03-13T23:59:59.999400"));
        f.sessions->markExited(*a.id, at("2025-03-13T10:00:00.000"));
        Q_UNUSED(before);
        Q_UNUSED(after);

        // The period ended yesterday: only stays entered in it.
        const HistoryFilter day = HistoryFilter::today(at("2025-03-13T15:00:00.000"));
        QCOMPARE(tickets(f.sessions->history(day)),
                 (QStringList{c.ticketNumber, b.ticketNumber, a.ticketNumber}));
        // An empty pair of braces leaves that part of the filter as it is: the third argument
        // replaces the vehicle type, the fourth the status.
        QCOMPARE(tickets(f.sessions->history(day.copyWith({}, {}, {}, StatusFilter::inside))),
                 (QStringList{c.ticketNumber, b.ticketNumber}));
        QCOMPARE(tickets(f.sessions->history(day.copyWith({}, {}, {}, StatusFilter::exited))),
                 QStringList{a.ticketNumber});
        QCOMPARE(tickets(f.sessions->history(day.copyWith({}, {}, VehicleType::voiture))),
                 QStringList{b.ticketNumber});
        // The limit applies after sorting, so the two latest stays are kept.
        QCOMPARE(tickets(f.sessions->history(day, 2)),
                 (QStringList{c.ticketNumber, b.ticketNumber}));
    }

    // The stays lie just before and just after the starts of the day and of the month. An empty
    // table must give zeros, although SQL gives NULL for a sum over no rows.
    void statsCountOpenStaysTodayAndMonth() {
        Fixture f;
        QCOMPARE(f.sessions->stats(at("2025-03-14T18:00:00.000")), ParkingStats{});
        f.enter(stay("2025-02-28T23:00:00.000", "", VehicleType::moto, 1000));  // last month
        const auto early = f.enter(stay("2025-03-01T00:00:00.000", "", VehicleType::moto, 200));
        f.enter(stay("2025-03-13T23:59:59.999", "", VehicleType::moto, 300));
        f.enter(stay("2025-03-14T00:00:00.000", "", VehicleType::moto, 50));
        f.enter(stay("2025-03-14T17:00:00.000", "", VehicleType::moto, 70));
        f.enter(stay("2025-03-20T09:00:00.000", "", VehicleType::moto, 5));  // no upper bound
        f.sessions->markExited(*early.id, at("2025-03-01T10:00:00.000"));

        const ParkingStats s = f.sessions->stats(at("2025-03-14T18:00:00.000"));
        // Six stays less the one that left. The stay from February is still inside and counts
        // here, though not in the month's total.
        QCOMPARE(s.inside, std::int64_t{5});
        QCOMPARE(s.todayCount, std::int64_t{3});
        // 50 + 70 + 5. The last one is entered on 20 March, after the given moment, and counts
        // because the figures have a start but no end.
        QCOMPARE(s.todayTotal, Money{125});
        // 200 + 300 + 125. The exit of the first stay does not take its amount away.
        QCOMPARE(s.monthTotal, Money{625});
    }

    // Compares stats with one plain query over all the parking's rows, on a varied set of stays.
    // It guards against a faster way of reading the figures drifting from their meaning.
    void statsAgreeWithTheOneQueryForm() {
        Fixture f;
        const Parking other =
            f.data.store->createParking(QStringLiteral("Autre"), at("2025-01-02T08:00:00.000"));
        auto otherStore = f.storeFor(other);
        // A fixed seed gives the same sequence on each run, so a difference found once can be
        // found again. Adding or moving a call to random changes all the values after it.
        std::mt19937 random(7);
        const LocalDateTime start = at("2025-01-20T00:00:00.000");
        for (int i = 0; i < 600; ++i) {
            ParkingSession s;
            // Spreads the entries over 70 days from 20 January, so that they cover the months in
            // which the three moments below lie.
            s.enteredAt = start + std::chrono::minutes(random() % (70 * 24 * 60));
            s.price = random() % 500;
            s.helmetCount = random() % 3;
            s.helmetPrice = 25;
            ParkSessionStore* store = random() % 4 == 0 ? otherStore.get() : f.sessions.get();
            const auto saved = f.enter(s, store);
            if (random() % 3 != 0) {
                store->markExited(*saved.id, s.enteredAt + std::chrono::hours(2));
            }
        }
        // The first moment is midnight on the first of a month, when the day and the month begin
        // together.
        for (const char* now :
             {"2025-03-01T00:00:00.000", "2025-03-14T18:00:00.000", "2025-02-10T07:30:00.000"}) {
            const LocalDateTime t = at(now);
            // A comparison is worth 0 or 1 in SQLite, so summing it counts rows. Times are stored
            // as ISO text, whose alphabetical order is also their order in time. ?1 appears twice
            // and is bound once.
            SQLite::Statement plain(*f.data.db,
                                    "SELECT SUM(exited_at IS NULL), SUM(entered_at >= ?1), "
                                    "SUM(CASE WHEN entered_at >= ?1 THEN amount ELSE 0 END), "
                                    "SUM(CASE WHEN entered_at >= ?2 THEN amount ELSE 0 END) "
                                    "FROM parking_sessions WHERE parking_id = ?3");
            plain.bind(1, t.startOfDay().toIsoString().toStdString());
            plain.bind(
                2, LocalDateTime::fromParts(t.year(), t.month(), 1).toIsoString().toStdString());
            plain.bind(3, f.parking.id.toStdString());
            QVERIFY(plain.executeStep());
            const ParkingStats expected{
                plain.getColumn(0).getInt64(), plain.getColumn(1).getInt64(),
                plain.getColumn(2).getInt64(), plain.getColumn(3).getInt64()};
            QCOMPARE(f.sessions->stats(t), expected);
        }
    }

    // Both ends belong to the range: the entry at the very first moment of March and the one at
    // 23:59:59.999 on the 31st are counted, and the first moment of April is not.
    void byVehicleGroupsTheRangeIncluded() {
        Fixture f;
        f.enter(stay("2025-03-01T00:00:00.000", "", VehicleType::moto, 100));
        f.enter(stay("2025-03-05T12:00:00.000", "", VehicleType::moto, 150));
        f.enter(stay("2025-03-05T13:00:00.000", "", VehicleType::velo, 50));
        f.enter(stay("2025-03-31T23:59:59.999", "", VehicleType::voiture, 300));
        f.enter(stay("2025-04-01T00:00:00.000", "", VehicleType::tricycle, 200));
        // A code this version does not know reads as moto and adds to it.
        f.data.db->exec(
            "INSERT INTO parking_sessions (ticket_number, vehicle_type, entered_at, amount, "
            "parking_id) VALUES ('PGA-000099', 'SCOOTER', '2025-03-10T10:00:00.000', 75, '" +
            f.parking.id.toStdString() + "')");
        const LocalDateTime from = at("2025-03-01T00:00:00.000");
        const auto groups = f.sessions->byVehicle(from, at("2025-03-31T23:59:59.999"));
        QCOMPARE(groups.size(), std::size_t{3});
        // 100 + 150 + 75, the last from the row with the unknown code. The date in each group is
        // the start of the range.
        QCOMPARE(groups.at(VehicleType::moto), (RevenuePoint{from, 3, 325}));
        QCOMPARE(groups.at(VehicleType::velo), (RevenuePoint{from, 1, 50}));
        QCOMPARE(groups.at(VehicleType::voiture), (RevenuePoint{from, 1, 300}));
        // A type without stays in the range has no entry at all, so callers cannot expect a zero
        // for it.
        QVERIFY(!groups.contains(VehicleType::tricycle));
    }

    // The end is an exact moment and not the whole second that contains it: entries 123
    // microseconds and half a second later are left out, and just the first 100 remains.
    void byVehicleEndsAtItsLastMoment() {
        Fixture f;
        f.enter(stay("2025-03-31T23:59:59.000", "", VehicleType::moto, 100));
        f.enter(stay("2025-03-31T23:59:59.000123", "", VehicleType::moto, 200));
        f.enter(stay("2025-03-31T23:59:59.500", "", VehicleType::velo, 50));
        const LocalDateTime from = at("2025-03-01T00:00:00.000");
        const auto groups = f.sessions->byVehicle(from, at("2025-03-31T23:59:59.000"));
        QCOMPARE(groups.size(), std::size_t{1});
        QCOMPARE(groups.at(VehicleType::moto), (RevenuePoint{from, 1, 100}));
    }

    // The one-pass read gives what a recount of the months and byVehicle over the year give, also
    // at the year's edges and for the last second of 31 December, which the split leaves out.
    void yearRevenueAgreesWithMonthsAndSplit() {
        Fixture f;
        const std::unique_ptr<ParkSessionStore> other =
            f.storeFor(f.data.store->createParking(QStringLiteral("Marché"), at("2025-01-01")));
        // The amounts are all different, so a stay put in the wrong month or type shows in the
        // total.
        f.enter(stay("2024-12-31T23:59:59.999", "", VehicleType::moto, 1));
        f.enter(stay("2025-01-01T00:00:00.000", "", VehicleType::moto, 100));
        f.enter(stay("2025-02-14T10:00:00.000", "", VehicleType::voiture, 300));
        f.enter(stay("2025-06-30T23:59:59.999", "", VehicleType::tricycle, 200));
        f.enter(stay("2025-07-01T00:00:00.000", "", VehicleType::velo, 50));
        f.enter(stay("2025-12-31T23:59:59.000", "", VehicleType::voiture, 400));
        f.enter(stay("2025-12-31T23:59:59.001", "", VehicleType::velo, 20));
        f.enter(stay("2025-12-31T23:59:59.999999", "", VehicleType::moto, 10));
        f.enter(stay("2026-01-01T00:00:00.000", "", VehicleType::moto, 5));
        // Belongs to another parking. An amount this large would stand out at once in the first
        // parking's figures.
        f.enter(stay("2025-05-05T10:00:00.000", "", VehicleType::velo, 7000), other.get());
        f.data.db->exec(
            "INSERT INTO parking_sessions (ticket_number, vehicle_type, entered_at, amount, "
            "parking_id) VALUES ('PGA-000099', 'SCOOTER', '2025-03-10T10:00:00.000', 75, '" +
            f.parking.id.toStdString() + "')");
        // 2024 and 2026 each have one stay, at the edge next to 2025, and 2027 has none, so empty
        // years are compared as well.
        for (int year : {2024, 2025, 2026, 2027}) {
            const ParkSessionStore::YearRevenue read = f.sessions->yearRevenue(year);
            QCOMPARE(read.months, testing::revenueByMonthRecount(*f.sessions, year));
            QCOMPARE(read.byVehicle,
                     f.sessions->byVehicle(LocalDateTime::fromParts(year, 1, 1),
                                           LocalDateTime::fromParts(year, 12, 31, 23, 59, 59)));
        }
        const ParkSessionStore::YearRevenue year = f.sessions->yearRevenue(2025);
        // 400 + 20 + 10: December includes all three stays of its last second.
        QCOMPARE(year.months[11], (RevenuePoint{at("2025-12-01T00:00:00.000"), 3, 430}));
        QCOMPARE(year.byVehicle.at(VehicleType::voiture),
                 (RevenuePoint{at("2025-01-01T00:00:00.000"), 2, 700}));
        QCOMPARE(year.byVehicle.at(VehicleType::moto),
                 (RevenuePoint{at("2025-01-01T00:00:00.000"), 2, 175}));
        // The entry of 20 at 23:59:59.001 lies past the end of the split, so just the 50 from July
        // counts. In the same way the moto total is 100 + 75 without the 10 entered in the last
        // microsecond.
        QCOMPARE(year.byVehicle.at(VehicleType::velo),
                 (RevenuePoint{at("2025-01-01T00:00:00.000"), 1, 50}));
    }

    // The year's figures come from sums the file keeps: whatever writes the stays, they must
    // stay equal to the same figures read from the stays themselves.
    void yearFiguresFollowEveryWrite_data() {
        // Each row is SQL run after five stays have been entered with the ids 1 to 5. Together
        // they change each field that decides where an amount is counted, and also delete and
        // replace rows.
        QTest::addColumn<QString>("statement");
        QTest::newRow("nothing changed") << "SELECT 1";
        QTest::newRow("amount set at exit")
            << "UPDATE parking_sessions SET amount = 450 WHERE id = 2";
        QTest::newRow("type changed")
            << "UPDATE parking_sessions SET vehicle_type = 'VELO' WHERE id = 3";
        // The unknown code is read as moto, so the amount has to move to that group and not
        // disappear from the split.
        QTest::newRow("unknown type code")
            << "UPDATE parking_sessions SET vehicle_type = 'SCOOTER' WHERE id = 3";
        QTest::newRow("moved to the other parking")
            << "UPDATE parking_sessions SET parking_id = (SELECT MAX(id) FROM parkings) WHERE id = "
               "2";
        QTest::newRow("parking cleared")
            << "UPDATE parking_sessions SET parking_id = NULL WHERE id = 2";
        QTest::newRow("entry moved to another month")
            << "UPDATE parking_sessions SET entered_at = '2025-09-01T08:00:00.000' WHERE id = 2";
        // Here the month and the split part ways: the amount counts for December but not for the
        // vehicle type, whose range ends at 23:59:59.
        QTest::newRow("entry moved to the last second of the year")
            << "UPDATE parking_sessions SET entered_at = '2025-12-31T23:59:59.500' WHERE id = 3";
        QTest::newRow("entry moved to another year")
            << "UPDATE parking_sessions SET entered_at = '2024-11-30T08:00:00.000' WHERE id = 3";
        QTest::newRow("every field at once")
            << "UPDATE parking_sessions SET amount = amount + 1, vehicle_type = 'TRICYCLE', "
               "entered_at = '2026-01-01T00:00:00.000'";
        QTest::newRow("one deleted") << "DELETE FROM parking_sessions WHERE id = 2";
        QTest::newRow("all deleted") << "DELETE FROM parking_sessions";
        // REPLACE removes the old row without a DELETE statement, and SQLite runs delete triggers
        // for it just when recursive_triggers is on. The old 300 must leave February as the new
        // 5000 enters April.
        QTest::newRow("replaced in place")
            << "INSERT OR REPLACE INTO parking_sessions (id, ticket_number, vehicle_type, "
               "entered_at, amount, parking_id) SELECT 2, 'PGA-000777', 'VOITURE', "
               "'2025-04-04T10:00:00.000', 5000, parking_id FROM parking_sessions WHERE id = 2";
        // Two statements: the row first belongs to no parking and counts nowhere, then the update
        // adds it to one without there being an old figure to take away.
        QTest::newRow("written without a parking, then given one")
            << "INSERT INTO parking_sessions (ticket_number, vehicle_type, entered_at, amount) "
               "VALUES ('PGA-000900', 'MOTO', '2025-05-05T10:00:00.000', 60); "
               "UPDATE parking_sessions SET parking_id = (SELECT MIN(id) FROM parkings) "
               "WHERE ticket_number = 'PGA-000900'";
    }

    void yearFiguresFollowEveryWrite() {
        QFETCH(QString, statement);
        Fixture f;
        const std::unique_ptr<ParkSessionStore> other =
            f.storeFor(f.data.store->createParking(QStringLiteral("Marché"), at("2025-01-01")));
        // The two stays in February have the same month, type and amount, so a change to one of
        // them must leave the other's share in place.
        f.enter(stay("2025-01-01T00:00:00.000", "", VehicleType::moto, 100));
        f.enter(stay("2025-02-14T10:00:00.000", "", VehicleType::voiture, 300));
        f.enter(stay("2025-02-14T11:00:00.000", "", VehicleType::voiture, 300));
        f.enter(stay("2025-12-31T23:59:59.999", "", VehicleType::velo, 20));
        f.enter(stay("2025-05-05T10:00:00.000", "", VehicleType::velo, 7000), other.get());
        f.data.db->exec(statement.toStdString());
        // Both parkings are checked, since a stay that moves has to be taken from one and added to
        // the other. The three years include those to which the statements move stays.
        for (const ParkSessionStore* store : {f.sessions.get(), other.get()}) {
            for (int year : {2024, 2025, 2026}) {
                const ParkSessionStore::YearRevenue read = store->yearRevenue(year);
                QCOMPARE(read.months, testing::revenueByMonthRecount(*store, year));
                QCOMPARE(read.byVehicle,
                         store->byVehicle(LocalDateTime::fromParts(year, 1, 1),
                                          LocalDateTime::fromParts(year, 12, 31, 23, 59, 59)));
            }
        }
    }

    // A file written while the sums or one of their triggers were missing (an older release)
    // has them rebuilt at opening.
    void fileWithoutYearSumsGainsThemAtOpening_data() {
        // Each entry completes a DROP statement. The triggers are listed before the table whose
        // sums they keep.
        QTest::addColumn<QStringList>("dropped");
        QTest::newRow("written by an older release")
            << QStringList{"TRIGGER revenue_month_sum_insert", "TRIGGER revenue_month_sum_delete",
                           "TRIGGER revenue_month_sum_update", "TABLE revenue_month_sums"};
        // The table is still there in this case but stops following updates, so finding the table
        // is not enough to know that its sums are right.
        QTest::newRow("one trigger lost") << QStringList{"TRIGGER revenue_month_sum_update"};
    }

    void fileWithoutYearSumsGainsThemAtOpening() {
        QFETCH(QStringList, dropped);
        Fixture f;
        f.enter(stay("2025-03-01T09:00:00.000", "", VehicleType::moto, 100));
        f.enter(stay("2025-03-02T09:00:00.000", "", VehicleType::voiture, 300));
        for (const QString& what : dropped) {
            f.data.db->exec("DROP " + what.toStdString());
        }
        // Changed while nothing keeps the sums up to date: they would still say 300 for this stay.
        // The entry after it is saved in the same state.
        f.data.db->exec("UPDATE parking_sessions SET amount = 900 WHERE id = 2");
        f.enter(stay("2025-04-01T09:00:00.000", "", VehicleType::velo, 50));
        // The store works on the connection that reopen replaces, so it is released first and a
        // new one is made afterwards.
        f.sessions.reset();
        f.data.reopen();
        f.sessions = f.storeFor(f.parking);
        const ParkSessionStore::YearRevenue read = f.sessions->yearRevenue(2025);
        QCOMPARE(read.months, testing::revenueByMonthRecount(*f.sessions, 2025));
        // Index 2 is March: 100 + 900, with the amount as changed and not as first entered.
        QCOMPARE(read.months[2].total, Money{1000});
        QCOMPARE(read.months[3].total, Money{50});
    }

    // Just the dates of the two arguments matter. The first day counts from its midnight although
    // the range starts at 10:00, and the last day runs to its end although the range stops at
    // 08:00.
    void revenueByDayWalksTheCalendar() {
        Fixture f;
        f.enter(stay("2025-03-01T09:00:00.000", "", VehicleType::moto, 100));  // before 10:00
        f.enter(stay("2025-03-01T20:00:00.000", "", VehicleType::moto, 150));
        f.enter(stay("2025-03-03T18:00:00.000", "", VehicleType::moto, 70));  // after 08:00
        f.enter(stay("2025-03-04T00:00:00.000", "", VehicleType::moto, 999));
        const auto days =
            f.sessions->revenueByDay(at("2025-03-01T10:00:00.000"), at("2025-03-03T08:00:00.000"));
        // One point per calendar day, in order, with zeros for a day without stays: 100 + 150,
        // nothing, then 70. The 999 at midnight on the 4th belongs to the next day.
        const std::vector<RevenuePoint> expected{{at("2025-03-01T00:00:00.000"), 2, 250},
                                                 {at("2025-03-02T00:00:00.000"), 0, 0},
                                                 {at("2025-03-03T00:00:00.000"), 1, 70}};
        QCOMPARE(days, expected);
        QVERIFY(
            f.sessions->revenueByDay(at("2025-03-04T00:00:00.000"), at("2025-03-03T23:00:00.000"))
                .empty());
        // 27, 28 and 29 February and 1 March: the walk must follow the calendar in a leap year.
        const auto leap =
            f.sessions->revenueByDay(at("2024-02-27T00:00:00.000"), at("2024-03-01T00:00:00.000"));
        QCOMPARE(leap.size(), std::size_t{4});
        QCOMPARE(leap[2].date, at("2024-02-29T00:00:00.000"));
    }

    // Callers can index the months from 0 to 11 without a check: months without stays hold zeros,
    // and so does each month of a year with no stays at all. The neighbours at both ends of 2025
    // must not slip in.
    void yearRevenueHasTwelveMonths() {
        Fixture f;
        f.enter(stay("2024-12-31T23:59:59.999", "", VehicleType::moto, 1));
        f.enter(stay("2025-01-15T08:00:00.000", "", VehicleType::moto, 100));
        f.enter(stay("2025-01-31T23:00:00.000", "", VehicleType::moto, 50));
        f.enter(stay("2025-12-01T00:00:00.000", "", VehicleType::moto, 300));
        f.enter(stay("2026-01-01T00:00:00.000", "", VehicleType::moto, 7));
        const auto months = f.sessions->yearRevenue(2025).months;
        QCOMPARE(months.size(), std::size_t{12});
        QCOMPARE(months[0], (RevenuePoint{at("2025-01-01T00:00:00.000"), 2, 150}));
        QCOMPARE(months[1], (RevenuePoint{at("2025-02-01T00:00:00.000"), 0, 0}));
        QCOMPARE(months[11], (RevenuePoint{at("2025-12-01T00:00:00.000"), 1, 300}));
        const auto empty = f.sessions->yearRevenue(2019).months;
        QCOMPARE(empty.size(), std::size_t{12});
        for (const auto& p : empty) {
            QCOMPARE(p.count, std::int64_t{0});
        }
    }

    // When two amounts together pass a 64-bit limit, the expected total is that limit, upwards or
    // downwards.
    void totalsOfDamagedAmountsStayInRange_data() {
        QTest::addColumn<QList<qint64>>("amounts");
        QTest::addColumn<qint64>("total");
        const qint64 max = std::numeric_limits<qint64>::max();
        const qint64 min = std::numeric_limits<qint64>::min();
        QTest::newRow("ordinary") << QList<qint64>{100, 250} << qint64{350};
        QTest::newRow("two at the 64-bit limit") << QList<qint64>{max, max} << max;
        QTest::newRow("the limit and a little more") << QList<qint64>{max, 100} << max;
        QTest::newRow("two at the low limit") << QList<qint64>{min, min} << min;
    }

    // Rows written by hand or by an earlier release: every sum stops at the 64-bit limit instead
    // of failing with "integer overflow".
    void totalsOfDamagedAmountsStayInRange() {
        QFETCH(QList<qint64>, amounts);
        QFETCH(qint64, total);
        Fixture f;
        // Written directly because save refuses such amounts. The rows share one ticket number,
        // which the table accepts.
        SQLite::Statement insert(*f.data.db,
                                 "INSERT INTO parking_sessions (ticket_number, vehicle_type, "
                                 "entered_at, amount, parking_id, entered_by) "
                                 "VALUES ('PGA-000001', 'MOTO', '2025-03-14T08:00:00.000', ?, ?, "
                                 "'Awa')");
        for (qint64 amount : amounts) {
            // Needed before the values of the second row can be bound. On the first turn it has no
            // effect.
            insert.reset();
            insert.bind(1, static_cast<int64_t>(amount));
            insert.bind(2, f.parking.id.toStdString());
            insert.exec();
        }
        const LocalDateTime now = at("2025-03-14T18:00:00.000");
        ParkingStats stats;
        // The same rows are then summed in each way the store and the takings functions offer:
        // day, month, year, vehicle type, user and shift. Each has to stop at the limit by itself.
        QVERIFY_THROWS_NO_EXCEPTION(stats = f.sessions->stats(now));
        QCOMPARE(stats.todayTotal, total);
        QCOMPARE(stats.monthTotal, total);
        std::vector<RevenuePoint> days;
        QVERIFY_THROWS_NO_EXCEPTION(days = f.sessions->revenueByDay(now, now));
        QCOMPARE(days.front().total, total);
        std::vector<RevenuePoint> months;
        QVERIFY_THROWS_NO_EXCEPTION(months = f.sessions->yearRevenue(2025).months);
        // The year's figures come from sums kept while the rows were written, so the limit must
        // already hold at the insert.
        QCOMPARE(months[2].total, total);
        std::map<VehicleType, RevenuePoint> types;
        QVERIFY_THROWS_NO_EXCEPTION(types = f.sessions->byVehicle(now.startOfDay(), now));
        QCOMPARE(types.at(VehicleType::moto).total, total);
        std::vector<GuardTakings> byUser;
        // The range runs from midnight to the next midnight, and both rows name the same user, so
        // one group is expected.
        QVERIFY_THROWS_NO_EXCEPTION(
            byUser = takingsByUser(*f.sessions, now.startOfDay(), now.startOfDay().addDays(1)));
        QCOMPARE(byUser.size(), std::size_t{1});
        QCOMPARE(byUser.front().amount, total);
        GuardTakings shift;
        QVERIFY_THROWS_NO_EXCEPTION(
            shift = shiftTakings(*f.sessions, QStringLiteral("Awa"), now.startOfDay()));
        QCOMPARE(shift.amount, total);
    }

    // Returns whole rows and not stays: values keep the type in which SQLite stored them, and
    // columns appear under their names in the table.
    void monthRowsKeepSqliteTypes() {
        Fixture f;
        f.enter(stay("2025-11-30T23:59:59.999"));
        const auto dec = f.enter(stay("2025-12-01T00:00:00.000", QStringLiteral("AB 12")));
        f.enter(stay("2025-12-31T23:59:59.999"));
        f.enter(stay("2026-01-01T00:00:00.000"));
        // Entries at the first moment of December and in its last millisecond belong to it. Those
        // just outside, on 30 November and 1 January, do not.
        const auto rows = f.sessions->monthRows(2025, 12);
        QCOMPARE(rows.size(), std::size_t{2});
        const DbRow& first = rows.front();
        // The number of columns of the full parking_sessions table, so a new column in the schema
        // changes this value too.
        QCOMPARE(first.columns().size(), 16);
        QCOMPARE(first.value(QStringLiteral("id")), DbValue(*dec.id));
        QCOMPARE(first.value(QStringLiteral("license_plate")), DbValue(QStringLiteral("AB 12")));
        QCOMPARE(first.value(QStringLiteral("amount")), DbValue(std::int64_t{100}));
        // An open stay has NULL as its exit, which must not turn into empty text on the way.
        QVERIFY(isNull(first.value(QStringLiteral("exited_at"))));
        QCOMPARE(rows.back().value(QStringLiteral("entered_at")),
                 DbValue(QStringLiteral("2025-12-31T23:59:59.999")));
    }

    void unreadableRowsAreLeftOutAndNamed_data() {
        // Each row damages one time of one stay. The two flags say which lists come across the
        // damaged row, as that depends on the column and on how its text sorts.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");  // an SQL literal
        // The broken stay has no exit: the inside list reads it.
        QTest::addColumn<bool>("open");
        // Its entry text falls in the day asked for: the history reads it.
        QTest::addColumn<bool>("inPeriod");
        QTest::newRow("entered_at, day first") << "entered_at"
                                               << "'14/03/2025 07:30'" << true << false;
        // Sorts as text between 07:10 and 09:00 of the day asked for, so the query selects the
        // row, and just the reading of the time can find it wrong.
        QTest::newRow("entered_at, minute 61") << "entered_at"
                                               << "'2025-03-14T07:61:00.000'" << true << true;
        QTest::newRow("entered_at, zone designator")
            << "entered_at"
            << "'2025-03-14T07:30:00.000Z'" << true << true;
        QTest::newRow("entered_at, 30 February") << "entered_at"
                                                 << "'2025-02-30T07:30:00.000'" << true << false;
        QTest::newRow("entered_at, empty") << "entered_at"
                                           << "''" << true << false;
        // The column has text affinity, so the number is stored as '20250314'. As text it sorts
        // after 2025-03-14, because a digit comes after a hyphen, and falls outside the day.
        QTest::newRow("entered_at, a number") << "entered_at"
                                              << "20250314" << true << false;
        // A blob is not converted to text, and SQLite sorts blobs after all text, so no period
        // ending in a date can include it.
        QTest::newRow("entered_at, bytes") << "entered_at"
                                           << "X'00FF'" << true << false;
        // With an exit of any kind the stay no longer counts as inside, so that list skips it
        // unread. The history selects by entry time, which is intact, and meets the bad exit.
        QTest::newRow("exited_at, words") << "exited_at"
                                          << "'hier soir'" << false << true;
        QTest::newRow("exited_at, hour 24") << "exited_at"
                                            << "'2025-03-14T24:00:00.000'" << false << true;
        QTest::newRow("exited_at, ten fraction digits")
            << "exited_at"
            << "'2025-03-14T09:00:00.1234567890'" << false << true;
    }
    void unreadableRowsAreLeftOutAndNamed() {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(bool, open);
        QFETCH(bool, inPeriod);
        Fixture f;
        const ParkingSession first = f.enter(stay("2025-03-14T07:00:00.000", "AA 1"));
        const ParkingSession left = f.enter(stay("2025-03-14T07:10:00.000", "BB 2"));
        f.sessions->markExited(*left.id, at("2025-03-14T08:00:00.000"));
        const ParkingSession broken = f.enter(stay("2025-03-14T07:30:00.000", "CC 3"));
        const ParkingSession last = f.enter(stay("2025-03-14T09:00:00.000", "DD 4"));
        // A column name cannot be bound, and the value has to reach SQLite as the literal it is,
        // so both are part of the statement. Just the id is bound.
        SQLite::Statement spoil(*f.data.db, "UPDATE parking_sessions SET " + column.toStdString() +
                                                " = " + value.toStdString() + " WHERE id = ?");
        spoil.bind(1, static_cast<int64_t>(*broken.id));
        // exec returns the number of rows changed. One means that the intended stay was damaged.
        QCOMPARE(spoil.exec(), 1);
        const QStringList brokenTicket{broken.ticketNumber};

        QStringList unreadable;
        // Given a list, the store leaves out the unreadable stay, adds its ticket number to the
        // list and still returns all the others in order.
        QCOMPARE(tickets(f.sessions->inside(std::nullopt, &unreadable)),
                 (QStringList{first.ticketNumber, last.ticketNumber}));
        QCOMPARE(unreadable, open ? brokenTicket : QStringList());
        // Emptied before each call, so that the next comparison sees just the names that call
        // reports.
        unreadable.clear();
        QCOMPARE(tickets(f.sessions->inside(VehicleType::moto, &unreadable)),
                 (QStringList{first.ticketNumber, last.ticketNumber}));
        QCOMPARE(unreadable, open ? brokenTicket : QStringList());

        unreadable.clear();
        const HistoryFilter day = HistoryFilter::today(at("2025-03-14T12:00:00.000"));
        QCOMPARE(tickets(f.sessions->history(day, 500, &unreadable)),
                 (QStringList{last.ticketNumber, left.ticketNumber, first.ticketNumber}));
        QCOMPARE(unreadable, inPeriod ? brokenTicket : QStringList());
        // The row left out counts against the limit, as the query read it.
        unreadable.clear();
        // The two latest are the stays at 09:00 and 07:30. If the damaged one is among them, a
        // single stay is left. If the query does not select it, the stay from 07:10 takes its
        // place and there are two.
        QCOMPARE(f.sessions->history(day, 2, &unreadable).size(), std::size_t(inPeriod ? 1 : 2));

        // Asked without a list of unreadable rows, the store still refuses to guess.
        bool threw = false;
        // One of the two calls is enough to throw: the first when the damaged stay is open, the
        // second when it falls in the day. Each data row sets at least one of the flags.
        try {
            f.sessions->inside();
            f.sessions->history(day);
        } catch (const StateError& e) {
            threw = e.message().startsWith(QStringLiteral("Date illisible"));
        }
        QCOMPARE(threw, open || inPeriod);
    }

    // A ticket that exists but cannot be read must not look like one that does not exist, so the
    // lookup throws instead of returning nothing. The message quotes the stored text, by which the
    // row can be found.
    void badStoredTimeFailsClearly() {
        Fixture f;
        f.data.db->exec(
            "INSERT INTO parking_sessions (ticket_number, vehicle_type, entered_at, parking_id) "
            "VALUES ('PGA-000001', 'MOTO', '14/03/2025 08:00', '" +
            f.parking.id.toStdString() + "')");
        try {
            f.sessions->findByTicket(QStringLiteral("PGA-000001"));
            QFAIL("a wrong date must not read as a date");
        } catch (const StateError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("14/03/2025 08:00")),
                     qPrintable(e.message()));
        }
    }
};

// Runs the slots without a graphical application. The generated include belongs after the class,
// since it refers to the class's full definition.
QTEST_GUILESS_MAIN(TestParkSessionStore)
#include "test_park_session_store.moc"
