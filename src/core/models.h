#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/db_row.h"
#include "core/local_date_time.h"
#include "core/money.h"

namespace tambelio {

// ---------------------------------------------------------------------------------------------
// Enumerations: one constexpr table each, in the order used by lists, charts and colours.

enum class VehicleType { moto, voiture, tricycle, velo };

struct VehicleTypeInfo {
    VehicleType value;
    const char16_t* code;
    const char16_t* label;
    const char16_t* article;
    const char16_t* ticketSuffix;
    const char16_t* icon;  // Material Icons ligature
    bool takesHelmets;
    bool needsPlate;
};

inline constexpr std::array<VehicleTypeInfo, 4> kVehicleTypes{{
    {VehicleType::moto, u"MOTO", u"Moto", u"la", u"M", u"two_wheeler", true, true},
    {VehicleType::voiture, u"VOITURE", u"Voiture", u"la", u"V", u"directions_car", false, true},
    {VehicleType::tricycle, u"TRICYCLE", u"Tricycle", u"le", u"T", u"electric_rickshaw", true,
     true},
    {VehicleType::velo, u"VELO", u"Vélo", u"le", u"B", u"pedal_bike", false, false},
}};

const VehicleTypeInfo& info(VehicleType type);
QString code(VehicleType type);
QString label(VehicleType type);
// "la moto", "le vélo", …
QString withArticle(VehicleType type);
// The type whose code is exactly `code`; moto when absent or unknown.
VehicleType vehicleTypeFromDb(const std::optional<QString>& code);
std::vector<VehicleType> allVehicleTypes();

enum class PlateCaptureMethod { ocr, manual, none };

struct PlateCaptureMethodInfo {
    PlateCaptureMethod value;
    const char16_t* code;
};

inline constexpr std::array<PlateCaptureMethodInfo, 3> kPlateCaptureMethods{{
    {PlateCaptureMethod::ocr, u"OCR"},
    {PlateCaptureMethod::manual, u"MANUEL"},
    {PlateCaptureMethod::none, u"AUCUN"},
}};

QString code(PlateCaptureMethod method);
// none when absent or unknown.
PlateCaptureMethod plateCaptureMethodFromDb(const std::optional<QString>& code);

enum class UserRole { admin, gardien };

struct UserRoleInfo {
    UserRole value;
    const char16_t* code;
    const char16_t* label;
};

inline constexpr std::array<UserRoleInfo, 2> kUserRoles{{
    {UserRole::admin, u"ADMIN", u"Administrateur"},
    {UserRole::gardien, u"GARDIEN", u"Gardien"},
}};

QString code(UserRole role);
QString label(UserRole role);
// admin only for exactly "ADMIN"; gardien for anything else.
UserRole userRoleFromDb(const std::optional<QString>& code);

enum class StatusFilter { all, inside, exited };

// ---------------------------------------------------------------------------------------------
// Records: immutable values; a change builds a new record.

// Prices by vehicle type, keeping the order in which the types were first set.
class PriceMap {
public:
    PriceMap() = default;
    PriceMap(std::initializer_list<std::pair<VehicleType, Money>> entries);

    // Replaces the price of a type already present in place; appends otherwise.
    void set(VehicleType type, Money price);
    std::optional<Money> get(VehicleType type) const;
    bool contains(VehicleType type) const { return get(type).has_value(); }
    const std::vector<std::pair<VehicleType, Money>>& entries() const { return m_entries; }
    bool operator==(const PriceMap&) const = default;

    // {"MOTO":100,"VOITURE":300}: codes as keys, integers, in map order, no spaces.
    QString toJson() const;
    // Unknown keys count as moto; numbers are truncated to integers; a later entry for the
    // same type replaces the earlier one. Entries that are not numbers are left out.
    static PriceMap fromJson(const QString& json);

private:
    std::vector<std::pair<VehicleType, Money>> m_entries;
};

struct ParkingSettings {
    QString title = QStringLiteral("TAMBELIO");
    QString parkingName;
    PriceMap prices;
    Money helmetPrice = 0;
    QString currency = QStringLiteral("FCFA");
    bool allowEmptyPlate = true;

    // 0 for a type without a price.
    Money priceOf(VehicleType type) const;
    bool operator==(const ParkingSettings&) const = default;
};

struct Parking {
    QString id;
    QString name;
    QString code;
    PriceMap prices = defaultPrices();
    Money helmetPrice = 0;
    bool allowEmptyPlate = true;
    std::vector<VehicleType> vehicles = allVehicleTypes();
    LocalDateTime createdAt;

    static PriceMap defaultPrices();
    // Prices outside 0 to kMaxPrice are left out (the helmet price reads as 0), with a warning
    // on the console: a damaged row never yields an amount that overflows.
    static Parking fromRow(const DbRow& row);
    DbRow toRow() const;
    // UserError naming the first price outside 0 to kMaxPrice; prices typed by an
    // administrator are checked before they are stored.
    void checkPrices() const;
    ParkingSettings toSettings() const;
    // Whether an entry of this type can be recorded: the parking accepts it. (An accepted type
    // without a price is free, as the prices have always read.)
    bool offers(VehicleType type) const;
    // id, code and createdAt never change.
    Parking copyWith(QString name, PriceMap prices, Money helmetPrice, bool allowEmptyPlate,
                     std::vector<VehicleType> vehicles) const;
    // Two-letter code from the name ("Parking de la Gare" → "PG"; "PK" when nothing is left).
    static QString codeFromName(const QString& name);
    bool operator==(const Parking&) const = default;
};

struct ParkingSession {
    std::optional<std::int64_t> id;
    std::optional<QString> parkingId;
    std::optional<QString> enteredBy;
    std::optional<QString> exitedBy;
    VehicleType vehicleType = VehicleType::moto;
    QString ticketNumber;
    LocalDateTime enteredAt;
    int helmetCount = 0;
    Money price = 0;
    Money helmetPrice = 0;
    QString licensePlate;
    PlateCaptureMethod plateCaptureMethod = PlateCaptureMethod::none;
    bool plateVerified = false;
    std::optional<QString> plateOcrRawText;
    std::optional<QString> platePhotoPath;
    std::optional<LocalDateTime> exitedAt;

    // price + helmetCount × helmetPrice: the only amount stored. Stops at the 64-bit limits.
    Money amount() const { return stayAmount(price, helmetCount, helmetPrice); }
    bool hasPlate() const { return !licensePlate.trimmed().isEmpty(); }
    bool isInside() const { return !exitedAt.has_value(); }
    // Entry to exit, or to `now` while inside.
    Duration stayAt(const LocalDateTime& now) const;
    // license_plate (NULL when blank), plate_capture_method, plate_ocr_raw_text,
    // plate_photo_path, plate_verified.
    DbRow plateColumns() const;
    ParkingSession copyWith(std::optional<std::int64_t> id = std::nullopt,
                            std::optional<LocalDateTime> exitedAt = std::nullopt,
                            std::optional<QString> exitedBy = std::nullopt) const;
    bool operator==(const ParkingSession&) const = default;
};

struct AppUser {
    QString id;
    QString name;
    UserRole role = UserRole::gardien;
    QString pinHash;
    QString salt;
    bool active = true;

    static AppUser fromRow(const DbRow& row);
    DbRow toRow() const;
    bool isAdmin() const { return role == UserRole::admin; }
    bool operator==(const AppUser&) const = default;
};

struct HistoryFilter {
    LocalDateTime from;
    LocalDateTime to;
    std::optional<VehicleType> vehicleType;
    StatusFilter status = StatusFilter::all;
    QString query;

    // Midnight of now's day to the end of that day, every type and status, no text.
    static HistoryFilter today(const LocalDateTime& now);
    // The same calendar day at 23:59:59.999.
    static LocalDateTime dayEnd(const LocalDateTime& day);
    HistoryFilter copyWith(std::optional<LocalDateTime> from = std::nullopt,
                           std::optional<LocalDateTime> to = std::nullopt,
                           std::optional<VehicleType> vehicleType = std::nullopt,
                           std::optional<StatusFilter> status = std::nullopt,
                           std::optional<QString> query = std::nullopt,
                           bool clearVehicle = false) const;
    bool operator==(const HistoryFilter&) const = default;
};

struct ParkingStats {
    std::int64_t inside = 0;
    std::int64_t todayCount = 0;
    Money todayTotal = 0;
    Money monthTotal = 0;
    bool operator==(const ParkingStats&) const = default;
};

struct RevenuePoint {
    LocalDateTime date;
    std::int64_t count = 0;
    Money total = 0;
    bool operator==(const RevenuePoint&) const = default;
};

}  // namespace tambelio
