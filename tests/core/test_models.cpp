/*
 * Pins how the model types are read from and written to database rows, and the rules they apply to
 * prices, stays and history ranges. Reading tests start from a complete sample row, replace one
 * column with a value from the test table and check what fromRow makes of it; writing tests
 * flatten the produced row into strings that show column order, names and storage types. Damaged
 * or unknown stored values are expected to fall back to a defined value, whereas checkPrices is
 * expected to throw for the same kind of price. The remaining tests cover the generic row type
 * those conversions rest on and the random identifiers. Each test builds its own objects, so none
 * depends on another having run.
 */
#include <QSet>
#include <QtTest>
#include <algorithm>

#include "core/db_row.h"
#include "core/errors.h"
#include "core/models.h"
#include "core/random_id.h"
#include "support/message_log.h"

using namespace tambelio;
using namespace std::chrono_literals;

// addColumn and QFETCH carry values through Qt's meta-type system, which has to know these types.
// The macro must be used at global scope, hence the qualified names ahead of the namespace blocks.
Q_DECLARE_METATYPE(tambelio::VehicleType)
Q_DECLARE_METATYPE(tambelio::PlateCaptureMethod)
Q_DECLARE_METATYPE(tambelio::UserRole)
Q_DECLARE_METATYPE(tambelio::DbValue)
Q_DECLARE_METATYPE(std::vector<tambelio::VehicleType>)
using PriceEntries = std::vector<std::pair<tambelio::VehicleType, tambelio::Money>>;
// The alias is needed because the preprocessor would split the comma inside std::pair into two
// macro arguments.
Q_DECLARE_METATYPE(PriceEntries)

namespace tambelio {
// Readable failure output for QCOMPARE.
char* toString(const VehicleType& type) {
    // Qt Test frees this buffer with delete[], so the text is duplicated with qstrdup and not
    // returned from the temporary. The overloads live in the namespace of their argument types,
    // where QCOMPARE looks them up.
    return qstrdup(code(type).toUtf8().constData());
}
char* toString(const PlateCaptureMethod& method) {
    return qstrdup(code(method).toUtf8().constData());
}
char* toString(const UserRole& role) {
    return qstrdup(code(role).toUtf8().constData());
}
char* toString(const LocalDateTime& time) {
    return qstrdup(time.toIsoString().toUtf8().constData());
}
}  // namespace tambelio

namespace {

// Throws StateError on a malformed fixture text. Latin-1 is enough, since the ISO form uses ASCII
// characters.
LocalDateTime at(const char* iso) {
    return LocalDateTime::parseOrThrow(QString::fromLatin1(iso));
}

// Puts the storage type in front of the value, so an integer 1 and the text 1 give different
// strings, and NULL differs from an empty text. The tests that compare rows depend on that
// distinction.
QString describe(const DbValue& v) {
    if (isNull(v)) {
        return QStringLiteral("NULL");
    }
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        return QStringLiteral("int:%1").arg(*i);
    }
    if (const auto* d = std::get_if<double>(&v)) {
        return QStringLiteral("real:%1").arg(*d);
    }
    if (const auto* s = std::get_if<QString>(&v)) {
        return QStringLiteral("text:%1").arg(*s);
    }
    // The blob case is the fallthrough: std::get throws std::bad_variant_access if a further
    // alternative is ever added to DbValue without a branch above.
    return QStringLiteral("blob:") + QString::fromLatin1(std::get<QByteArray>(v).toHex());
}

// "column=value" per cell, in row order.
QStringList describe(const DbRow& row) {
    // Cells are listed in stored order, so comparing two such lists checks the order of the
    // columns as well as their contents.
    QStringList out;
    for (const auto& [column, value] : row.cells()) {
        out << column + u'=' + describe(value);
    }
    return out;
}

// A complete, valid row that the reading tests alter one column at a time, which ties a failure to
// that column. It has prices for MOTO and VOITURE alone; toSettings relies on VELO having none.
DbRow parkingRow() {
    return {
        {QStringLiteral("id"), QStringLiteral("abcdefghij")},
        {QStringLiteral("name"), QStringLiteral("Parking de la Gare")},
        {QStringLiteral("code"), QStringLiteral("PG")},
        {QStringLiteral("prices_json"), QStringLiteral(R"({"MOTO":100,"VOITURE":300})")},
        {QStringLiteral("helmet_price"), std::int64_t{25}},
        {QStringLiteral("allow_empty_plate"), std::int64_t{1}},
        {QStringLiteral("vehicles"), QStringLiteral("MOTO,VOITURE")},
        {QStringLiteral("created_at"), QStringLiteral("2025-03-14T08:05:09.123")},
    };
}

// A vehicle still inside: neither the exit time nor the exit user is set. Several tests rely on
// these numbers, such as the 08:00 entry in stayAt and the plate texts in the plateColumns tests.
ParkingSession sampleSession() {
    ParkingSession s;
    s.id = 7;
    s.parkingId = QStringLiteral("abcdefghij");
    s.enteredBy = QStringLiteral("Awa");
    s.vehicleType = VehicleType::tricycle;
    s.ticketNumber = QStringLiteral("PGA-000042");
    s.enteredAt = at("2025-03-14T08:00:00.000");
    s.helmetCount = 2;
    s.price = 200;
    s.helmetPrice = 50;
    s.licensePlate = QStringLiteral("AB-1234-CD");
    s.plateCaptureMethod = PlateCaptureMethod::ocr;
    s.plateVerified = false;
    s.plateOcrRawText = QStringLiteral("AB1234CD");
    s.platePhotoPath = QStringLiteral("/photos/7.jpg");
    return s;
}

}  // namespace

// The slots are grouped by model. Qt Test matches a table to its test by name, so renaming a slot
// means renaming its _data partner as well, or the test loses its rows.
class TestModels : public QObject {
    Q_OBJECT

private slots:
    // ----- enumerations
    void vehicleTypeTable_data();
    void vehicleTypeTable();
    void vehicleTypeFromDbCodes_data();
    void vehicleTypeFromDbCodes();
    void plateCaptureMethodFromDbCodes_data();
    void plateCaptureMethodFromDbCodes();
    void userRoleFromDbCodes_data();
    void userRoleFromDbCodes();
    void codesRoundTrip();

    // ----- Parking
    void codeFromName_data();
    void codeFromName();
    void newParkingDefaults();
    void fromRowVehicles_data();
    void fromRowVehicles();
    void fromRowPrices_data();
    void fromRowPrices();
    void fromRowPricesUnreadableOrHuge_data();
    void fromRowPricesUnreadableOrHuge();
    void fromRowAllowEmptyPlate_data();
    void fromRowAllowEmptyPlate();
    void fromRowHelmetPrice_data();
    void fromRowHelmetPrice();
    void checkPrices_data();
    void checkPrices();
    void fromRowReadsTextFields();
    void toRowKeysAndText();
    void rowRoundTrip();
    void priceMapSetKeepsPlace();
    void toSettings();
    void copyWithKeepsIdentity();

    // ----- AppUser
    void appUserFromRow_data();
    void appUserFromRow();
    void appUserToRow();

    // ----- ParkingSession
    void hasPlateAndPlateColumns_data();
    void hasPlateAndPlateColumns();
    void plateColumnsOptionalText();
    void amount_data();
    void amount();
    void stayAt();
    void sessionCopyWith();

    // ----- HistoryFilter
    void historyToday();
    void dayEnd_data();
    void dayEnd();
    void stayJustAfterDayEndIsOutside();
    void historyCopyWith();

    // ----- DbRow
    void dbRowSetAndLookup();
    void dbRowText_data();
    void dbRowText();
    void dbRowInteger_data();
    void dbRowInteger();

    // ----- randomId
    void randomIdLength_data();
    void randomIdLength();
    void randomIdAlphabet();
};

// ---------------------------------------------------------------------------------------------

void TestModels::vehicleTypeTable_data() {
    // Plain string literals fit QString columns because Qt Test converts a streamed const char* to
    // QString. Any other type must match its column exactly.
    QTest::addColumn<VehicleType>("type");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("withArticle");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("takesHelmets");
    QTest::addColumn<bool>("needsPlate");
    QTest::newRow("moto") << VehicleType::moto << "MOTO"
                          << "Moto"
                          << "la moto"
                          << "M" << true << true;
    QTest::newRow("voiture") << VehicleType::voiture << "VOITURE"
                             << "Voiture"
                             << "la voiture"
                             << "V" << false << true;
    QTest::newRow("tricycle") << VehicleType::tricycle << "TRICYCLE"
                              << "Tricycle"
                              << "le tricycle"
                              << "T" << true << true;
    // The label carries an accent while the stored code does not, so the two cannot be derived
    // from one another. The ticket suffix is B, not the initial, which would repeat the V of
    // VOITURE.
    QTest::newRow("velo") << VehicleType::velo << "VELO" << QStringLiteral("Vélo")
                          << QStringLiteral("le vélo") << "B" << false << false;
}

void TestModels::vehicleTypeTable() {
    QFETCH(VehicleType, type);
    QFETCH(QString, code);
    QFETCH(QString, label);
    QFETCH(QString, withArticle);
    QFETCH(QString, suffix);
    QFETCH(bool, takesHelmets);
    QFETCH(bool, needsPlate);
    // The qualification is needed: the QFETCH variables code, label and withArticle hide the
    // functions of the same name.
    QCOMPARE(tambelio::code(type), code);
    QCOMPARE(tambelio::label(type), label);
    QCOMPARE(tambelio::withArticle(type), withArticle);
    // fromUtf16 without a length reads up to a terminating zero, so each suffix in the table must
    // be zero-terminated UTF-16.
    QCOMPARE(QString::fromUtf16(info(type).ticketSuffix), suffix);
    QCOMPARE(info(type).takesHelmets, takesHelmets);
    QCOMPARE(info(type).needsPlate, needsPlate);

    // Lists, charts and colours rely on the declaration order.
    const std::vector<VehicleType> expected{VehicleType::moto, VehicleType::voiture,
                                            VehicleType::tricycle, VehicleType::velo};
    // Compares order as well as content. Reordering the enumeration or adding a type to it means
    // updating this list on purpose.
    QVERIFY(allVehicleTypes() == expected);
}

// Data rows for the three fromDb lookups: `absent` stands for a NULL column.
namespace {
// Test tables have no column for a missing text, so a flag next to the text tells NULL from an
// empty string. Wrapping the text explicitly gives both branches of the conditional a common type.
std::optional<QString> optionalText(bool absent, const QString& text) {
    return absent ? std::nullopt : std::optional<QString>(text);
}
}  // namespace

// Matching is exact: case, accents and blanks all count. Whatever does not match, NULL included,
// is read as moto, so the lookup has a result for any stored text.
void TestModels::vehicleTypeFromDbCodes_data() {
    QTest::addColumn<bool>("absent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<VehicleType>("expected");
    QTest::newRow("MOTO") << false << "MOTO" << VehicleType::moto;
    QTest::newRow("VOITURE") << false << "VOITURE" << VehicleType::voiture;
    QTest::newRow("TRICYCLE") << false << "TRICYCLE" << VehicleType::tricycle;
    QTest::newRow("VELO") << false << "VELO" << VehicleType::velo;
    QTest::newRow("lower-case voiture") << false << "voiture" << VehicleType::moto;
    QTest::newRow("lower-case velo") << false << "velo" << VehicleType::moto;
    QTest::newRow("mixed case") << false << "Velo" << VehicleType::moto;
    QTest::newRow("accented") << false << QStringLiteral("VÉLO") << VehicleType::moto;
    QTest::newRow("padded") << false << " VELO" << VehicleType::moto;
    QTest::newRow("unknown") << false << "CAMION" << VehicleType::moto;
    QTest::newRow("empty") << false << "" << VehicleType::moto;
    QTest::newRow("absent") << true << "" << VehicleType::moto;
}

void TestModels::vehicleTypeFromDbCodes() {
    QFETCH(bool, absent);
    QFETCH(QString, text);
    QFETCH(VehicleType, expected);
    QCOMPARE(vehicleTypeFromDb(optionalText(absent, text)), expected);
}

// Unrecognised texts are read as none. The stored word is the French MANUEL, and the English
// spelling must not be taken for it.
void TestModels::plateCaptureMethodFromDbCodes_data() {
    QTest::addColumn<bool>("absent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<PlateCaptureMethod>("expected");
    QTest::newRow("OCR") << false << "OCR" << PlateCaptureMethod::ocr;
    QTest::newRow("MANUEL") << false << "MANUEL" << PlateCaptureMethod::manual;
    QTest::newRow("AUCUN") << false << "AUCUN" << PlateCaptureMethod::none;
    QTest::newRow("lower-case ocr") << false << "ocr" << PlateCaptureMethod::none;
    QTest::newRow("English MANUAL") << false << "MANUAL" << PlateCaptureMethod::none;
    QTest::newRow("empty") << false << "" << PlateCaptureMethod::none;
    QTest::newRow("absent") << true << "" << PlateCaptureMethod::none;
}

void TestModels::plateCaptureMethodFromDbCodes() {
    QFETCH(bool, absent);
    QFETCH(QString, text);
    QFETCH(PlateCaptureMethod, expected);
    QCOMPARE(plateCaptureMethodFromDb(optionalText(absent, text)), expected);
}

// ADMIN has to match to the letter. The near misses expect gardien, so a damaged role column does
// not turn a user into an administrator.
void TestModels::userRoleFromDbCodes_data() {
    QTest::addColumn<bool>("absent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<UserRole>("expected");
    QTest::newRow("ADMIN") << false << "ADMIN" << UserRole::admin;
    QTest::newRow("GARDIEN") << false << "GARDIEN" << UserRole::gardien;
    QTest::newRow("lower-case admin") << false << "admin" << UserRole::gardien;
    QTest::newRow("Admin") << false << "Admin" << UserRole::gardien;
    QTest::newRow("trailing space") << false << "ADMIN " << UserRole::gardien;
    QTest::newRow("empty") << false << "" << UserRole::gardien;
    QTest::newRow("absent") << true << "" << UserRole::gardien;
}

void TestModels::userRoleFromDbCodes() {
    QFETCH(bool, absent);
    QFETCH(QString, text);
    QFETCH(UserRole, expected);
    QCOMPARE(userRoleFromDb(optionalText(absent, text)), expected);
}

// Loops over the library's own tables, so an entry added there is covered without touching this
// test.
void TestModels::codesRoundTrip() {
    for (const auto& entry : kPlateCaptureMethods) {
        QCOMPARE(plateCaptureMethodFromDb(code(entry.value)), entry.value);
    }
    // The round trip alone would still pass if a code changed in both directions at once, yet rows
    // already stored would no longer be recognised. The literal spellings guard against that;
    // those of the vehicle types are pinned in vehicleTypeTable.
    QCOMPARE(code(PlateCaptureMethod::ocr), QStringLiteral("OCR"));
    QCOMPARE(code(PlateCaptureMethod::manual), QStringLiteral("MANUEL"));
    QCOMPARE(code(PlateCaptureMethod::none), QStringLiteral("AUCUN"));

    QCOMPARE(code(UserRole::admin), QStringLiteral("ADMIN"));
    QCOMPARE(code(UserRole::gardien), QStringLiteral("GARDIEN"));
    QCOMPARE(label(UserRole::admin), QStringLiteral("Administrateur"));
    QCOMPARE(label(UserRole::gardien), QStringLiteral("Gardien"));
    for (const auto& entry : kUserRoles) {
        QCOMPARE(userRoleFromDb(code(entry.value)), entry.value);
    }
    for (VehicleType type : allVehicleTypes()) {
        QCOMPARE(vehicleTypeFromDb(code(type)), type);
    }
}

// ---------------------------------------------------------------------------------------------

void TestModels::codeFromName_data() {
    // The rows describe one rule. Runs of plain letters A to Z are words, and the small words le,
    // la, de, du and des are skipped. Two or more words give the initials of the first two, a
    // single word gives its first two letters padded with X, and no word gives PK. The result is
    // in upper case.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::newRow("empty") << ""
                           << "PK";
    QTest::newRow("blanks") << "   "
                            << "PK";
    QTest::newRow("dashes") << "---"
                            << "PK";
    QTest::newRow("digits") << "2024"
                            << "PK";
    QTest::newRow("only skipped words") << "de la"
                                        << "PK";
    QTest::newRow("DES alone") << "des"
                               << "PK";
    // Accented letters separate words instead of losing their accent. Both É and é drop out,
    // leaving the single letter T, which is padded to TX.
    QTest::newRow("accented word") << QStringLiteral("Été") << "TX";
    QTest::newRow("accent cuts the word") << QStringLiteral("Marché") << "MA";
    QTest::newRow("accent inside two words") << QStringLiteral("Gare Routière") << "GR";
    // LA is skipped, and the é cuts the second word into D and FENSE, giving DF.
    QTest::newRow("accent splits") << QStringLiteral("La Défense") << "DF";
    QTest::newRow("skipped words") << "Le Grand Parking du Centre"
                                   << "GP";
    QTest::newRow("de la") << "Parking de la Gare"
                           << "PG";
    QTest::newRow("one word") << "Gare"
                              << "GA";
    QTest::newRow("one letter") << "A"
                                << "AX";
    QTest::newRow("lower-case letter") << "x"
                                       << "XX";
    // The skip list applies to whole words: DESERT starts with DE and DES but is kept.
    QTest::newRow("word starting like DE") << "Desert"
                                           << "DE";
    QTest::newRow("punctuation separates") << "Parking-Gare"
                                           << "PG";
    QTest::newRow("digits separate") << "P2 Nord"
                                     << "PN";
    QTest::newRow("extra spaces") << "  Gare   Centrale  "
                                  << "GC";
    // The apostrophe and the É both separate, so the words are L and TOILE. A lone L is not on the
    // skip list.
    QTest::newRow("apostrophe") << QStringLiteral("l'Étoile") << "LT";
    QTest::newRow("three words") << "Alpha Beta Gamma"
                                 << "AB";
}

void TestModels::codeFromName() {
    QFETCH(QString, name);
    QFETCH(QString, code);
    QCOMPARE(Parking::codeFromName(name), code);
}

// A new parking starts with a price for each vehicle type, in declaration order, and accepts
// entries without a plate. rowRoundTrip and toRowKeysAndText build on these defaults.
void TestModels::newParkingDefaults() {
    const Parking p;
    const PriceEntries prices{{VehicleType::moto, 100},
                              {VehicleType::voiture, 300},
                              {VehicleType::tricycle, 200},
                              {VehicleType::velo, 50}};
    QVERIFY(p.prices.entries() == prices);
    QCOMPARE(p.helmetPrice, Money{0});
    QVERIFY(p.allowEmptyPlate);
    QVERIFY(p.vehicles == allVehicleTypes());
}

// A list that names no vehicle at all, whether NULL, empty or only commas, means every type, so a
// parking never ends up accepting nothing. Otherwise the stored order is kept and empty pieces are
// dropped.
void TestModels::fromRowVehicles_data() {
    QTest::addColumn<DbValue>("vehicles");
    QTest::addColumn<std::vector<VehicleType>>("expected");
    const auto all = allVehicleTypes();
    QTest::newRow("NULL") << DbValue() << all;
    QTest::newRow("empty") << DbValue(QString()) << all;
    QTest::newRow("commas only") << DbValue(QStringLiteral(",,,")) << all;
    QTest::newRow("order kept") << DbValue(QStringLiteral("VELO,MOTO"))
                                << std::vector{VehicleType::velo, VehicleType::moto};
    QTest::newRow("empty pieces dropped")
        << DbValue(QStringLiteral(",TRICYCLE,,VOITURE,"))
        << std::vector{VehicleType::tricycle, VehicleType::voiture};
    // Each piece follows the rule of vehicleTypeFromDb, so an unknown code becomes moto instead of
    // being left out.
    QTest::newRow("unknown piece is moto") << DbValue(QStringLiteral("VELO,camion"))
                                           << std::vector{VehicleType::velo, VehicleType::moto};
    QTest::newRow("single") << DbValue(QStringLiteral("VOITURE"))
                            << std::vector{VehicleType::voiture};
}

void TestModels::fromRowVehicles() {
    QFETCH(DbValue, vehicles);
    QFETCH(std::vector<VehicleType>, expected);
    DbRow row = parkingRow();
    row.set(QStringLiteral("vehicles"), vehicles);
    const Parking p = Parking::fromRow(row);
    // Comparing the sizes first keeps the indexing below in range, since a failed QCOMPARE leaves
    // the slot. Comparing element by element then names the types that differ.
    QCOMPARE(p.vehicles.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(p.vehicles[i], expected[i]);
    }
}

void TestModels::fromRowPrices_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<PriceEntries>("expected");
    // Entries must come back in the order of the text. QJsonObject sorts its keys, so reading
    // through it would fail this row.
    QTest::newRow("order kept") << R"({"VELO":50,"TRICYCLE":200,"MOTO":100})"
                                << PriceEntries{{VehicleType::velo, 50},
                                                {VehicleType::tricycle, 200},
                                                {VehicleType::moto, 100}};
    // The unknown key is read as moto and is placed where it stood, after VELO.
    QTest::newRow("unknown key counts as moto")
        << R"({"VELO":50,"CAMION":999})"
        << PriceEntries{{VehicleType::velo, 50}, {VehicleType::moto, 999}};
    // The lower-case key is not a known code and so counts as moto too. It overwrites the earlier
    // 100 with 7 but keeps the first position, so VOITURE stays second.
    QTest::newRow("later entry replaces in place")
        << R"({"MOTO":100,"VOITURE":300,"moto":7})"
        << PriceEntries{{VehicleType::moto, 7}, {VehicleType::voiture, 300}};
    // A negative price is out of range and left out.
    QTest::newRow("fractions truncated")
        << R"({"MOTO":150.9,"VOITURE":-12.7,"VELO":1e3})"
        << PriceEntries{{VehicleType::moto, 150}, {VehicleType::velo, 1000}};
    // An empty object is a valid price list without entries; the defaults of a new parking are not
    // put back.
    QTest::newRow("empty object") << "{}" << PriceEntries{};
    QTest::newRow("spaces") << R"( { "TRICYCLE" : 200 , "VELO" : 0 } )"
                            << PriceEntries{{VehicleType::tricycle, 200}, {VehicleType::velo, 0}};
}

void TestModels::fromRowPrices() {
    QFETCH(QString, json);
    QFETCH(PriceEntries, expected);
    DbRow row = parkingRow();
    // set replaces the cell of an existing column, so the rest of the sample row stays intact.
    row.set(QStringLiteral("prices_json"), json);
    const Parking p = Parking::fromRow(row);
    QCOMPARE(p.prices.entries().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(p.prices.entries()[i].first, expected[i].first);
        QCOMPARE(p.prices.entries()[i].second, expected[i].second);
    }
    // A type without an entry costs nothing, whatever the others cost.
    const ParkingSettings settings = p.toSettings();
    // Runs over all types, not just the expected ones. For a table with VELO at 50 and MOTO at
    // 999, this also requires 0 for VOITURE and TRICYCLE.
    for (VehicleType type : allVehicleTypes()) {
        const auto it = std::find_if(expected.begin(), expected.end(),
                                     [type](const auto& e) { return e.first == type; });
        QCOMPARE(settings.priceOf(type), it == expected.end() ? Money{0} : it->second);
    }
}

// Two kinds of damage with different warnings: text that cannot be read as a price list gives no
// entries at all, while a readable list loses just the entries outside the range 0 to kMaxPrice.
void TestModels::fromRowPricesUnreadableOrHuge_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<PriceEntries>("expected");
    QTest::addColumn<QString>("warning");  // empty: none
    const QString unreadable = QStringLiteral("tarifs illisibles");
    const QString outOfRange = QStringLiteral("tarifs hors limites");
    QTest::newRow("unquoted key, cut short") << "{MOTO:100" << PriceEntries{} << unreadable;
    QTest::newRow("plain text") << "abc" << PriceEntries{} << unreadable;
    QTest::newRow("empty text") << "" << PriceEntries{} << unreadable;
    // These numbers do not fit a signed 64-bit integer; the last is 2^64 - 1. Converting such a
    // double straight to an integer is undefined in C++, so the range has to be checked before the
    // conversion.
    QTest::newRow("beyond the 64-bit range")
        << R"({"MOTO":1e30,"VOITURE":-1e30,"VELO":18446744073709551615})" << PriceEntries{}
        << outOfRange;
    // Both numbers do fit 64 bits, so it is the price range that refuses them: one lies above the
    // ceiling, the other below zero.
    QTest::newRow("at the 64-bit limits")
        << R"({"MOTO":9223372036854775807,"VELO":-9223372036854775808})" << PriceEntries{}
        << outOfRange;
    // Both ends of the range are inclusive: 10000000 and 0 stay, 10000001 and -1 go. Two entries
    // are refused here, yet the test expects a single warning for the row.
    QTest::newRow("around the ceiling")
        << R"({"MOTO":10000001,"VOITURE":10000000,"TRICYCLE":-1,"VELO":0})"
        << PriceEntries{{VehicleType::voiture, kMaxPrice}, {VehicleType::velo, 0}} << outOfRange;
}

// A damaged row loads without the prices it cannot use and says so once on the console; it
// never throws.
void TestModels::fromRowPricesUnreadableOrHuge() {
    QFETCH(QString, json);
    QFETCH(PriceEntries, expected);
    QFETCH(QString, warning);
    const bool warns = !warning.isEmpty();
    DbRow row = parkingRow();
    row.set(QStringLiteral("prices_json"), json);
    // Has to be created before fromRow runs, because that call is what emits the warning to be
    // captured.
    testing::MessageLog log;
    const Parking p = Parking::fromRow(row);
    QCOMPARE(p.prices.entries(), expected);
    // The name and helmet price show that a bad price column does not stop the other columns from
    // loading.
    QCOMPARE(p.name, QStringLiteral("Parking de la Gare"));
    QCOMPARE(p.helmetPrice, Money{25});
    // Applies to rows that end up with no price: each type then costs 0 and not its default. The
    // row around the ceiling keeps two entries and skips this.
    if (expected.empty()) {
        for (VehicleType type : allVehicleTypes()) {
            QCOMPARE(p.toSettings().priceOf(type), Money{0});
        }
    }
    const QStringList messages = log.messages();
    // The count is checked before front() is used below, which is undefined on an empty list. A
    // row without an expected warning must leave the log empty.
    QCOMPARE(messages.size(), warns ? 1 : 0);
    if (warns) {
        // The warning names the parking, so whoever reads the console knows which record is
        // damaged.
        QVERIFY2(messages.front().contains(QStringLiteral("Parking de la Gare")),
                 qPrintable(messages.front()));
        QVERIFY2(messages.front().contains(warning), qPrintable(messages.front()));
    }
}

// Any integer other than 0 means true, and so does NULL, which agrees with the default of a new
// parking.
void TestModels::fromRowAllowEmptyPlate_data() {
    QTest::addColumn<DbValue>("stored");
    QTest::addColumn<bool>("expected");
    QTest::newRow("NULL") << DbValue() << true;
    QTest::newRow("0") << DbValue(std::int64_t{0}) << false;
    QTest::newRow("1") << DbValue(std::int64_t{1}) << true;
    QTest::newRow("2") << DbValue(std::int64_t{2}) << true;
    QTest::newRow("-1") << DbValue(std::int64_t{-1}) << true;
}

void TestModels::fromRowAllowEmptyPlate() {
    QFETCH(DbValue, stored);
    QFETCH(bool, expected);
    DbRow row = parkingRow();
    row.set(QStringLiteral("allow_empty_plate"), stored);
    QCOMPARE(Parking::fromRow(row).allowEmptyPlate, expected);
}

// The ceiling is written out as 10'000'000 on the input side and as kMaxPrice on the expected
// side, so changing the constant makes this table fail. A value outside the range becomes 0; it is
// not lowered to the ceiling.
void TestModels::fromRowHelmetPrice_data() {
    QTest::addColumn<DbValue>("stored");
    QTest::addColumn<Money>("expected");
    QTest::newRow("NULL") << DbValue() << Money{0};
    QTest::newRow("0") << DbValue(std::int64_t{0}) << Money{0};
    QTest::newRow("75") << DbValue(std::int64_t{75}) << Money{75};
    QTest::newRow("at the ceiling") << DbValue(std::int64_t{10'000'000}) << kMaxPrice;
    // Out of range: refused, as if none were stored.
    QTest::newRow("one franc above the ceiling") << DbValue(std::int64_t{10'000'001}) << Money{0};
    QTest::newRow("large") << DbValue(std::int64_t{5'000'000'000}) << Money{0};
    QTest::newRow("64-bit limit") << DbValue(std::numeric_limits<std::int64_t>::max()) << Money{0};
    QTest::newRow("negative") << DbValue(std::int64_t{-1}) << Money{0};
}

void TestModels::fromRowHelmetPrice() {
    QFETCH(DbValue, stored);
    QFETCH(Money, expected);
    DbRow row = parkingRow();
    row.set(QStringLiteral("helmet_price"), stored);
    QCOMPARE(Parking::fromRow(row).helmetPrice, expected);
}

// Unlike fromRow, which drops a bad price, checkPrices refuses it with a message meant for the
// user. An empty message column means the prices must be accepted.
void TestModels::checkPrices_data() {
    QTest::addColumn<PriceEntries>("prices");
    QTest::addColumn<Money>("helmetPrice");
    QTest::addColumn<QString>("message");  // empty: accepted
    const Money max = std::numeric_limits<Money>::max();
    QTest::newRow("defaults") << PriceEntries{{VehicleType::moto, 100}} << Money{0} << QString();
    // The ceiling itself is allowed, for vehicles and helmets alike.
    QTest::newRow("every price at the ceiling")
        << PriceEntries{{VehicleType::moto, kMaxPrice}, {VehicleType::velo, kMaxPrice}} << kMaxPrice
        << QString();
    // The valid moto price comes first, so the check has to go on past it, and the message must
    // name the vehicle at fault. The escapes spell out a no-break space before the colon and
    // narrow no-break spaces between digit groups, which could not be told from ordinary blanks in
    // the source.
    QTest::newRow("one franc above")
        << PriceEntries{{VehicleType::moto, 100}, {VehicleType::voiture, kMaxPrice + 1}} << Money{0}
        << QStringLiteral("Prix trop élevé pour la voiture\u00A0: 10\u202F000\u202F000 F au plus.");
    // The largest 64-bit value: a check that did arithmetic on the price before comparing could
    // overflow here and let it through.
    QTest::newRow("64-bit limit")
        << PriceEntries{{VehicleType::tricycle, max}} << Money{0}
        << QStringLiteral(
               "Prix trop élevé pour le tricycle\u00A0: 10\u202F000\u202F000 F au plus.");
    QTest::newRow("negative") << PriceEntries{{VehicleType::velo, -1}} << Money{0}
                              << QStringLiteral("Prix négatif pour le vélo.");
    // In a streamed expression + binds tighter than <<, so this is one value, a franc above the
    // ceiling.
    QTest::newRow("helmet above")
        << PriceEntries{{VehicleType::moto, 100}} << kMaxPrice + 1
        << QStringLiteral(
               "Prix par casque trop élevé\u00A0: 10\u202F000\u202F000 F au "
               "plus.");
    QTest::newRow("helmet negative") << PriceEntries{{VehicleType::moto, 100}} << Money{-50}
                                     << QStringLiteral("Prix par casque négatif.");
}

void TestModels::checkPrices() {
    QFETCH(PriceEntries, prices);
    QFETCH(Money, helmetPrice);
    QFETCH(QString, message);
    Parking p;
    // Starts from an empty map. Otherwise the default prices of a new parking would remain beside
    // those of the row.
    p.prices = PriceMap();
    for (const auto& [type, price] : prices) {
        p.prices.set(type, price);
    }
    p.helmetPrice = helmetPrice;
    try {
        p.checkPrices();
        // Reached when nothing was thrown, which is right only for a row without a message. In the
        // other direction, an unexpected UserError fails the comparison in the handler, because
        // its text does not match the empty one.
        QVERIFY2(message.isEmpty(), qPrintable(message));
    } catch (const UserError& e) {
        QCOMPARE(e.message(), message);
    }
}

void TestModels::fromRowReadsTextFields() {
    const Parking p = Parking::fromRow(parkingRow());
    QCOMPARE(p.id, QStringLiteral("abcdefghij"));
    QCOMPARE(p.name, QStringLiteral("Parking de la Gare"));
    QCOMPARE(p.code, QStringLiteral("PG"));
    QCOMPARE(p.helmetPrice, Money{25});
    // The stored text has no microseconds, and fromParts takes zero for the part left out.
    QCOMPARE(p.createdAt, LocalDateTime::fromParts(2025, 3, 14, 8, 5, 9, 123));
    // The code is stored, never derived again from the name.
    DbRow renamed = parkingRow();
    renamed.set(QStringLiteral("name"), QStringLiteral("Marché Central"));
    // Deriving the code from the new name would give MC, so PG shows that the stored column is
    // what was read.
    QCOMPARE(Parking::fromRow(renamed).code, QStringLiteral("PG"));
}

// Fixes the row layout: column names, their order, the storage type of each cell and the exact
// text of lists and times. Prices and vehicles are left at the defaults of a new parking for the
// first comparison.
void TestModels::toRowKeysAndText() {
    Parking p;
    p.id = QStringLiteral("k2m3n4p5q6");
    p.name = QStringLiteral("Gare Routière");
    p.code = QStringLiteral("GR");
    p.helmetPrice = 25;
    p.allowEmptyPlate = false;
    p.createdAt = LocalDateTime::fromParts(2025, 3, 14, 8, 5, 9, 123, 456);
    const QStringList expected{
        QStringLiteral("id=text:k2m3n4p5q6"),
        QStringLiteral("name=text:Gare Routière"),
        QStringLiteral("code=text:GR"),
        QStringLiteral(R"(prices_json=text:{"MOTO":100,"VOITURE":300,"TRICYCLE":200,"VELO":50})"),
        QStringLiteral("helmet_price=int:25"),
        QStringLiteral("allow_empty_plate=int:0"),
        QStringLiteral("vehicles=text:MOTO,VOITURE,TRICYCLE,VELO"),
        QStringLiteral("created_at=text:2025-03-14T08:05:09.123456"),
    };
    QCOMPARE(describe(p.toRow()), expected);

    p.allowEmptyPlate = true;
    p.vehicles = {VehicleType::velo, VehicleType::voiture};
    // A price of 0 is a real entry and must be written, and the JSON follows the order of the map,
    // not that of the enumeration.
    p.prices = PriceMap{{VehicleType::velo, 50}, {VehicleType::moto, 0}};
    const DbRow row = p.toRow();
    QCOMPARE(describe(row.value(QStringLiteral("allow_empty_plate"))), QStringLiteral("int:1"));
    QCOMPARE(row.text(QStringLiteral("vehicles")), QStringLiteral("VELO,VOITURE"));
    QCOMPARE(row.text(QStringLiteral("prices_json")), QStringLiteral(R"({"VELO":50,"MOTO":0})"));

    p.prices = PriceMap{};
    // An empty map is written as an empty object, which fromRowPrices reads back as no prices.
    QCOMPARE(p.toRow().text(QStringLiteral("prices_json")), QStringLiteral("{}"));
}

// The fields are given values that differ from a new parking where the defaults are known, so a
// field that is lost on the way in or out breaks the equality. The time ends in .999001, which
// needs all six fraction digits to survive.
void TestModels::rowRoundTrip() {
    Parking p;
    p.id = QStringLiteral("zz99aa22bb");
    p.name = QStringLiteral("Marché");
    p.code = QStringLiteral("MA");
    p.prices = PriceMap{{VehicleType::tricycle, 250}, {VehicleType::velo, 25}};
    p.helmetPrice = 100;
    p.allowEmptyPlate = false;
    p.vehicles = {VehicleType::tricycle, VehicleType::velo};
    p.createdAt = LocalDateTime::fromParts(2024, 2, 29, 23, 59, 59, 999, 1);
    QVERIFY(Parking::fromRow(p.toRow()) == p);

    // A parking that was never filled in has to survive the trip as well, with its defaults
    // unchanged.
    const Parking fresh;
    QVERIFY(Parking::fromRow(fresh.toRow()) == fresh);
}

void TestModels::priceMapSetKeepsPlace() {
    PriceMap prices{{VehicleType::voiture, 300}, {VehicleType::moto, 100}};
    // Setting an existing type changes its price where it stands; setting a new type appends it.
    // The order matters because it is written to the JSON and is part of equality.
    prices.set(VehicleType::voiture, 350);
    prices.set(VehicleType::velo, 50);
    const PriceEntries expected{
        {VehicleType::voiture, 350}, {VehicleType::moto, 100}, {VehicleType::velo, 50}};
    QVERIFY(prices.entries() == expected);
    // get tells a missing price from a price of 0, while ParkingSettings::priceOf turns a missing
    // one into 0.
    QCOMPARE(prices.get(VehicleType::tricycle), std::nullopt);
    QVERIFY(!prices.contains(VehicleType::tricycle));
    QCOMPARE(prices.toJson(), QStringLiteral(R"({"VOITURE":350,"MOTO":100,"VELO":50})"));
    QVERIFY(PriceMap::fromJson(prices.toJson()) == prices);
}

void TestModels::toSettings() {
    Parking p = Parking::fromRow(parkingRow());
    const ParkingSettings s = p.toSettings();
    // Title and currency do not come from the row, which has no such columns; they are the same
    // for this parking whatever was stored.
    QCOMPARE(s.title, QStringLiteral("TAMBELIO"));
    QCOMPARE(s.currency, QStringLiteral("FCFA"));
    QCOMPARE(s.parkingName, p.name);
    QVERIFY(s.prices == p.prices);
    QCOMPARE(s.helmetPrice, Money{25});
    QVERIFY(s.allowEmptyPlate);
    QCOMPARE(s.priceOf(VehicleType::voiture), Money{300});
    QCOMPARE(s.priceOf(VehicleType::velo), Money{0});

    // Settings are produced afresh by each call, so the change shows in a new result.
    p.allowEmptyPlate = false;
    QVERIFY(!p.toSettings().allowEmptyPlate);
}

// Replaces the five editable fields and carries over id, code and creation time. The code stays PG
// although the new name would give MC.
void TestModels::copyWithKeepsIdentity() {
    const Parking p = Parking::fromRow(parkingRow());
    const PriceMap prices{{VehicleType::velo, 75}};
    const Parking c =
        p.copyWith(QStringLiteral("Marché Central"), prices, 10, false, {VehicleType::velo});
    QCOMPARE(c.id, p.id);
    QCOMPARE(c.code, QStringLiteral("PG"));
    QCOMPARE(c.createdAt, p.createdAt);
    QCOMPARE(c.name, QStringLiteral("Marché Central"));
    QVERIFY(c.prices == prices);
    QCOMPARE(c.helmetPrice, Money{10});
    QVERIFY(!c.allowEmptyPlate);
    QVERIFY(c.vehicles == std::vector{VehicleType::velo});
    // The original is a value and stays as it was.
    QCOMPARE(p.name, QStringLiteral("Parking de la Gare"));
}

// ---------------------------------------------------------------------------------------------

void TestModels::appUserFromRow_data() {
    // Role and active vary together, as both fall back on NULL: the role to gardien, the flag to
    // active. Any integer other than 0 counts as active.
    QTest::addColumn<DbValue>("role");
    QTest::addColumn<DbValue>("active");
    QTest::addColumn<UserRole>("expectedRole");
    QTest::addColumn<bool>("expectedActive");
    QTest::newRow("admin active") << DbValue(QStringLiteral("ADMIN")) << DbValue(std::int64_t{1})
                                  << UserRole::admin << true;
    QTest::newRow("gardien removed") << DbValue(QStringLiteral("GARDIEN"))
                                     << DbValue(std::int64_t{0}) << UserRole::gardien << false;
    QTest::newRow("lower-case admin") << DbValue(QStringLiteral("admin"))
                                      << DbValue(std::int64_t{1}) << UserRole::gardien << true;
    QTest::newRow("NULL role and active") << DbValue() << DbValue() << UserRole::gardien << true;
    QTest::newRow("active 5") << DbValue(QStringLiteral("ADMIN")) << DbValue(std::int64_t{5})
                              << UserRole::admin << true;
}

void TestModels::appUserFromRow() {
    QFETCH(DbValue, role);
    QFETCH(DbValue, active);
    QFETCH(UserRole, expectedRole);
    QFETCH(bool, expectedActive);
    const DbRow row{
        {QStringLiteral("id"), QStringLiteral("u2345abcde")},
        {QStringLiteral("name"), QStringLiteral("Awa")},
        {QStringLiteral("role"), role},
        {QStringLiteral("pin_hash"), QStringLiteral("0a1b2c")},
        {QStringLiteral("salt"), QStringLiteral("saltsaltsalt")},
        {QStringLiteral("active"), active},
    };
    const AppUser u = AppUser::fromRow(row);
    QCOMPARE(u.id, QStringLiteral("u2345abcde"));
    QCOMPARE(u.name, QStringLiteral("Awa"));
    QCOMPARE(u.role, expectedRole);
    // isAdmin has to follow the role that was read, so the lower-case text must give false here.
    QCOMPARE(u.isAdmin(), expectedRole == UserRole::admin);
    QCOMPARE(u.pinHash, QStringLiteral("0a1b2c"));
    QCOMPARE(u.salt, QStringLiteral("saltsaltsalt"));
    QCOMPARE(u.active, expectedActive);
}

void TestModels::appUserToRow() {
    AppUser u;
    u.id = QStringLiteral("u2345abcde");
    u.name = QStringLiteral("Moussa");
    u.role = UserRole::admin;
    u.pinHash = QStringLiteral("deadbeef");
    u.salt = QStringLiteral("abcdefghijkm");
    u.active = false;
    const QStringList expected{
        QStringLiteral("id=text:u2345abcde"),     QStringLiteral("name=text:Moussa"),
        QStringLiteral("role=text:ADMIN"),        QStringLiteral("pin_hash=text:deadbeef"),
        QStringLiteral("salt=text:abcdefghijkm"), QStringLiteral("active=int:0"),
    };
    // Pins names, order and types of the user columns; the flag is stored as an integer and the
    // role as its code text.
    QCOMPARE(describe(u.toRow()), expected);
    QVERIFY(AppUser::fromRow(u.toRow()) == u);

    // Repeats the trip with the other role and flag, so a conversion that returns a fixed value
    // for either one cannot pass.
    u.role = UserRole::gardien;
    u.active = true;
    QCOMPARE(describe(u.toRow().value(QStringLiteral("role"))), QStringLiteral("text:GARDIEN"));
    QCOMPARE(describe(u.toRow().value(QStringLiteral("active"))), QStringLiteral("int:1"));
    QVERIFY(AppUser::fromRow(u.toRow()) == u);
}

// ---------------------------------------------------------------------------------------------

void TestModels::hasPlateAndPlateColumns_data() {
    QTest::addColumn<QString>("plate");
    QTest::addColumn<bool>("hasPlate");
    // The expected cell in the form describe gives it, so NULL and a text cell can share one
    // column of the table.
    QTest::addColumn<QString>("stored");
    QTest::newRow("plate") << "AB-1234-CD" << true << "text:AB-1234-CD";
    QTest::newRow("empty") << "" << false << "NULL";
    QTest::newRow("spaces only") << "    " << false << "NULL";
    // Blank means any white space, not just spaces. Such a plate counts as missing and is stored
    // as NULL.
    QTest::newRow("tab and newline") << "\t\n" << false << "NULL";
    QTest::newRow("one character") << "7" << true << "text:7";
}

void TestModels::hasPlateAndPlateColumns() {
    QFETCH(QString, plate);
    QFETCH(bool, hasPlate);
    QFETCH(QString, stored);
    ParkingSession s = sampleSession();
    s.licensePlate = plate;
    // Manual and verified both differ from the sample session. With a blank plate they are still
    // written as they stand: losing the plate text does not reset the other columns.
    s.plateCaptureMethod = PlateCaptureMethod::manual;
    s.plateVerified = true;
    QCOMPARE(s.hasPlate(), hasPlate);
    const QStringList expected{
        QStringLiteral("license_plate=") + stored,
        QStringLiteral("plate_capture_method=text:MANUEL"),
        QStringLiteral("plate_ocr_raw_text=text:AB1234CD"),
        QStringLiteral("plate_photo_path=text:/photos/7.jpg"),
        QStringLiteral("plate_verified=int:1"),
    };
    QCOMPARE(describe(s.plateColumns()), expected);
}

void TestModels::plateColumnsOptionalText() {
    ParkingSession s = sampleSession();
    s.licensePlate.clear();
    s.plateCaptureMethod = PlateCaptureMethod::none;
    // An optional without a value must become NULL, in contrast to the empty text set further
    // down.
    s.plateOcrRawText.reset();
    s.platePhotoPath.reset();
    s.plateVerified = false;
    const QStringList expected{
        QStringLiteral("license_plate=NULL"),
        QStringLiteral("plate_capture_method=text:AUCUN"),
        QStringLiteral("plate_ocr_raw_text=NULL"),
        QStringLiteral("plate_photo_path=NULL"),
        QStringLiteral("plate_verified=int:0"),
    };
    QCOMPARE(describe(s.plateColumns()), expected);

    // An empty text is still a value, not NULL.
    s.plateOcrRawText = QString();
    // Here an empty text is kept, whereas an empty license plate is stored as NULL. The two
    // columns follow different rules.
    QCOMPARE(describe(s.plateColumns().value(QStringLiteral("plate_ocr_raw_text"))),
             QStringLiteral("text:"));
}

void TestModels::amount_data() {
    QTest::addColumn<Money>("price");
    QTest::addColumn<int>("helmets");
    QTest::addColumn<Money>("helmetPrice");
    QTest::addColumn<Money>("expected");
    const Money max = std::numeric_limits<Money>::max();
    const Money min = std::numeric_limits<Money>::min();
    // The amount is the price plus the helmet count times the helmet price: 200 + 2 × 50 = 300.
    QTest::newRow("sample") << Money{200} << 2 << Money{50} << Money{300};
    QTest::newRow("no helmet") << Money{200} << 0 << Money{50} << Money{200};
    // 3 × 1,000,000,000,000 is far beyond 32 bits, so the multiplication itself must be done in
    // 64.
    QTest::newRow("large helmet price")
        << Money{0} << 3 << Money{1'000'000'000'000} << Money{3'000'000'000'000};
    // Ties three constants together: kMaxAmount has to equal kMaxPrice plus kMaxHelmets times
    // kMaxPrice. Changing one without the others fails here.
    QTest::newRow("every price at the ceiling")
        << kMaxPrice << kMaxHelmets << kMaxPrice << kMaxAmount;
    // Beyond the 64-bit range the amount stops at the limit instead of wrapping negative.
    QTest::newRow("price near the limit plus helmets") << max - 10 << 2 << Money{100} << max;
    // The product overflows by itself, before the price is added, so a check on the sum alone
    // would miss it.
    QTest::newRow("helmets beyond the limit") << Money{0} << 3 << max / 2 << max;
    // The exact result, min + 10 - 200, lies below the range and stops at the lower limit instead
    // of wrapping positive.
    QTest::newRow("near the low limit") << min + 10 << 2 << Money{-100} << min;
    // Both operands are at a limit but the exact sum is -1 and fits, so nothing may be clamped
    // here.
    QTest::newRow("opposite limits") << max << 1 << min << Money{-1};
}

void TestModels::amount() {
    QFETCH(Money, price);
    QFETCH(int, helmets);
    QFETCH(Money, helmetPrice);
    QFETCH(Money, expected);
    ParkingSession s = sampleSession();
    s.price = price;
    s.helmetCount = helmets;
    s.helmetPrice = helmetPrice;
    QCOMPARE(s.amount(), expected);
    // The free function and the member must give the same figure, so either can be used for a
    // stay.
    QCOMPARE(stayAmount(price, helmets, helmetPrice), expected);
}

void TestModels::stayAt() {
    ParkingSession s = sampleSession();  // entered at 08:00
    QVERIFY(s.isInside());
    // While the vehicle is inside, the stay runs from entry to the time passed in: 08:00 to 09:30
    // is 90 minutes.
    QCOMPARE(s.stayAt(at("2025-03-14T09:30:00.000")).count(), Duration(90min).count());
    QCOMPARE(s.stayAt(at("2025-03-15T08:00:00.000001")).count(), Duration(24h + 1us).count());

    s.exitedAt = at("2025-03-14T10:15:30.500");
    QVERIFY(!s.isInside());
    // From 08:00:00 to 10:15:30.500. Duration must hold milliseconds or finer for this conversion
    // to compile without a cast.
    const Duration expected = 2h + 15min + 30s + 500ms;
    // Once an exit is recorded the argument no longer matters, whether it lies before the exit or
    // years after it.
    QCOMPARE(s.stayAt(at("2025-03-14T09:00:00.000")).count(), expected.count());
    QCOMPARE(s.stayAt(at("2030-01-01T00:00:00.000")).count(), expected.count());
}

void TestModels::sessionCopyWith() {
    const ParkingSession s = sampleSession();
    QVERIFY(s.copyWith() == s);

    const ParkingSession withId = s.copyWith(99);
    // The expected session is the original with one field changed. Comparing whole objects
    // therefore also shows that copyWith left the others alone.
    ParkingSession expected = s;
    expected.id = 99;
    QVERIFY(withId == expected);

    const LocalDateTime exit = at("2025-03-14T18:00:00.000250");
    // The arguments are positional, and std::nullopt passes over the id without changing it.
    const ParkingSession closed = s.copyWith(std::nullopt, exit, QStringLiteral("Moussa"));
    expected = s;
    expected.exitedAt = exit;
    expected.exitedBy = QStringLiteral("Moussa");
    QVERIFY(closed == expected);

    // Arguments not given keep the current value: they cannot clear a field.
    const ParkingSession again = closed.copyWith(5);
    // The exit fields come from the closed session, not from the argument list, so a later copy
    // that sets the id alone does not reopen the stay.
    QCOMPARE(again.exitedAt, std::optional(exit));
    QCOMPARE(again.exitedBy, std::optional(QStringLiteral("Moussa")));
    QCOMPARE(again.id, std::optional<std::int64_t>(5));
    QCOMPARE(again.ticketNumber, s.ticketNumber);
}

// ---------------------------------------------------------------------------------------------

void TestModels::historyToday() {
    // The range runs from midnight to 23:59:59.999 of the day that contains the given time, and
    // the other criteria start out unrestricted.
    const HistoryFilter f = HistoryFilter::today(at("2025-03-14T15:42:07.123456"));
    QCOMPARE(f.from, at("2025-03-14T00:00:00.000"));
    QCOMPARE(f.to, at("2025-03-14T23:59:59.999"));
    QCOMPARE(f.vehicleType, std::nullopt);
    QCOMPARE(f.status, StatusFilter::all);
    QVERIFY(f.query.isEmpty());

    // Midnight belongs to the day it begins, so both bounds stay on 29 February.
    const HistoryFilter midnight = HistoryFilter::today(at("2024-02-29T00:00:00.000"));
    QCOMPARE(midnight.from, at("2024-02-29T00:00:00.000"));
    QCOMPARE(midnight.to, at("2024-02-29T23:59:59.999"));
}

void TestModels::dayEnd_data() {
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("end");
    QTest::newRow("midnight") << "2025-03-14T00:00:00.000"
                              << "2025-03-14T23:59:59.999";
    QTest::newRow("afternoon") << "2025-03-14T15:42:07.123456"
                               << "2025-03-14T23:59:59.999";
    // The end of the day depends on the date alone, so it can be earlier than the time passed in,
    // here by 999 microseconds.
    QTest::newRow("last microsecond") << "2025-03-14T23:59:59.999999"
                                      << "2025-03-14T23:59:59.999";
    QTest::newRow("leap day") << "2024-02-29T06:00:00.000"
                              << "2024-02-29T23:59:59.999";
    QTest::newRow("new year's eve") << "2025-12-31T12:00:00.000"
                                    << "2025-12-31T23:59:59.999";
}

void TestModels::dayEnd() {
    QFETCH(QString, day);
    QFETCH(QString, end);
    const LocalDateTime e = HistoryFilter::dayEnd(LocalDateTime::parseOrThrow(day));
    QCOMPARE(e.toIsoString(), end);
    // With no microseconds the bound is written with three fraction digits, the form the range
    // comparison on stored texts expects.
    QCOMPARE(e.microsecond(), 0);
}

// The upper bound sits on the last whole millisecond of the day. A stay at .999400 is 400
// microseconds past it and falls outside the day's range, in time order and in text order.
void TestModels::stayJustAfterDayEndIsOutside() {
    const LocalDateTime end = HistoryFilter::dayEnd(at("2025-03-14T10:00:00.000"));
    const LocalDateTime late = at("2025-03-14T23:59:59.999400");
    QCOMPARE(late.toIsoString(), QStringLiteral("2025-03-14T23:59:59.999400"));
    // Range queries compare the stored texts; both orders must agree.
    QVERIFY(late.toIsoString() > end.toIsoString());
    // In text order .999400 sorts after .999 because the shorter text is a prefix of the longer
    // one.
    QVERIFY(late > end);
    const HistoryFilter f = HistoryFilter::today(late);
    QVERIFY(!(f.from <= late && late <= f.to));
}

void TestModels::historyCopyWith() {
    const HistoryFilter base = HistoryFilter::today(at("2025-03-14T10:00:00.000"));
    QVERIFY(base.copyWith() == base);

    // Gives four criteria and leaves out the upper bound, which has to come from the base filter.
    const HistoryFilter narrowed =
        base.copyWith(at("2025-03-01T00:00:00.000"), std::nullopt, VehicleType::voiture,
                      StatusFilter::inside, QStringLiteral("AB"));
    QCOMPARE(narrowed.from, at("2025-03-01T00:00:00.000"));
    QCOMPARE(narrowed.to, base.to);
    QCOMPARE(narrowed.vehicleType, std::optional(VehicleType::voiture));
    QCOMPARE(narrowed.status, StatusFilter::inside);
    QCOMPARE(narrowed.query, QStringLiteral("AB"));

    // Not given: kept.
    const HistoryFilter kept = narrowed.copyWith(std::nullopt, at("2025-03-20T23:59:59.999"));
    QCOMPARE(kept.vehicleType, std::optional(VehicleType::voiture));
    QCOMPARE(kept.status, StatusFilter::inside);
    QCOMPARE(kept.query, QStringLiteral("AB"));
    QCOMPARE(kept.to, at("2025-03-20T23:59:59.999"));

    // clearVehicle wins over a type given in the same call.
    const HistoryFilter cleared = narrowed.copyWith(
        std::nullopt, std::nullopt, VehicleType::voiture, std::nullopt, std::nullopt, true);
    // Since std::nullopt means keep, a vehicle type cannot be removed by passing it; the last
    // argument exists for that and overrides the type given beside it.
    QCOMPARE(cleared.vehicleType, std::nullopt);
    QCOMPARE(cleared.status, StatusFilter::inside);
    QCOMPARE(cleared.query, QStringLiteral("AB"));

    // An empty query is a value and replaces the current one.
    QVERIFY(narrowed.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, QString())
                .query.isEmpty());
}

// ---------------------------------------------------------------------------------------------

void TestModels::dbRowSetAndLookup() {
    DbRow row{{QStringLiteral("a"), std::int64_t{1}}, {QStringLiteral("b"), QStringLiteral("x")}};
    // Replaces the value in its place, along with its type: the integer 1 becomes the real 2.5,
    // and the column stays first.
    row.set(QStringLiteral("a"), 2.5);
    row.set(QStringLiteral("c"), DbValue());
    // The extra parentheses keep the commas of the braced list from being read as macro arguments.
    QCOMPARE(row.columns(), (QStringList{"a", "b", "c"}));
    QCOMPARE(describe(row.value(QStringLiteral("a"))), QStringLiteral("real:2.5"));
    // A column that holds NULL exists, and names are case-sensitive. As value returns NULL for a
    // missing column too, has is the way to tell the two apart.
    QVERIFY(row.has(QStringLiteral("c")));
    QVERIFY(!row.has(QStringLiteral("A")));
    QVERIFY(isNull(row.value(QStringLiteral("missing"))));
    QCOMPARE(row.text(QStringLiteral("missing")), std::nullopt);
    QCOMPARE(row.integer(QStringLiteral("missing")), std::nullopt);
}

// NULL gives no text, while an empty text gives an empty one. Numbers are written out in decimal.
void TestModels::dbRowText_data() {
    QTest::addColumn<DbValue>("value");
    QTest::addColumn<bool>("absent");
    QTest::addColumn<QString>("text");
    QTest::newRow("NULL") << DbValue() << true << "";
    QTest::newRow("text") << DbValue(QStringLiteral("é")) << false << QStringLiteral("é");
    QTest::newRow("empty text") << DbValue(QString()) << false << "";
    QTest::newRow("integer") << DbValue(std::int64_t{-42}) << false << "-42";
    QTest::newRow("real") << DbValue(0.5) << false << "0.5";
    // Blob bytes are decoded as UTF-8: c3 a9 is é. The hex escape ends at the l, which is not a
    // hex digit.
    QTest::newRow("blob") << DbValue(QByteArray("v\xc3\xa9lo")) << false << QStringLiteral("vélo");
}

void TestModels::dbRowText() {
    QFETCH(DbValue, value);
    QFETCH(bool, absent);
    QFETCH(QString, text);
    const DbRow row{{QStringLiteral("c"), value}};
    QCOMPARE(row.text(QStringLiteral("c")), optionalText(absent, text));
}

void TestModels::dbRowInteger_data() {
    QTest::addColumn<DbValue>("value");
    QTest::addColumn<bool>("absent");
    QTest::addColumn<qint64>("integer");
    QTest::newRow("NULL") << DbValue() << true << qint64(0);
    QTest::newRow("integer") << DbValue(std::int64_t{-7}) << false << qint64(-7);
    // Reals are cut toward zero, so 12.9 gives 12 and the next row gives -12, where rounding down
    // would give -13.
    QTest::newRow("real truncated") << DbValue(12.9) << false << qint64(12);
    QTest::newRow("negative real") << DbValue(-12.9) << false << qint64(-12);
    // Blanks around a number in a text are ignored; a text that is no number gives an empty result
    // and not 0.
    QTest::newRow("numeric text") << DbValue(QStringLiteral(" 15 ")) << false << qint64(15);
    QTest::newRow("other text") << DbValue(QStringLiteral("abc")) << true << qint64(0);
    // A real outside the 64-bit range has no integer value, and casting it would be undefined, so
    // the result is empty.
    QTest::newRow("huge real") << DbValue(1e300) << true << qint64(0);
    // A blob is not read as a number even if its bytes are digits, although text() does decode it.
    QTest::newRow("blob") << DbValue(QByteArray("12")) << true << qint64(0);
}

void TestModels::dbRowInteger() {
    QFETCH(DbValue, value);
    QFETCH(bool, absent);
    QFETCH(qint64, integer);
    const DbRow row{{QStringLiteral("c"), value}};
    // The integer column of a row marked absent is a mere placeholder and is not compared.
    const auto expected = absent ? std::nullopt : std::optional<std::int64_t>(integer);
    QCOMPARE(row.integer(QStringLiteral("c")), expected);
}

// ---------------------------------------------------------------------------------------------

void TestModels::randomIdLength_data() {
    QTest::addColumn<int>("length");
    // A length of zero is allowed and gives an empty id.
    QTest::newRow("empty") << 0;
    QTest::newRow("device id") << 8;
    QTest::newRow("parking id") << 10;
    QTest::newRow("salt") << 12;
    QTest::newRow("long") << 200;
}

void TestModels::randomIdLength() {
    QFETCH(int, length);
    QCOMPARE(randomId(length).size(), length);
    // Without an argument the length is 10, the one listed in the table for a parking id.
    QCOMPARE(randomId().size(), 10);
}

void TestModels::randomIdAlphabet() {
    const QString alphabet = QString::fromLatin1(kRandomIdAlphabet);
    // 24 letters, without l and o, and the digits 2 to 9 make 32 characters, so each character
    // carries 5 bits and a ten-character id 50 bits.
    QCOMPARE(alphabet, QStringLiteral("abcdefghijkmnpqrstuvwxyz23456789"));
    QSet<QChar> seen;
    QSet<QString> ids;
    // 4000 draws: the chance that one of the 32 characters never shows is below 1e-50.
    for (int i = 0; i < 400; ++i) {
        const QString id = randomId();
        for (QChar c : id) {
            QVERIFY2(alphabet.contains(c), qPrintable(id));
            seen.insert(c);
        }
        // The set drops duplicates, so its final size shows whether an id came up twice. With
        // 79,800 pairs among 400 ids and 2^50 possible values, the chance of that is about 7 in
        // 100 billion.
        ids.insert(id);
    }
    // The loop has already shown that each drawn character is in the alphabet, so a count of 32
    // means that all of them occurred.
    QCOMPARE(seen.size(), 32);
    QVERIFY(!seen.contains(u'l') && !seen.contains(u'o') && !seen.contains(u'0') &&
            !seen.contains(u'1'));
    // 400 ids of 50 bits each: a repeat would mean the source is not random.
    QCOMPARE(ids.size(), 400);
}

// Starts a QCoreApplication without any window system, so the tests also run on a machine with no
// display.
QTEST_GUILESS_MAIN(TestModels)
#include "test_models.moc"
