/*
 * Checks the JSON documents that synchronisation publishes, the repository paths they are stored
 * under, the months that are due for sending and the digest of a content. Most documents are
 * compared as compact text, so a change in member order, number format or the handling of null
 * fails a test even if the JSON still means much the same. Inputs are mostly built in memory by
 * the helpers; one test goes through a real database and its store, from saving a stay to the
 * finished month document. The tests share no changing state and need no particular order.
 */
#include <SQLiteCpp/Statement.h>

#include <QtTest>

#include "core/park_session_store.h"
#include "support/test_database.h"
#include "sync/sync_documents.h"
#include "sync/sync_layout.h"

using namespace tambelio;
using testing::at;

namespace {

// Decodes the compact form as UTF-8, so that accented names can be compared with ordinary string
// literals.
QString textOf(const SyncJson& document) {
    return QString::fromUtf8(compactJson(document));
}

// The id and the code are fixed because the expected texts spell them out; only what the tests
// vary is a parameter.
Parking parkingWith(PriceMap prices, Money helmetPrice, QString name = QStringLiteral("Gare")) {
    Parking p;
    p.id = QStringLiteral("p1abcdefgh");
    p.name = std::move(name);
    p.code = QStringLiteral("PG");
    p.prices = std::move(prices);
    p.helmetPrice = helmetPrice;
    return p;
}

// A stay as the database returns it, still inside and without a plate. Only the device varies, so
// a difference in the result can come from nothing else.
DbRow storedRow(const DbValue& deviceId) {
    // The integers are given as std::int64_t to select the integer kind of value explicitly. A
    // default DbValue stands for SQL NULL.
    return DbRow{{QStringLiteral("id"), std::int64_t{7}},
                 {QStringLiteral("ticket_number"), QStringLiteral("PGA-000007")},
                 {QStringLiteral("vehicle_type"), QStringLiteral("MOTO")},
                 {QStringLiteral("entered_at"), QStringLiteral("2025-03-14T08:05:09.123")},
                 {QStringLiteral("exited_at"), DbValue()},
                 {QStringLiteral("helmet_count"), std::int64_t{1}},
                 {QStringLiteral("amount"), std::int64_t{150}},
                 {QStringLiteral("license_plate"), DbValue()},
                 {QStringLiteral("entered_by"), QStringLiteral("Awa")},
                 {QStringLiteral("device_id"), deviceId}};
}

// Keeps the order of the list, which matters because the results are compared element by element.
std::vector<YearMonth> months(std::initializer_list<std::pair<int, int>> list) {
    std::vector<YearMonth> out;
    for (const auto& [year, month] : list) {
        out.push_back({year, month});
    }
    return out;
}

}  // namespace

// QtTest stores the columns of data rows by their meta type, so these two types are declared to be
// usable in addColumn and QFETCH. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(PriceMap)
Q_DECLARE_METATYPE(std::vector<YearMonth>)

class TestSyncDocuments : public QObject {
    Q_OBJECT

private slots:
    void parkingDocumentText_data() {
        QTest::addColumn<PriceMap>("prices");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // VOITURE is first in the map and stays first in the text: the order of the price table is
        // kept, not the order of the enum or of the alphabet.
        QTest::newRow("price table order, types without price left out")
            << PriceMap{{VehicleType::voiture, 300}, {VehicleType::moto, 100}}
            << QStringLiteral("Gare")
            << QStringLiteral(
                   "{\"id\":\"p1abcdefgh\",\"name\":\"Gare\",\"code\":\"PG\","
                   "\"prices\":{\"VOITURE\":300,\"MOTO\":100},\"helmet_price\":50}");
        // A price of 0 is a price and is written out, unlike a type that is missing from the
        // table.
        QTest::newRow("every type, a free one kept")
            << PriceMap{{VehicleType::moto, 100},
                        {VehicleType::voiture, 300},
                        {VehicleType::tricycle, 200},
                        {VehicleType::velo, 0}}
            << QStringLiteral("Gare")
            << QStringLiteral(
                   "{\"id\":\"p1abcdefgh\",\"name\":\"Gare\",\"code\":\"PG\","
                   "\"prices\":{\"MOTO\":100,\"VOITURE\":300,\"TRICYCLE\":200,"
                   "\"VELO\":0},\"helmet_price\":50}");
        // An empty table gives an empty object, not null. Quotes in the name are escaped, while
        // accents stay as plain UTF-8.
        QTest::newRow("no price, name with quotes and accents")
            << PriceMap{} << QStringLiteral("Parking \"Étoile\"")
            << QStringLiteral(
                   "{\"id\":\"p1abcdefgh\",\"name\":\"Parking \\\"Étoile\\\"\","
                   "\"code\":\"PG\",\"prices\":{},\"helmet_price\":50}");
    }
    void parkingDocumentText() {
        QFETCH(PriceMap, prices);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(textOf(parkingDocument(parkingWith(prices, 50, name))), expected);
    }

    void monthDocumentFromStoredRows() {
        testing::TestDatabase data;
        Parking parking =
            data.store->createParking(QStringLiteral("Parking de la Gare"), at("2025-01-01"));
        const QString device = QStringLiteral("dev12345");
        // Both stores write for the same parking and device and differ only in the user. The
        // second has none, which must come out as a null "by".
        ParkSessionStore awa(*data.db, parking, device, QStringLiteral("A"), QStringLiteral("Awa"));
        ParkSessionStore nobody(*data.db, parking, device, QStringLiteral("A"), std::nullopt);
        auto enter = [](ParkSessionStore& store, VehicleType type, const char* when,
                        const QString& plate, int helmets, Money price) {
            // The stored amount includes the helmets: a price of 200 with 2 helmets at 50 each
            // gives the 300 expected below.
            ParkingSession s;
            s.vehicleType = type;
            s.enteredAt = at(when);
            s.licensePlate = plate;
            s.helmetCount = helmets;
            s.helmetPrice = 50;
            s.price = price;
            s.ticketNumber = store.nextTicketBase();
            return store.save(s);
        };
        const auto first =
            enter(awa, VehicleType::moto, "2025-03-01T08:00:00.000", "AB 1234 CD", 2, 200);
        awa.markExited(first, at("2025-03-01T09:30:00.000"));
        // The entry time has microseconds, and all six digits must reach the document. The null
        // plate must come out as JSON null and not as an empty text.
        const auto older =
            enter(nobody, VehicleType::voiture, "2025-03-02T10:15:30.250125", QString(), 0, 500);
        const auto foreign =
            enter(awa, VehicleType::velo, "2025-03-03T11:00:00.000", QString(), 0, 50);
        // The first moment of April, just past the end of the month asked for, so it must not
        // appear.
        enter(awa, VehicleType::moto, "2025-04-01T00:00:00.000", QString(), 0, 100);
        // A row from before devices had ids, and one written by another device.
        SQLite::Statement(*data.db, "UPDATE parking_sessions SET device_id = NULL WHERE id = " +
                                        std::to_string(older))
            .exec();
        // The device is changed directly in the table, because a store writes rows under its own
        // device.
        SQLite::Statement(*data.db,
                          "UPDATE parking_sessions SET device_id = 'other999' WHERE id = " +
                              std::to_string(foreign))
            .exec();

        // The rows are read through one store but include the stay saved through the other: the
        // month belongs to the parking and device, not to the user.
        const SyncJson document = monthDocument(parking.id, device, awa.monthRows(2025, 3));
        // Two of the four stays remain, in order of entry. The April stay and the one of the other
        // device are gone, while the row without a device is kept.
        QCOMPARE(textOf(document),
                 QStringLiteral("{\"parking\":\"%1\",\"device\":\"dev12345\",\"sessions\":["
                                "{\"t\":\"PGA-000001\",\"v\":\"MOTO\","
                                "\"in\":\"2025-03-01T08:00:00.000\","
                                "\"out\":\"2025-03-01T09:30:00.000\",\"h\":2,\"a\":300,"
                                "\"p\":\"AB 1234 CD\",\"by\":\"Awa\"},"
                                "{\"t\":\"PGA-000002\",\"v\":\"VOITURE\","
                                "\"in\":\"2025-03-02T10:15:30.250125\",\"out\":null,\"h\":0,"
                                "\"a\":500,\"p\":null,\"by\":null}]}")
                     .arg(parking.id));
    }

    void emptyMonthHasAnEmptyList() {
        // A month without stays still has its "sessions" member, so a reader finds a list in
        // either case.
        QCOMPARE(textOf(monthDocument(QStringLiteral("p1"), QStringLiteral("dev12345"), {})),
                 QStringLiteral("{\"parking\":\"p1\",\"device\":\"dev12345\",\"sessions\":[]}"));
    }

    void rowsOfThisDeviceOrOfNone_data() {
        QTest::addColumn<int>("deviceKind");
        QTest::addColumn<bool>("kept");
        QTest::newRow("this device") << 0 << true;
        // Rows without a device are taken as this device's own, as they date from before devices
        // had ids.
        QTest::newRow("no device (NULL)") << 1 << true;
        QTest::newRow("another device") << 2 << false;
        // An empty text is not NULL: it is a device id that does not match, so the row is left
        // out.
        QTest::newRow("empty text") << 3 << false;
        // Ids are compared exactly, with upper and lower case kept apart.
        QTest::newRow("this device in other case") << 4 << false;
    }
    void rowsOfThisDeviceOrOfNone() {
        QFETCH(int, deviceKind);
        QFETCH(bool, kept);
        // `deviceKind` is an index into this array, so its order must match the numbers in the
        // data rows.
        const std::array<DbValue, 5> devices{
            DbValue(QStringLiteral("dev12345")), DbValue(), DbValue(QStringLiteral("other999")),
            DbValue(QString()), DbValue(QStringLiteral("DEV12345"))};
        const DbRow row = storedRow(devices[static_cast<std::size_t>(deviceKind)]);
        QCOMPARE(isRowOfDevice(row, QStringLiteral("dev12345")), kept);
        // The second row has no device and is kept in every case. A size of 1 therefore shows that
        // just the tested row was dropped, and not the whole list.
        const SyncJson document = monthDocument(QStringLiteral("p1"), QStringLiteral("dev12345"),
                                                {row, storedRow(DbValue())});
        QCOMPARE(document["sessions"].size(), kept ? std::size_t{2} : std::size_t{1});
    }

    void compactRowCopiesStoredValuesUnchanged() {
        // Whatever storage class a cell has, it is copied as it is: no conversion, no default.
        DbRow row{{QStringLiteral("ticket_number"), QStringLiteral("PGA-000009")},
                  {QStringLiteral("vehicle_type"), QStringLiteral("TRICYCLE")},
                  {QStringLiteral("entered_at"), QStringLiteral("2025-03-14 08:05")},
                  {QStringLiteral("helmet_count"), QStringLiteral("2")},
                  {QStringLiteral("amount"), 12.5},
                  {QStringLiteral("license_plate"), QByteArray("AB\xc3\xa9")},
                  {QStringLiteral("entered_by"), DbValue()}};
        // "exited_at" is missing from the row and gives null, just like a stored NULL. The count
        // stays a quoted "2", the amount stays 12.5, the date keeps its space, and the bytes C3 A9
        // of the blob are read as UTF-8 "é".
        QCOMPARE(textOf(compactRow(row)),
                 QStringLiteral("{\"t\":\"PGA-000009\",\"v\":\"TRICYCLE\","
                                "\"in\":\"2025-03-14 08:05\",\"out\":null,\"h\":\"2\",\"a\":12.5,"
                                "\"p\":\"ABé\",\"by\":null}"));
    }

    void etatDocumentText_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("syncedAt");
        QTest::newRow("milliseconds") << "2025-03-02T14:05:09.120"
                                      << "2025-03-02T14:05:09.120";
        // Six digits are written only when there are microseconds; otherwise the time has three,
        // even if they are all zero as at midnight.
        QTest::newRow("microseconds") << "2025-03-02T14:05:09.120417"
                                      << "2025-03-02T14:05:09.120417";
        QTest::newRow("midnight") << "2025-03-02"
                                  << "2025-03-02T00:00:00.000";
    }
    void etatDocumentText() {
        QFETCH(QString, start);
        QFETCH(QString, syncedAt);
        // The four values all differ, so two members swapped by mistake would show in the text.
        const ParkingStats stats{3, 5, 1500, 42000};
        QCOMPARE(textOf(etatDocument(stats, LocalDateTime::parseOrThrow(start))),
                 QStringLiteral("{\"inside\":3,\"today_count\":5,\"today_total\":1500,"
                                "\"month_total\":42000,\"synced_at\":\"%1\"}")
                     .arg(syncedAt));
    }

    void monthsToSendForAStartTime_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<std::vector<YearMonth>>("expected");
        // During the first three days of a month the previous month is sent as well, after the
        // current one.
        QTest::newRow("1st") << "2025-03-01T00:00:00.000" << months({{2025, 3}, {2025, 2}});
        // The last microsecond of the 3rd still includes February; the next row, one microsecond
        // later, does not.
        QTest::newRow("3rd, last moment")
            << "2025-03-03T23:59:59.999999" << months({{2025, 3}, {2025, 2}});
        QTest::newRow("4th") << "2025-03-04T00:00:00.000" << months({{2025, 3}});
        // The previous month of January is December of the year before.
        QTest::newRow("2 January") << "2026-01-02T10:00:00.000" << months({{2026, 1}, {2025, 12}});
        QTest::newRow("31 December") << "2025-12-31T23:00:00.000" << months({{2025, 12}});
    }
    void monthsToSendForAStartTime() {
        QFETCH(QString, start);
        QFETCH(std::vector<YearMonth>, expected);
        // Order counts in this comparison: the current month must come first.
        QVERIFY(monthsToSend(LocalDateTime::parseOrThrow(start)) == expected);
    }

    void repositoryPaths() {
        const QString p = QStringLiteral("p1abcdefgh");
        const QString d = QStringLiteral("dev12345");
        QCOMPARE(parkingFilePath(p), QStringLiteral("parkings/p1abcdefgh/parking.json"));
        QCOMPARE(etatFilePath(p, d), QStringLiteral("parkings/p1abcdefgh/dev12345/etat.json"));
        // The month always has two digits: 3 becomes "03", while 11 stays as it is.
        QCOMPARE(monthFilePath(p, d, {2025, 3}),
                 QStringLiteral("parkings/p1abcdefgh/dev12345/2025-03.json"));
        QCOMPARE(monthFilePath(p, d, {2025, 11}),
                 QStringLiteral("parkings/p1abcdefgh/dev12345/2025-11.json"));
    }

    void digestIsSha1OfTheCompactText_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("digest");
        // The spaces in this input do not matter, since the digest is taken over the compact text
        // {"a":1,"b":2}.
        QTest::newRow("a then b") << "{ \"a\": 1, \"b\": 2 }"
                                  << "4acc71e0547112eb432f0a36fb1924c4a738cb49";
        // Members keep their order, so the other order is another content.
        QTest::newRow("b then a") << "{\"b\":2,\n \"a\":1}"
                                  << "bdf293b90add9094d1dcb0dc43929211612434ba";
        QTest::newRow("UTF-8 text") << "{\"name\" : \"Étoile\"}"
                                    << "0693ab5c1e248dcc75637fe283cabc5295988bec";
    }
    void digestIsSha1OfTheCompactText() {
        QFETCH(QString, json);
        QFETCH(QString, digest);
        // toStdString() gives UTF-8, so the accented name is parsed, and later hashed, from its
        // UTF-8 bytes.
        const SyncJson document = SyncJson::parse(json.toStdString());
        QCOMPARE(contentDigest(document), digest);
    }
};

// No widgets are used, so a main function without a GUI application is enough and the test needs
// no display.
QTEST_GUILESS_MAIN(TestSyncDocuments)
#include "test_sync_documents.moc"
