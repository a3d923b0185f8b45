/*
 * Maps the application's records to and from database rows, and their enumerations and prices to
 * and from the text those rows hold. The enum functions search constant tables, with a fallback
 * for values they do not find. Parking::fromRow() builds on them and on PriceMap::fromJson(), and
 * leaves out damaged prices with a logged warning. toRow() writes the fields as they are;
 * checkPrices() is the separate step that throws on a price out of range. The copyWith() methods
 * return changed copies and leave the original as it was.
 */
#include "core/models.h"

#include <algorithm>

#include <QDebug>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/errors.h"
#include "core/text_format.h"

namespace tambelio {

namespace {

// A value absent from the table yields the first entry, so the table must not be empty. The result
// refers into the table and is not a copy.
template <typename Table, typename Value>
const auto& lookup(const Table& table, Value value) {
    for (const auto& entry : table) {
        if (entry.value == value) {
            return entry;
        }
    }
    return table.front();
}

template <typename Table>
const auto* findByCode(const Table& table, const std::optional<QString>& code) {
    using Entry = std::remove_cvref_t<decltype(table.front())>;
    // Null means either no text or an unknown code, and the caller picks the default. The
    // comparison is exact, case included.
    if (!code) {
        return static_cast<const Entry*>(nullptr);
    }
    for (const auto& entry : table) {
        if (*code == QStringView(entry.code)) {
            return &entry;
        }
    }
    return static_cast<const Entry*>(nullptr);
}

// A JSON number truncated toward zero, kept within the 64-bit range.
std::optional<Money> truncatedMoney(const nlohmann::ordered_json& value) {
    if (value.is_number_integer()) {
        // The parser stores non-negative integers as unsigned, so a number above the signed
        // maximum arrives here and is clamped instead of wrapping to a negative amount.
        if (value.is_number_unsigned()) {
            const auto u = value.get<std::uint64_t>();
            return u > static_cast<std::uint64_t>(std::numeric_limits<Money>::max())
                       ? std::numeric_limits<Money>::max()
                       : static_cast<Money>(u);
        }
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // Both range tests below are false for NaN, and casting it would be undefined.
        if (std::isnan(d)) {
            return std::nullopt;
        }
        // As a double this literal is 2^63, one more than the largest 64-bit signed value, so
        // equality must be caught too. A value such as 99.9 passes both tests and becomes 99.
        if (d >= 9.2233720368547758e18) {
            return std::numeric_limits<Money>::max();
        }
        if (d <= -9.2233720368547758e18) {
            return std::numeric_limits<Money>::min();
        }
        return static_cast<Money>(std::trunc(d));
    }
    return std::nullopt;
}

QString isoOrEmpty(const std::optional<QString>& text) {
    return text.value_or(QString());
}

}  // namespace

// ----- enumerations

const VehicleTypeInfo& info(VehicleType type) {
    return lookup(kVehicleTypes, type);
}
QString code(VehicleType type) {
    return QString::fromUtf16(info(type).code);
}
QString label(VehicleType type) {
    return QString::fromUtf16(info(type).label);
}

QString withArticle(VehicleType type) {
    return QString::fromUtf16(info(type).article) + u' ' + label(type).toLower();
}

// A missing or unknown code becomes moto and raises no error.
VehicleType vehicleTypeFromDb(const std::optional<QString>& code) {
    const auto* entry = findByCode(kVehicleTypes, code);
    return entry ? entry->value : VehicleType::moto;
}

std::vector<VehicleType> allVehicleTypes() {
    std::vector<VehicleType> types;
    for (const auto& entry : kVehicleTypes) {
        types.push_back(entry.value);
    }
    return types;
}

QString code(PlateCaptureMethod method) {
    return QString::fromUtf16(lookup(kPlateCaptureMethods, method).code);
}

PlateCaptureMethod plateCaptureMethodFromDb(const std::optional<QString>& code) {
    const auto* entry = findByCode(kPlateCaptureMethods, code);
    return entry ? entry->value : PlateCaptureMethod::none;
}

QString code(UserRole role) {
    return QString::fromUtf16(lookup(kUserRoles, role).code);
}
QString label(UserRole role) {
    return QString::fromUtf16(lookup(kUserRoles, role).label);
}

UserRole userRoleFromDb(const std::optional<QString>& code) {
    // Only the exact text ADMIN gives the administrator role; NULL, another case or a damaged code
    // falls to gardien.
    return code && *code == u"ADMIN" ? UserRole::admin : UserRole::gardien;
}

// ----- PriceMap

PriceMap::PriceMap(std::initializer_list<std::pair<VehicleType, Money>> entries) {
    // Going through set() keeps one entry per type: a type listed twice keeps its first place and
    // its last price.
    for (const auto& [type, price] : entries) {
        set(type, price);
    }
}

void PriceMap::set(VehicleType type, Money price) {
    for (auto& entry : m_entries) {
        if (entry.first == type) {
            entry.second = price;
            return;
        }
    }
    m_entries.emplace_back(type, price);
}

std::optional<Money> PriceMap::get(VehicleType type) const {
    for (const auto& entry : m_entries) {
        if (entry.first == type) {
            return entry.second;
        }
    }
    return std::nullopt;
}

QString PriceMap::toJson() const {
    // The ordered variant keeps the order of insertion; the library's default object would sort
    // the keys.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [type, price] : m_entries) {
        object[code(type).toStdString()] = price;
    }
    return QString::fromStdString(object.dump());
}

PriceMap PriceMap::fromJson(const QString& json) {
    // Malformed text throws nlohmann's parse_error, which Parking::fromRow() catches. Valid JSON
    // that is not an object gives an empty map instead, and a value that is not a number is
    // skipped.
    const auto object = nlohmann::ordered_json::parse(json.toStdString());
    PriceMap prices;
    if (!object.is_object()) {
        return prices;
    }
    for (const auto& [key, value] : object.items()) {
        if (const auto price = truncatedMoney(value)) {
            prices.set(vehicleTypeFromDb(QString::fromStdString(key)), *price);
        }
    }
    return prices;
}

// ----- ParkingSettings

Money ParkingSettings::priceOf(VehicleType type) const {
    // A type without a price costs 0, where PriceMap::get() still tells the two apart.
    return prices.get(type).value_or(0);
}

// ----- Parking

PriceMap Parking::defaultPrices() {
    return {{VehicleType::moto, 100},
            {VehicleType::voiture, 300},
            {VehicleType::tricycle, 200},
            {VehicleType::velo, 50}};
}

Parking Parking::fromRow(const DbRow& row) {
    Parking p;
    p.id = isoOrEmpty(row.text(QStringLiteral("id")));
    p.name = isoOrEmpty(row.text(QStringLiteral("name")));
    p.code = isoOrEmpty(row.text(QStringLiteral("code")));
    try {
        p.prices = PriceMap::fromJson(isoOrEmpty(row.text(QStringLiteral("prices_json"))));
    } catch (const nlohmann::json::exception& e) {
        // One damaged row must not keep the installation from starting: the parking loads
        // without prices, and an administrator sets them again.
        p.prices = PriceMap();
        qWarning().noquote()
            << QStringLiteral(
                   "TAMBELIO\u00A0: tarifs illisibles pour le parking «\u00A0%1\u00A0» (%2), "
                   "chargé sans tarifs\u00A0: %3")
                   .arg(p.name, p.id, QString::fromUtf8(e.what()));
    }
    // A price out of range is left out as an unreadable one is: the type then costs nothing
    // until an administrator sets its price again.
    QStringList refused;
    PriceMap kept;
    for (const auto& [type, price] : p.prices.entries()) {
        if (isValidPrice(price)) {
            kept.set(type, price);
        } else {
            // Qualified because inside Parking the plain name code is the data member, which hides
            // the function.
            refused << tambelio::code(type) + QStringLiteral(" = ") + QString::number(price);
        }
    }
    p.prices = std::move(kept);
    const Money helmetPrice = row.integer(QStringLiteral("helmet_price")).value_or(0);
    if (isValidPrice(helmetPrice)) {
        p.helmetPrice = helmetPrice;
    } else {
        refused << QStringLiteral("casque = ") + QString::number(helmetPrice);
    }
    if (!refused.isEmpty()) {
        qWarning().noquote()
            << QStringLiteral(
                   "TAMBELIO\u00A0: tarifs hors limites pour le parking «\u00A0%1\u00A0» (%2), "
                   "ignorés\u00A0: %3")
                   .arg(p.name, p.id, refused.join(QStringLiteral(", ")));
    }
    // Only a stored integer 0 turns this off: NULL or a value of another type counts as allowed.
    const DbValue& allow = row.value(QStringLiteral("allow_empty_plate"));
    const auto* allowInt = std::get_if<std::int64_t>(&allow);
    p.allowEmptyPlate = allowInt == nullptr || *allowInt != 0;
    // The stored list replaces whatever the new object starts with. Empty pieces between commas
    // are skipped, and a list with no piece left means every type in the table.
    p.vehicles.clear();
    const QString vehicles = isoOrEmpty(row.text(QStringLiteral("vehicles")));
    for (const QString& piece : vehicles.split(u',', Qt::SkipEmptyParts)) {
        p.vehicles.push_back(vehicleTypeFromDb(piece));
    }
    if (p.vehicles.empty()) {
        p.vehicles = allVehicleTypes();
    }
    // There is no fallback for this column: a missing or unreadable date throws StateError out of
    // fromRow().
    p.createdAt = LocalDateTime::parseOrThrow(isoOrEmpty(row.text(QStringLiteral("created_at"))));
    return p;
}

DbRow Parking::toRow() const {
    QStringList codes;
    for (VehicleType type : vehicles) {
        codes << tambelio::code(type);
    }
    // The keys are the ones fromRow() reads, so a column renamed here must be renamed there. The
    // flag is stored as the integer 0 or 1, the type fromRow() tests for.
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("code"), code},
        {QStringLiteral("prices_json"), prices.toJson()},
        {QStringLiteral("helmet_price"), helmetPrice},
        {QStringLiteral("allow_empty_plate"), std::int64_t{allowEmptyPlate ? 1 : 0}},
        {QStringLiteral("vehicles"), codes.join(u',')},
        {QStringLiteral("created_at"), createdAt.toIsoString()},
    };
}

// Stops at the first bad price, in map order, with the helmet price last. Both 0 and kMaxPrice
// itself are accepted.
void Parking::checkPrices() const {
    const QString ceiling = formatMoney(kMaxPrice, QStringLiteral("F"));
    for (const auto& [type, price] : prices.entries()) {
        if (price < 0) {
            throw UserError(QStringLiteral("Prix négatif pour ") + withArticle(type) + u'.');
        }
        if (price > kMaxPrice) {
            throw UserError(QStringLiteral("Prix trop élevé pour ") + withArticle(type) +
                            QStringLiteral("\u00A0: ") + ceiling + QStringLiteral(" au plus."));
        }
    }
    if (helmetPrice < 0) {
        throw UserError(QStringLiteral("Prix par casque négatif."));
    }
    if (helmetPrice > kMaxPrice) {
        throw UserError(QStringLiteral("Prix par casque trop élevé\u00A0: ") + ceiling +
                        QStringLiteral(" au plus."));
    }
}

bool Parking::offers(VehicleType type) const {
    return std::find(vehicles.begin(), vehicles.end(), type) != vehicles.end();
}

// The settings are copies, so later changes to the parking do not reach them.
ParkingSettings Parking::toSettings() const {
    ParkingSettings s;
    s.parkingName = name;
    s.prices = prices;
    s.helmetPrice = helmetPrice;
    s.allowEmptyPlate = allowEmptyPlate;
    return s;
}

// Id, code and creation date are carried over, so a renamed parking keeps its code. Nothing is
// validated here; checkPrices() is a separate call.
Parking Parking::copyWith(QString newName, PriceMap newPrices, Money newHelmetPrice,
                          bool newAllowEmptyPlate, std::vector<VehicleType> newVehicles) const {
    Parking p = *this;
    p.name = std::move(newName);
    p.prices = std::move(newPrices);
    p.helmetPrice = newHelmetPrice;
    p.allowEmptyPlate = newAllowEmptyPlate;
    p.vehicles = std::move(newVehicles);
    return p;
}

// Builds a two-letter code from initials: "Gare du Nord" gives GN, the lone word "Port" gives PO,
// "A" is padded to AX, and a name with no usable word gives PK. Different names can share a code,
// as "Grand Nord" also gives GN.
QString Parking::codeFromName(const QString& name) {
    QString upper = name.toUpper();
    for (QChar& c : upper) {
        if (!(c >= u'A' && c <= u'Z')) {
            c = u' ';
        }
    }
    static const QStringList kSkipped = {QStringLiteral("DE"), QStringLiteral("DU"),
                                         QStringLiteral("LA"), QStringLiteral("LE"),
                                         QStringLiteral("DES")};
    QStringList words;
    for (const QString& word : upper.split(u' ', Qt::SkipEmptyParts)) {
        if (!kSkipped.contains(word)) {
            words << word;
        }
    }
    if (words.isEmpty()) {
        return QStringLiteral("PK");
    }
    if (words.size() == 1) {
        return words.front().leftJustified(2, u'X').left(2);
    }
    return QString(words[0][0]) + words[1][0];
}

// ----- ParkingSession

Duration ParkingSession::stayAt(const LocalDateTime& now) const {
    // A recorded exit wins over `now`, so a closed stay keeps its length. The result is negative
    // if `now` lies before the entry.
    return exitedAt.value_or(now) - enteredAt;
}

DbRow ParkingSession::plateColumns() const {
    // A missing text becomes a default DbValue, while an empty text stays a text.
    auto optionalText = [](const std::optional<QString>& t) -> DbValue {
        return t ? DbValue(*t) : DbValue();
    };
    return {
        {QStringLiteral("license_plate"), hasPlate() ? DbValue(licensePlate) : DbValue()},
        {QStringLiteral("plate_capture_method"), code(plateCaptureMethod)},
        {QStringLiteral("plate_ocr_raw_text"), optionalText(plateOcrRawText)},
        {QStringLiteral("plate_photo_path"), optionalText(platePhotoPath)},
        {QStringLiteral("plate_verified"), std::int64_t{plateVerified ? 1 : 0}},
    };
}

// An absent argument means keep, so this can set an exit but cannot remove one.
ParkingSession ParkingSession::copyWith(std::optional<std::int64_t> newId,
                                        std::optional<LocalDateTime> newExitedAt,
                                        std::optional<QString> newExitedBy) const {
    ParkingSession s = *this;
    if (newId) {
        s.id = newId;
    }
    if (newExitedAt) {
        s.exitedAt = newExitedAt;
    }
    if (newExitedBy) {
        s.exitedBy = newExitedBy;
    }
    return s;
}

// ----- AppUser

AppUser AppUser::fromRow(const DbRow& row) {
    AppUser u;
    u.id = isoOrEmpty(row.text(QStringLiteral("id")));
    u.name = isoOrEmpty(row.text(QStringLiteral("name")));
    u.role = userRoleFromDb(row.text(QStringLiteral("role")));
    u.pinHash = isoOrEmpty(row.text(QStringLiteral("pin_hash")));
    u.salt = isoOrEmpty(row.text(QStringLiteral("salt")));
    const DbValue& active = row.value(QStringLiteral("active"));
    const auto* activeInt = std::get_if<std::int64_t>(&active);
    // Active unless the column holds the integer 0, the same reading as allow_empty_plate in
    // Parking::fromRow().
    u.active = activeInt == nullptr || *activeInt != 0;
    return u;
}

DbRow AppUser::toRow() const {
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("role"), code(role)},
        {QStringLiteral("pin_hash"), pinHash},
        {QStringLiteral("salt"), salt},
        {QStringLiteral("active"), std::int64_t{active ? 1 : 0}},
    };
}

// ----- HistoryFilter

HistoryFilter HistoryFilter::today(const LocalDateTime& now) {
    HistoryFilter f;
    f.from = now.startOfDay();
    f.to = dayEnd(now);
    return f;
}

LocalDateTime HistoryFilter::dayEnd(const LocalDateTime& day) {
    // The last whole millisecond of the day, since the next midnight would already belong to the
    // following day.
    return LocalDateTime::fromParts(day.year(), day.month(), day.day(), 23, 59, 59, 999);
}

HistoryFilter HistoryFilter::copyWith(std::optional<LocalDateTime> newFrom,
                                      std::optional<LocalDateTime> newTo,
                                      std::optional<VehicleType> newVehicleType,
                                      std::optional<StatusFilter> newStatus,
                                      std::optional<QString> newQuery, bool clearVehicle) const {
    HistoryFilter f = *this;
    if (newFrom) {
        f.from = *newFrom;
    }
    if (newTo) {
        f.to = *newTo;
    }
    // As an absent argument means keep, removing the vehicle type needs its own flag, which wins
    // over newVehicleType.
    if (clearVehicle) {
        f.vehicleType.reset();
    } else if (newVehicleType) {
        f.vehicleType = newVehicleType;
    }
    if (newStatus) {
        f.status = *newStatus;
    }
    // An empty string is a value too and replaces the query; only an absent one keeps it.
    if (newQuery) {
        f.query = *newQuery;
    }
    return f;
}

}  // namespace tambelio
