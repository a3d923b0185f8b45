#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "core/models.h"

namespace SQLite {
class Database;
}

namespace tambelio {

// The installation-wide data: metadata (app_meta), parkings and user accounts. No cache:
// every call reads or writes the database, so every caller sees the latest values.
class ParkStore {
public:
    explicit ParkStore(SQLite::Database& db) : m_db(db) {}

    SQLite::Database& database() const { return m_db; }

    std::optional<QString> meta(const QString& key) const;
    // An absent value removes the key.
    void setMeta(const QString& key, const std::optional<QString>& value);
    // Removes every key that starts with `prefix`.
    void removeMetaStartingWith(const QString& prefix);

    // Created (8 characters) on the first read, then never changed.
    QString deviceId();
    // "A" until a letter is stored.
    QString deviceLetter() const;
    // Stores the first character of `letter`, upper-cased; StateError for an empty text.
    void setDeviceLetter(const QString& letter);
    std::optional<QString> activeParkingId() const;
    void setActiveParking(const QString& id);

    // In order of creation.
    std::vector<Parking> parkings() const;
    Parking createParking(const QString& name, const LocalDateTime& createdAt);
    // Writes every column to the row with the same id; nothing when there is none. UserError
    // for a price out of range, before anything is written.
    void saveParking(const Parking& parking);
    // Gives the stays recorded without a parking (before parkings existed) to this one;
    // returns how many it took.
    int adoptStaysWithoutParking(const QString& parkingId);

    // Active users, administrators first, then by name (binary order).
    std::vector<AppUser> users() const;
    // Inserts, or replaces the row with the same id.
    void saveUser(const AppUser& user);
    // Writes only the salt and the hash of the account's PIN: whatever else changed since the
    // account was read (its role, its deactivation) stands. False when no such account.
    bool setUserPin(const QString& id, const QString& salt, const QString& pinHash);
    // Clears `active`; the row stays so that stays naming the user remain readable.
    void deleteUser(const QString& id);
    // The same, refused (false, nothing changed) when it would leave no active
    // administrator. Decided by the database in one statement, so that no list read earlier,
    // by this screen or another, can let the last administrator go.
    bool deleteUserKeepingAnAdmin(const QString& id);
    bool hasAdmin() const;

private:
    SQLite::Database& m_db;
};

}  // namespace tambelio
