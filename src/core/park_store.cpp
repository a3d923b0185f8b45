/*
 * Runs its SQL against the database reference given at construction, binding caller values as
 * parameters instead of building them into the text. Reading and writing metadata is a small key
 * and value layer on which the device id, the device letter and the active parking rest. Parkings
 * and users pass through their models' row conversions in both directions. Deleting an account
 * only clears a flag, and the user list and the administrator checks filter on that flag.
 */
#include "core/park_store.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "core/db_bind.h"
#include "core/errors.h"
#include "core/random_id.h"

namespace tambelio {

namespace {
const QString kDeviceId = QStringLiteral("device_id");
const QString kDeviceLetter = QStringLiteral("device_letter");
const QString kActiveParking = QStringLiteral("active_parking");
}  // namespace

// An absent key gives nullopt, which lets each reader choose its own fallback: deviceLetter
// answers "A" without storing it, while deviceId creates a value and stores it.
std::optional<QString> ParkStore::meta(const QString& key) const {
    SQLite::Statement query(m_db, "SELECT value FROM app_meta WHERE key = ?");
    bindText(query, 1, key);
    if (!query.executeStep()) {
        return std::nullopt;
    }
    return DbRow::fromStatement(query).text(QStringLiteral("value"));
}

void ParkStore::setMeta(const QString& key, const std::optional<QString>& value) {
    if (!value) {
        SQLite::Statement remove(m_db, "DELETE FROM app_meta WHERE key = ?");
        bindText(remove, 1, key);
        remove.exec();
        return;
    }
    // REPLACE acts only on a uniqueness conflict, so keeping one row per key depends on a unique
    // constraint on app_meta.key.
    SQLite::Statement upsert(m_db, "INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)");
    bindText(upsert, 1, key);
    bindText(upsert, 2, *value);
    upsert.exec();
}

void ParkStore::removeMetaStartingWith(const QString& prefix) {
    // Comparing with substr rather than LIKE keeps "%" and "_" in the prefix literal and makes
    // letter case count: "ab_" removes "ab_x" but neither "abcx" nor "AB_x".
    SQLite::Statement remove(m_db, "DELETE FROM app_meta WHERE substr(key, 1, ?) = ?");
    remove.bind(1, static_cast<int>(prefix.size()));
    bindText(remove, 2, prefix);
    remove.exec();
}

QString ParkStore::deviceId() {
    if (auto id = meta(kDeviceId)) {
        return *id;
    }
    const QString id = randomId(8);
    setMeta(kDeviceId, id);
    return id;
}

QString ParkStore::deviceLetter() const {
    return meta(kDeviceLetter).value_or(QStringLiteral("A"));
}

void ParkStore::setDeviceLetter(const QString& letter) {
    if (letter.isEmpty()) {
        throw StateError(QStringLiteral("Lettre de l'appareil vide"));
    }
    setMeta(kDeviceLetter, letter.left(1).toUpper());
}

std::optional<QString> ParkStore::activeParkingId() const {
    return meta(kActiveParking);
}

void ParkStore::setActiveParking(const QString& id) {
    setMeta(kActiveParking, id);
}

std::vector<Parking> ParkStore::parkings() const {
    SQLite::Statement query(m_db, "SELECT * FROM parkings ORDER BY created_at ASC");
    std::vector<Parking> out;
    while (query.executeStep()) {
        out.push_back(Parking::fromRow(DbRow::fromStatement(query)));
    }
    return out;
}

Parking ParkStore::createParking(const QString& name, const LocalDateTime& createdAt) {
    // Fields not set below keep the defaults of Parking. The returned object is the one inserted,
    // so the caller gets the generated id without reading the table again.
    Parking parking;
    parking.id = randomId();
    parking.name = name.trimmed();
    parking.code = Parking::codeFromName(name);
    parking.createdAt = createdAt;
    insertRow(m_db, QStringLiteral("parkings"), parking.toRow());
    return parking;
}

void ParkStore::saveParking(const Parking& parking) {
    parking.checkPrices();
    SQLite::Statement update(m_db,
                             "UPDATE parkings SET id = ?, name = ?, code = ?, prices_json = ?, "
                             "helmet_price = ?, allow_empty_plate = ?, vehicles = ?, "
                             "created_at = ? WHERE id = ?");
    const DbRow row = parking.toRow();
    int index = 1;
    // Cells are bound by position, so toRow must yield its columns in exactly the order of the SET
    // list. Its eight cells take parameters 1 to 8, which leaves index at 9 for the WHERE id. A
    // new column has to be added in both places.
    for (const auto& cell : row.cells()) {
        bindValue(update, index++, cell.second);
    }
    bindText(update, index, parking.id);
    update.exec();
}

int ParkStore::adoptStaysWithoutParking(const QString& parkingId) {
    SQLite::Statement adopt(m_db,
                            "UPDATE parking_sessions SET parking_id = ? WHERE parking_id IS NULL");
    bindText(adopt, 1, parkingId);
    // exec returns the number of rows changed. Adopted stays no longer match IS NULL, so a
    // repeated call leaves them with their first parking.
    return adopt.exec();
}

std::vector<AppUser> ParkStore::users() const {
    SQLite::Statement query(m_db,
                            "SELECT * FROM users WHERE active = 1 "
                            "ORDER BY CASE role WHEN 'ADMIN' THEN 0 ELSE 1 END, name");
    std::vector<AppUser> out;
    while (query.executeStep()) {
        out.push_back(AppUser::fromRow(DbRow::fromStatement(query)));
    }
    return out;
}

void ParkStore::saveUser(const AppUser& user) {
    insertRow(m_db, QStringLiteral("users"), user.toRow(), /*orReplace=*/true);
}

bool ParkStore::setUserPin(const QString& id, const QString& salt, const QString& pinHash) {
    SQLite::Statement update(m_db, "UPDATE users SET salt = ?, pin_hash = ? WHERE id = ?");
    bindText(update, 1, salt);
    bindText(update, 2, pinHash);
    bindText(update, 3, id);
    // SQLite counts a matched row as changed even when the new values equal the old ones, so false
    // means that no row has this id. A deactivated account still matches.
    return update.exec() > 0;
}

void ParkStore::deleteUser(const QString& id) {
    SQLite::Statement update(m_db, "UPDATE users SET active = 0 WHERE id = ?");
    bindText(update, 1, id);
    update.exec();
}

bool ParkStore::deleteUserKeepingAnAdmin(const QString& id) {
    // ?1 is a single parameter used twice, hence the single bind. With two active administrators,
    // the first deletion finds the other one and passes; the second finds none and changes no row.
    SQLite::Statement update(m_db,
                             "UPDATE users SET active = 0 WHERE id = ?1 AND (role <> 'ADMIN' OR "
                             "EXISTS (SELECT 1 FROM users WHERE role = 'ADMIN' AND active = 1 "
                             "AND id <> ?1))");
    bindText(update, 1, id);
    if (update.exec() > 0) {
        return true;
    }
    // Nothing changed: refused only when the account is still an active administrator.
    SQLite::Statement still(
        m_db, "SELECT COUNT(*) FROM users WHERE id = ? AND role = 'ADMIN' AND active = 1");
    bindText(still, 1, id);
    still.executeStep();
    // An unknown id, or an administrator already inactive, also counts 0 here and gives true: the
    // account is not active, which is what the caller wanted.
    return still.getColumn(0).getInt64() == 0;
}

bool ParkStore::hasAdmin() const {
    return m_db.execAndGet("SELECT COUNT(*) FROM users WHERE role = 'ADMIN' AND active = 1")
               .getInt64() > 0;
}

}  // namespace tambelio
