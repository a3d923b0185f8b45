#include "core/park_session_store.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QStringList>

#include "core/db_bind.h"

namespace tambelio {

namespace {

QString iso(const LocalDateTime& t) {
    return t.toIsoString();
}

std::optional<LocalDateTime> optionalTime(const std::optional<QString>& text) {
    if (!text) {
        return std::nullopt;
    }
    return LocalDateTime::parseOrThrow(*text);
}

LocalDateTime firstOfMonth(int year, int month) {
    return LocalDateTime::fromParts(year, month, 1);
}

std::vector<ParkingSession> readSessions(SQLite::Statement& query, Money helmetPrice) {
    std::vector<ParkingSession> out;
    while (query.executeStep()) {
        out.push_back(ParkSessionStore::sessionFromRow(DbRow::fromStatement(query), helmetPrice));
    }
    return out;
}

}  // namespace

ParkSessionStore::ParkSessionStore(SQLite::Database& db, Parking parking, QString deviceId,
                                   QString deviceLetter, std::optional<QString> userName)
    : m_db(db),
      m_parking(std::move(parking)),
      m_deviceId(std::move(deviceId)),
      m_deviceLetter(std::move(deviceLetter)),
      m_userName(std::move(userName)) {
}

QString ParkSessionStore::nextTicketBase() const {
    const QString prefix = m_parking.code + m_deviceLetter;
    // LIKE ignores ASCII case, and so does the NOCASE index that answers it: numbers written
    // in another letter case still count, so none is ever issued twice.
    SQLite::Statement count(m_db,
                            "SELECT COUNT(*) FROM parking_sessions WHERE ticket_number LIKE ?");
    bindText(count, 1, prefix + QStringLiteral("-%"));
    count.executeStep();
    const std::int64_t n = count.getColumn(0).getInt64();
    return prefix + u'-' + QString::number(n + 1).rightJustified(6, u'0');
}

std::int64_t ParkSessionStore::save(const ParkingSession& session) {
    DbRow row{
        {QStringLiteral("ticket_number"), session.ticketNumber},
        {QStringLiteral("vehicle_type"), code(session.vehicleType)},
        {QStringLiteral("entered_at"), iso(session.enteredAt)},
        {QStringLiteral("helmet_count"), std::int64_t{session.helmetCount}},
        {QStringLiteral("amount"), session.amount()},
    };
    const DbRow plate = session.plateColumns();
    for (const auto& cell : plate.cells()) {
        row.set(cell.first, cell.second);
    }
    row.set(QStringLiteral("exited_at"),
            session.exitedAt ? DbValue(iso(*session.exitedAt)) : DbValue());
    row.set(QStringLiteral("parking_id"), m_parking.id);
    const std::optional<QString> enteredBy = session.enteredBy ? session.enteredBy : m_userName;
    row.set(QStringLiteral("entered_by"), enteredBy ? DbValue(*enteredBy) : DbValue());
    row.set(QStringLiteral("device_id"), m_deviceId);
    insertRow(m_db, QStringLiteral("parking_sessions"), row);
    return m_db.getLastInsertRowid();
}

std::optional<ParkingSession> ParkSessionStore::findByTicket(const QString& ticketNumber) const {
    SQLite::Statement query(
        m_db, "SELECT * FROM parking_sessions WHERE ticket_number = ? ORDER BY id LIMIT 1");
    bindText(query, 1, ticketNumber);
    auto found = readSessions(query, m_parking.helmetPrice);
    if (found.empty()) {
        return std::nullopt;
    }
    return found.front();
}

void ParkSessionStore::markExited(std::int64_t id, const LocalDateTime& exitedAt) {
    SQLite::Statement update(
        m_db, "UPDATE parking_sessions SET exited_at = ?, exited_by = ? WHERE id = ?");
    bindText(update, 1, iso(exitedAt));
    bindOptionalText(update, 2, m_userName);
    update.bind(3, static_cast<int64_t>(id));
    update.exec();
}

std::vector<ParkingSession> ParkSessionStore::inside(std::optional<VehicleType> type) const {
    std::string sql = "SELECT * FROM parking_sessions WHERE parking_id = ? AND exited_at IS NULL";
    if (type) {
        sql += " AND vehicle_type = ?";
    }
    sql += " ORDER BY entered_at ASC";
    SQLite::Statement query(m_db, sql);
    bindText(query, 1, m_parking.id);
    if (type) {
        bindText(query, 2, code(*type));
    }
    return readSessions(query, m_parking.helmetPrice);
}

QString ParkSessionStore::normalizeQuery(const QString& query) {
    QString out;
    const QString upper = query.trimmed().toUpper();
    out.reserve(upper.size());
    for (QChar c : upper) {
        if (!c.isSpace()) {
            out += c;
        }
    }
    return out;
}

std::vector<ParkingSession> ParkSessionStore::history(const HistoryFilter& filter,
                                                      int limit) const {
    QStringList clauses{QStringLiteral("parking_id = ?"), QStringLiteral("entered_at >= ?"),
                        QStringLiteral("entered_at <= ?")};
    std::vector<DbValue> params{m_parking.id, iso(filter.from), iso(filter.to)};
    if (filter.vehicleType) {
        clauses << QStringLiteral("vehicle_type = ?");
        params.emplace_back(code(*filter.vehicleType));
    }
    if (filter.status == StatusFilter::inside) {
        clauses << QStringLiteral("exited_at IS NULL");
    } else if (filter.status == StatusFilter::exited) {
        clauses << QStringLiteral("exited_at IS NOT NULL");
    }
    const QString q = normalizeQuery(filter.query);
    if (!q.isEmpty()) {
        clauses << QStringLiteral(
            "(REPLACE(UPPER(COALESCE(license_plate, '')), ' ', '') LIKE ? OR "
            "UPPER(ticket_number) LIKE ?)");
        const QString pattern = u'%' + q + u'%';
        params.emplace_back(pattern);
        params.emplace_back(pattern);
    }
    const QString sql = QStringLiteral("SELECT * FROM parking_sessions WHERE ") +
                        clauses.join(QStringLiteral(" AND ")) +
                        QStringLiteral(" ORDER BY entered_at DESC LIMIT ?");
    SQLite::Statement query(m_db, sql.toStdString());
    int index = 1;
    for (const DbValue& value : params) {
        bindValue(query, index++, value);
    }
    query.bind(index, static_cast<int64_t>(limit));
    return readSessions(query, m_parking.helmetPrice);
}

ParkingStats ParkSessionStore::stats(const LocalDateTime& now) const {
    const QString today = iso(now.startOfDay());
    const QString month = iso(firstOfMonth(now.year(), now.month()));
    ParkingStats s;
    // Two small index reads instead of one pass over every stay of the parking: the open
    // stays through their partial index, then this month's entries (today's among them)
    // through the covering index.
    SQLite::Statement inside(m_db,
                             "SELECT COUNT(*) FROM parking_sessions "
                             "WHERE parking_id = ? AND exited_at IS NULL");
    bindText(inside, 1, m_parking.id);
    inside.executeStep();
    s.inside = inside.getColumn(0).getInt64();

    SQLite::Statement sums(m_db,
                           "SELECT "
                           "COALESCE(SUM(entered_at >= ?1), 0), "
                           "COALESCE(SUM(CASE WHEN entered_at >= ?1 THEN amount END), 0), "
                           "COALESCE(SUM(amount), 0) "
                           "FROM parking_sessions WHERE parking_id = ?3 AND entered_at >= ?2");
    bindText(sums, 1, today);
    bindText(sums, 2, month);
    bindText(sums, 3, m_parking.id);
    sums.executeStep();
    s.todayCount = sums.getColumn(0).getInt64();
    s.todayTotal = sums.getColumn(1).getInt64();
    s.monthTotal = sums.getColumn(2).getInt64();
    return s;
}

std::map<VehicleType, RevenuePoint> ParkSessionStore::byVehicle(const LocalDateTime& from,
                                                                const LocalDateTime& to) const {
    SQLite::Statement query(m_db,
                            "SELECT vehicle_type, COUNT(*), COALESCE(SUM(amount), 0) "
                            "FROM parking_sessions WHERE parking_id = ? "
                            "AND entered_at >= ? AND entered_at <= ? GROUP BY vehicle_type");
    bindText(query, 1, m_parking.id);
    bindText(query, 2, iso(from));
    bindText(query, 3, iso(to));
    std::map<VehicleType, RevenuePoint> out;
    while (query.executeStep()) {
        const DbRow row = DbRow::fromStatement(query);
        const VehicleType type = vehicleTypeFromDb(row.text(QStringLiteral("vehicle_type")));
        // Codes that read as the same type (unknown ones count as moto) add up.
        RevenuePoint& point = out[type];
        point.date = from;
        point.count += query.getColumn(1).getInt64();
        point.total += query.getColumn(2).getInt64();
    }
    return out;
}

std::vector<RevenuePoint> ParkSessionStore::revenueByDay(const LocalDateTime& from,
                                                         const LocalDateTime& to) const {
    std::vector<RevenuePoint> out;
    const LocalDateTime start = from.startOfDay();
    if (start > to) {
        return out;
    }
    SQLite::Statement query(m_db,
                            "SELECT substr(entered_at, 1, 10), COUNT(*), COALESCE(SUM(amount), 0) "
                            "FROM parking_sessions WHERE parking_id = ? "
                            "AND entered_at >= ? AND entered_at <= ? "
                            "GROUP BY substr(entered_at, 1, 10)");
    bindText(query, 1, m_parking.id);
    bindText(query, 2, iso(start));
    bindText(query, 3, iso(HistoryFilter::dayEnd(to)));
    QHash<QString, std::pair<std::int64_t, Money>> byDate;
    while (query.executeStep()) {
        byDate.insert(QString::fromStdString(query.getColumn(0).getString()),
                      {query.getColumn(1).getInt64(), query.getColumn(2).getInt64()});
    }
    for (LocalDateTime day = start; day <= to; day = day.addDays(1)) {
        const auto found = byDate.value(iso(day).left(10), {0, 0});
        out.push_back({day, found.first, found.second});
    }
    return out;
}

std::vector<RevenuePoint> ParkSessionStore::revenueByMonth(int year) const {
    const QString yearText = QString::number(year);
    // The range on entered_at selects the same rows as the prefix test and lets the index
    // answer: every text starting with "2025" lies in ["2025", "2026").
    SQLite::Statement query(m_db,
                            "SELECT substr(entered_at, 1, 7), COUNT(*), COALESCE(SUM(amount), 0) "
                            "FROM parking_sessions WHERE parking_id = ? "
                            "AND entered_at >= ? AND entered_at < ? "
                            "AND substr(entered_at, 1, 4) = ? "
                            "GROUP BY substr(entered_at, 1, 7)");
    bindText(query, 1, m_parking.id);
    bindText(query, 2, yearText);
    bindText(query, 3, QString::number(static_cast<qint64>(year) + 1));
    bindText(query, 4, yearText);
    QHash<QString, std::pair<std::int64_t, Money>> byMonth;
    while (query.executeStep()) {
        byMonth.insert(QString::fromStdString(query.getColumn(0).getString()),
                       {query.getColumn(1).getInt64(), query.getColumn(2).getInt64()});
    }
    std::vector<RevenuePoint> out;
    for (int month = 1; month <= 12; ++month) {
        const QString key = yearText + u'-' + QString::number(month).rightJustified(2, u'0');
        const auto found = byMonth.value(key, {0, 0});
        out.push_back({firstOfMonth(year, month), found.first, found.second});
    }
    return out;
}

std::vector<DbRow> ParkSessionStore::monthRows(int year, int month) const {
    const LocalDateTime start = firstOfMonth(year, month);
    const LocalDateTime end = start.addMonths(1);
    SQLite::Statement query(m_db,
                            "SELECT * FROM parking_sessions WHERE parking_id = ? "
                            "AND entered_at >= ? AND entered_at < ? ORDER BY entered_at ASC");
    bindText(query, 1, m_parking.id);
    bindText(query, 2, iso(start));
    bindText(query, 3, iso(end));
    std::vector<DbRow> rows;
    while (query.executeStep()) {
        rows.push_back(DbRow::fromStatement(query));
    }
    return rows;
}

ParkingSession ParkSessionStore::sessionFromRow(const DbRow& row, Money helmetPrice) {
    ParkingSession s;
    s.id = row.integer(QStringLiteral("id"));
    s.vehicleType = vehicleTypeFromDb(row.text(QStringLiteral("vehicle_type")));
    s.ticketNumber = row.text(QStringLiteral("ticket_number")).value_or(QString());
    s.enteredAt =
        LocalDateTime::parseOrThrow(row.text(QStringLiteral("entered_at")).value_or(QString()));
    s.helmetCount = static_cast<int>(row.integer(QStringLiteral("helmet_count")).value_or(0));
    s.helmetPrice = helmetPrice;
    s.price = row.integer(QStringLiteral("amount")).value_or(0) - s.helmetCount * helmetPrice;
    s.licensePlate = row.text(QStringLiteral("license_plate")).value_or(QString());
    s.plateCaptureMethod =
        plateCaptureMethodFromDb(row.text(QStringLiteral("plate_capture_method")));
    const DbValue& verified = row.value(QStringLiteral("plate_verified"));
    const auto* verifiedInt = std::get_if<std::int64_t>(&verified);
    s.plateVerified = verifiedInt != nullptr && *verifiedInt == 1;
    s.platePhotoPath = row.text(QStringLiteral("plate_photo_path"));
    s.exitedAt = optionalTime(row.text(QStringLiteral("exited_at")));
    s.parkingId = row.text(QStringLiteral("parking_id"));
    s.enteredBy = row.text(QStringLiteral("entered_by"));
    s.exitedBy = row.text(QStringLiteral("exited_by"));
    return s;
}

}  // namespace tambelio
