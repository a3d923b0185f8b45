#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

#include "core/models.h"

namespace SQLite {
class Database;
}

namespace tambelio {

// The stays of one parking: numbering, entries, exits, lists, history and figures.
class ParkSessionStore {
public:
    ParkSessionStore(SQLite::Database& db, Parking parking, QString deviceId, QString deviceLetter,
                     std::optional<QString> userName);

    const Parking& parking() const { return m_parking; }
    const QString& deviceLetter() const { return m_deviceLetter; }
    const std::optional<QString>& userName() const { return m_userName; }
    SQLite::Database& database() const { return m_db; }
    // The controller keeps one store and follows the active parking, the letter and the
    // signed-in user in place, so that pages holding the store never hold a stale one.
    void setParking(Parking parking) { m_parking = std::move(parking); }
    void setDeviceId(QString deviceId) { m_deviceId = std::move(deviceId); }
    void setDeviceLetter(QString letter) { m_deviceLetter = std::move(letter); }
    void setUserName(std::optional<QString> name) { m_userName = std::move(name); }

    // Parking code + device letter + "-" + the count of that prefix plus one, six digits at
    // least: PGA-000042. The count covers every parking and every letter case.
    QString nextTicketBase() const;
    // Inserts the stay and returns its row id. UserError when its amount lies outside 0 to
    // kMaxAmount.
    std::int64_t save(const ParkingSession& session);
    // The first stay with exactly this number, whatever its parking.
    std::optional<ParkingSession> findByTicket(const QString& ticketNumber) const;
    // The latest stay of this parking still inside with exactly this stored plate; none for a
    // blank plate.
    std::optional<ParkingSession> insideWithPlate(const QString& plate) const;
    // The stay with this row id, whatever its parking.
    std::optional<ParkingSession> findById(std::int64_t id) const;
    // Closes the stay as the current user, only if it is still inside: the first exit stands.
    // False when nothing changed (already closed, or no such row).
    bool markExited(std::int64_t id, const LocalDateTime& exitedAt);
    // Stays of this parking still inside, oldest first.
    // This list and the history leave out a row that cannot be read as a stay (a date that is
    // not ISO text) when `unreadable` is given, adding its ticket number there; without it such
    // a row throws.
    std::vector<ParkingSession> inside(std::optional<VehicleType> type = std::nullopt,
                                       QStringList* unreadable = nullptr) const;
    // Every stay of the filter, for a report that names the period.
    static constexpr int kNoLimit = -1;
    // Newest first, at most `limit` rows read (a row left out counts). `cut`, when given, tells
    // whether more rows match than were read.
    std::vector<ParkingSession> history(const HistoryFilter& filter, int limit = 500,
                                        QStringList* unreadable = nullptr,
                                        bool* cut = nullptr) const;
    ParkingStats stats(const LocalDateTime& now) const;
    std::map<VehicleType, RevenuePoint> byVehicle(const LocalDateTime& from,
                                                  const LocalDateTime& to) const;
    // One point per calendar day, from's day to to's day included.
    std::vector<RevenuePoint> revenueByDay(const LocalDateTime& from,
                                           const LocalDateTime& to) const;
    // The twelve months of the year (January to December), and byVehicle from 1 January 00:00:00 to
    // 31 December 23:59:59 of the year, read from the kept monthly sums: the cost does not grow
    // with the stays.
    struct YearRevenue {
        std::vector<RevenuePoint> months;
        std::map<VehicleType, RevenuePoint> byVehicle;
    };
    YearRevenue yearRevenue(int year) const;
    // Every column of the month's rows, with SQLite's own value types, oldest first.
    std::vector<DbRow> monthRows(int year, int month) const;
    // Tells a list of the stays inside whether it is still current without reading it again:
    // it changes whenever a stay of this parking enters or leaves (new stays always get larger
    // ids, so no entry can make up for an exit).
    struct InsideMark {
        std::int64_t count = 0;
        std::int64_t idSum = 0;
        bool operator==(const InsideMark&) const = default;
    };
    InsideMark insideMark() const;

    // A stay as read back: the vehicle price is the stored amount less the helmets at the
    // parking's current helmet price, so the total always equals the stored amount.
    static ParkingSession sessionFromRow(const DbRow& row, Money helmetPrice);
    // The text search's form of a query: trimmed, upper case, without any white space.
    static QString normalizeQuery(const QString& query);

private:
    SQLite::Database& m_db;
    Parking m_parking;
    QString m_deviceId;
    QString m_deviceLetter;
    std::optional<QString> m_userName;
};

}  // namespace tambelio
