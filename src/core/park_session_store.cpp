/*
 * Writes the stays of one parking to the parking_sessions table and reads them back as records,
 * lists, figures and revenue series. A write goes from the record to a row of named cells; a read
 * goes the other way through mapSession, which the statement readers and sessionFromRow share.
 * Dates are stored as ISO text and compared as text, so each range query relies on text order
 * being time order. The store keeps its own copy of the parking, and the helmet price in it splits
 * a stored amount into vehicle and helmets. Queries lean on the indexes, ticket counts and monthly
 * sums that openParkDatabase sets up, so the connection should come from there.
 */
#include "core/park_session_store.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QStringList>
#include <array>
#include <memory>

#include "core/db_bind.h"
#include "core/errors.h"
#include "core/text_format.h"
#include "core/ticket_counter.h"

namespace tambelio {

namespace {

// The one text form used both for stored dates and for query bounds. A bound written in another
// format would still compare, but as text, and would silently select the wrong stays.
QString iso(const LocalDateTime& t) {
    return t.toIsoString();
}

// Absent text means no date, as for a vehicle still inside. Text that is present must parse: a
// damaged exit date throws rather than making the stay look open.
std::optional<LocalDateTime> optionalTime(const std::optional<QString>& text) {
    if (!text) {
        return std::nullopt;
    }
    return LocalDateTime::parseOrThrow(*text);
}

LocalDateTime firstOfMonth(int year, int month) {
    return LocalDateTime::fromParts(year, month, 1);
}

// The columns a stay is read from.
enum SessionColumn {
    // The order matches the names in columnName one for one, and kColumnCount stays last because
    // it sizes the arrays. A new column goes in at the same place in both lists.
    kId,
    kTicket,
    kType,
    kEntered,
    kHelmets,
    kAmount,
    kPlate,
    kMethod,
    kVerified,
    kPhoto,
    kExited,
    kParking,
    kEnteredBy,
    kExitedBy,
    kColumnCount
};

// Static, so the strings are built once and the returned reference stays valid for the caller.
const QString& columnName(SessionColumn column) {
    static const QString kNames[kColumnCount] = {QStringLiteral("id"),
                                                 QStringLiteral("ticket_number"),
                                                 QStringLiteral("vehicle_type"),
                                                 QStringLiteral("entered_at"),
                                                 QStringLiteral("helmet_count"),
                                                 QStringLiteral("amount"),
                                                 QStringLiteral("license_plate"),
                                                 QStringLiteral("plate_capture_method"),
                                                 QStringLiteral("plate_verified"),
                                                 QStringLiteral("plate_photo_path"),
                                                 QStringLiteral("exited_at"),
                                                 QStringLiteral("parking_id"),
                                                 QStringLiteral("entered_by"),
                                                 QStringLiteral("exited_by")};
    return kNames[column];
}

// One mapping for a row already read and for a statement read in place; `valueAt` gives the
// value of a column.
template <typename ValueAt>
ParkingSession mapSession(const ValueAt& valueAt, Money helmetPrice) {
    ParkingSession s;
    s.id = integerOf(valueAt(kId));
    s.vehicleType = vehicleTypeFromDb(textOf(valueAt(kType)));
    s.ticketNumber = textOf(valueAt(kTicket)).value_or(QString());
    // Unlike the exit, the entry date is required: NULL becomes an empty text and goes through the
    // same strict parse, with no default date put in its place.
    s.enteredAt = LocalDateTime::parseOrThrow(textOf(valueAt(kEntered)).value_or(QString()));
    s.helmetCount = static_cast<int>(integerOf(valueAt(kHelmets)).value_or(0));
    // Worked case: amount 500 with 2 helmets at 100 gives a price of 300, and amount() adds the
    // 200 back to 500. If helmets have since risen to 300, the price reads as -100 but amount() is
    // still 500. The split moves with the tariff; the total does not.
    s.helmetPrice = helmetPrice;
    // The stored amount is the truth: the vehicle price is what remains after the helmets at
    // today's helmet price.
    s.price = saturatingSub(integerOf(valueAt(kAmount)).value_or(0),
                            saturatingMul(helmetPrice, s.helmetCount));
    s.licensePlate = textOf(valueAt(kPlate)).value_or(QString());
    s.plateCaptureMethod = plateCaptureMethodFromDb(textOf(valueAt(kMethod)));
    // Only the integer 1 counts as verified. NULL, text or any other number reads as false. The
    // variant is held in a local because get_if returns a pointer into it.
    const DbValue verified = valueAt(kVerified);
    const auto* verifiedInt = std::get_if<std::int64_t>(&verified);
    s.plateVerified = verifiedInt != nullptr && *verifiedInt == 1;
    s.platePhotoPath = textOf(valueAt(kPhoto));
    s.exitedAt = optionalTime(textOf(valueAt(kExited)));
    s.parkingId = textOf(valueAt(kParking));
    s.enteredBy = textOf(valueAt(kEnteredBy));
    s.exitedBy = textOf(valueAt(kExitedBy));
    return s;
}

// With `unreadable`, a row whose dates do not read is left out and its ticket number noted.
std::vector<ParkingSession> readSessions(SQLite::Statement& query, Money helmetPrice,
                                         QStringList* unreadable = nullptr) {
    // Column positions are looked up by name once, before the first row, so that reading many rows
    // costs no name search. SELECT * may return the columns in any order, since upgraded files had
    // some of them added later.
    int positions[kColumnCount];
    const DbRowReader reader(query);
    for (int c = 0; c < kColumnCount; ++c) {
        positions[c] = reader.indexOf(columnName(static_cast<SessionColumn>(c)));
    }
    const auto valueAt = [&](SessionColumn c) {
        // A column the result does not have reads as an empty value, and mapSession then applies
        // its usual default for it.
        return positions[c] < 0 ? DbValue() : reader.value(positions[c]);
    };
    std::vector<ParkingSession> out;
    while (query.executeStep()) {
        // Without a list to report to, the first unreadable row throws and the whole read fails.
        // Callers that pass one get the remaining stays.
        if (unreadable == nullptr) {
            out.push_back(mapSession(valueAt, helmetPrice));
            continue;
        }
        // Only StateError is absorbed. A database error from executeStep is raised outside this
        // block and still reaches the caller.
        try {
            out.push_back(mapSession(valueAt, helmetPrice));
        } catch (const StateError&) {
            const QString ticket = textOf(valueAt(kTicket)).value_or(QString());
            *unreadable << (ticket.isEmpty() ? u'#' + textOf(valueAt(kId)).value_or(QString())
                                             : ticket);
        }
    }
    return out;
}

}  // namespace

// The database is held by reference and must outlive the store. The parking is held by value: a
// tariff changed elsewhere has no effect here until a new store is built.
ParkSessionStore::ParkSessionStore(SQLite::Database& db, Parking parking, QString deviceId,
                                   QString deviceLetter, std::optional<QString> userName)
    : m_db(db),
      m_parking(std::move(parking)),
      m_deviceId(std::move(deviceId)),
      m_deviceLetter(std::move(deviceLetter)),
      m_userName(std::move(userName)) {
}

// Takes the number of tickets already under this prefix, plus one, padded to six digits: code PG,
// letter A and 41 tickets give "PGA-000042". Padding never cuts, so the millionth ticket simply
// has seven digits. Nothing is reserved here: two calls with no save between them return the same
// text.
QString ParkSessionStore::nextTicketBase() const {
    const QString prefix = m_parking.code + m_deviceLetter;
    const std::int64_t n = countTicketsWithPrefix(m_db, prefix);
    return prefix + u'-' + QString::number(n + 1).rightJustified(6, u'0');
}

// Checks the amount before building the row, so a refused stay leaves nothing in the table. The
// accepted range is 0 to kMaxAmount, 10,000,000 × (1 + 3) = 40,000,000. An amount too large for 64
// bits has been held at the limit by amount(), so it is refused here too instead of wrapping into
// the range.
std::int64_t ParkSessionStore::save(const ParkingSession& session) {
    const Money amount = session.amount();
    if (amount < 0 || amount > kMaxAmount) {
        throw UserError(QStringLiteral("Montant hors limites\u00A0: ") +
                        formatMoney(amount, QStringLiteral("F")) +
                        QStringLiteral(". Vérifiez les tarifs du parking."));
    }
    // The session's id is not part of the row: SQLite assigns a new one, which is what save
    // returns. The single amount is stored, without the price and helmet price it was made of.
    DbRow row{
        {QStringLiteral("ticket_number"), session.ticketNumber},
        {QStringLiteral("vehicle_type"), code(session.vehicleType)},
        {QStringLiteral("entered_at"), iso(session.enteredAt)},
        {QStringLiteral("helmet_count"), std::int64_t{session.helmetCount}},
        {QStringLiteral("amount"), amount},
    };
    const DbRow plate = session.plateColumns();
    for (const auto& cell : plate.cells()) {
        row.set(cell.first, cell.second);
    }
    row.set(QStringLiteral("exited_at"),
            session.exitedAt ? DbValue(iso(*session.exitedAt)) : DbValue());
    // The parking is the store's own, whatever parkingId the session carries, so a stay saved here
    // is found by this store's lists.
    row.set(QStringLiteral("parking_id"), m_parking.id);
    // An author already on the session is kept; the store's user only fills the gap. With neither,
    // the column is NULL.
    const std::optional<QString> enteredBy = session.enteredBy ? session.enteredBy : m_userName;
    row.set(QStringLiteral("entered_by"), enteredBy ? DbValue(*enteredBy) : DbValue());
    row.set(QStringLiteral("device_id"), m_deviceId);
    insertRow(m_db, QStringLiteral("parking_sessions"), row);
    // This is the connection's last inserted id, so it must be read before anything else is
    // inserted on the same connection.
    return m_db.getLastInsertRowid();
}

// The search is not limited to this parking. The text must match exactly, and if several stays
// share a number the one with the lowest id, the first recorded, is returned.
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

// Finds the open stay that already holds this plate in this parking, the latest entry when there
// are several. The plate is compared as given: trimming serves only the blank test. The "+" before
// entered_at likewise keeps the planner from choosing a date-ordered index just to save sorting
// the few rows found.
std::optional<ParkingSession> ParkSessionStore::insideWithPlate(const QString& plate) const {
    // Stays without a plate are stored with NULL, which "=" never matches, so a blank plate has no
    // stay to find.
    if (plate.trimmed().isEmpty()) {
        return std::nullopt;
    }
    // The unary "+" keeps the planner on the plate index, which narrows to this plate's stays
    // however long the history; the open-stays index would walk every vehicle inside.
    SQLite::Statement query(m_db,
                            "SELECT * FROM parking_sessions WHERE license_plate = ? AND "
                            "+parking_id = ? AND exited_at IS NULL ORDER BY +entered_at DESC "
                            "LIMIT 1");
    bindText(query, 1, plate);
    bindText(query, 2, m_parking.id);
    auto found = readSessions(query, m_parking.helmetPrice);
    if (found.empty()) {
        return std::nullopt;
    }
    return found.front();
}

std::optional<ParkingSession> ParkSessionStore::findById(std::int64_t id) const {
    SQLite::Statement query(m_db, "SELECT * FROM parking_sessions WHERE id = ?");
    query.bind(1, static_cast<int64_t>(id));
    auto found = readSessions(query, m_parking.helmetPrice);
    if (found.empty()) {
        return std::nullopt;
    }
    return found.front();
}

// The test for an open stay and the write are one statement, so when two connections scan the same
// ticket only one of them records the exit.
bool ParkSessionStore::markExited(std::int64_t id, const LocalDateTime& exitedAt) {
    // A sheet left open, or a second scan, must not move the exit time nor its author.
    SQLite::Statement update(m_db,
                             "UPDATE parking_sessions SET exited_at = ?, exited_by = ? "
                             "WHERE id = ? AND exited_at IS NULL");
    bindText(update, 1, iso(exitedAt));
    bindOptionalText(update, 2, m_userName);
    update.bind(3, static_cast<int64_t>(id));
    // The id is unique, so at most one row changes. False means either that no such stay exists or
    // that it had already left; the caller has to read the stay to tell which.
    return update.exec() > 0;
}

std::vector<ParkingSession> ParkSessionStore::inside(std::optional<VehicleType> type,
                                                     QStringList* unreadable) const {
    std::string sql = "SELECT * FROM parking_sessions WHERE parking_id = ? AND exited_at IS NULL";
    // The second placeholder exists only when a type is given, so the same condition guards its
    // binding below. Binding it without the clause would fail.
    if (type) {
        sql += " AND vehicle_type = ?";
    }
    sql += " ORDER BY entered_at ASC";
    SQLite::Statement query(m_db, sql);
    bindText(query, 1, m_parking.id);
    if (type) {
        bindText(query, 2, code(*type));
    }
    return readSessions(query, m_parking.helmetPrice, unreadable);
}

// Uppercases and removes all white space, inner spaces included, so " ab 12 cd" becomes "AB12CD".
// history applies the matching UPPER and REPLACE to the stored plate, which lets a plate be found
// however it was spaced.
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

std::vector<ParkingSession> ParkSessionStore::history(const HistoryFilter& filter, int limit,
                                                      QStringList* unreadable, bool* cut) const {
    // Clauses and params grow side by side: the placeholders are unnumbered, so values are bound
    // by position. A new clause must push its values at the same point in the order.
    QStringList clauses{QStringLiteral("parking_id = ?"), QStringLiteral("entered_at >= ?"),
                        QStringLiteral("entered_at <= ?")};
    // Appended one by one: GCC 12 warns wrongly (stringop-overflow) on an initializer list of
    // variants in an optimised build.
    std::vector<DbValue> params;
    // Six is the most there can be: parking, two dates, one type and the search pattern twice.
    params.reserve(6);
    params.emplace_back(m_parking.id);
    params.emplace_back(iso(filter.from));
    params.emplace_back(iso(filter.to));
    if (filter.vehicleType) {
        clauses << QStringLiteral("vehicle_type = ?");
        params.emplace_back(code(*filter.vehicleType));
    }
    if (filter.status == StatusFilter::inside) {
        // This clause is also what makes the INDEXED BY below possible. The index holds open stays
        // only, and SQLite refuses to prepare a statement whose named index is missing or cannot
        // serve its conditions.
        clauses << QStringLiteral("exited_at IS NULL");
    } else if (filter.status == StatusFilter::exited) {
        clauses << QStringLiteral("exited_at IS NOT NULL");
    }
    const QString q = normalizeQuery(filter.query);
    if (!q.isEmpty()) {
        clauses << QStringLiteral(
            "(REPLACE(UPPER(COALESCE(license_plate, '')), ' ', '') LIKE ? OR "
            "UPPER(ticket_number) LIKE ?)");
        // Matches the text anywhere in the plate or the ticket number. It is pushed twice because
        // the clause has two placeholders.
        const QString pattern = u'%' + q + u'%';
        params.emplace_back(pattern);
        params.emplace_back(pattern);
    }
    // The open stays have their own small index; without the hint the planner prefers the
    // date index and reads the whole period.
    const QString table = filter.status == StatusFilter::inside
                              ? QStringLiteral("parking_sessions INDEXED BY idx_sessions_open")
                              : QStringLiteral("parking_sessions");
    const QString where = QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") +
                          clauses.join(QStringLiteral(" AND ")) +
                          QStringLiteral(" ORDER BY entered_at DESC LIMIT ? OFFSET ?");
    // Builds both the list and the probe for further rows from the same conditions and values, so
    // the two cannot disagree about which stays match. LIMIT and OFFSET come last in the text and
    // are therefore bound last.
    const auto prepared = [&](const char* what, int count, int offset) {
        auto statement =
            std::make_unique<SQLite::Statement>(m_db, (QLatin1String(what) + where).toStdString());
        int index = 1;
        for (const DbValue& value : params) {
            bindValue(*statement, index++, value);
        }
        statement->bind(index++, static_cast<int64_t>(count));
        statement->bind(index, static_cast<int64_t>(offset));
        return statement;
    };
    const auto query = prepared("SELECT *", limit, 0);
    std::vector<ParkingSession> stays = readSessions(*query, m_parking.helmetPrice, unreadable);
    // The size of the list cannot tell whether it was cut, since rows left out as unreadable still
    // use up the limit. With a limit of 50, the probe skips 50 rows and asks for one more. A
    // negative limit means no limit in SQLite, so nothing can be cut then.
    if (cut != nullptr) {
        // One row past the limit, read from the same index: the list is cut when it exists.
        *cut = limit >= 0 && prepared("SELECT 1", 1, limit)->executeStep();
    }
    return stays;
}

ParkingStats ParkSessionStore::stats(const LocalDateTime& now) const {
    // Both bounds are starts of periods, and today's is never earlier than the month's. That is
    // why one read from the start of the month also holds every entry of today.
    const QString today = iso(now.startOfDay());
    const QString month = iso(firstOfMonth(now.year(), now.month()));
    ParkingStats s;
    // Sums of amounts use TOTAL, not SUM: SUM fails with "integer overflow" on damaged rows,
    // while TOTAL's floating sum is exact up to 2^53 F and reads back clamped to 64 bits. The
    // same holds for every series below.
    //
    // Two small index reads instead of one pass over every stay of the parking: the open
    // stays through their partial index, then this month's entries (today's among them)
    // through the covering index.
    SQLite::Statement inside(m_db,
                             "SELECT COUNT(*) FROM parking_sessions "
                             "WHERE parking_id = ? AND exited_at IS NULL");
    bindText(inside, 1, m_parking.id);
    inside.executeStep();
    // Every open stay counts, including those that entered on an earlier day or month. The other
    // figures go by entry date, whether or not the vehicle has left.
    s.inside = inside.getColumn(0).getInt64();

    SQLite::Statement sums(m_db,
                           "SELECT "
                           "COALESCE(SUM(entered_at >= ?1), 0), "
                           "TOTAL(CASE WHEN entered_at >= ?1 THEN amount END), "
                           "TOTAL(amount) "
                           "FROM parking_sessions WHERE parking_id = ?3 AND entered_at >= ?2");
    // The placeholders are numbered because today's bound appears twice in the text and is bound
    // once. SUM over no rows is NULL, hence its COALESCE; TOTAL gives 0 by itself.
    bindText(sums, 1, today);
    bindText(sums, 2, month);
    bindText(sums, 3, m_parking.id);
    sums.executeStep();
    s.todayCount = sums.getColumn(0).getInt64();
    s.todayTotal = sums.getColumn(1).getInt64();
    s.monthTotal = sums.getColumn(2).getInt64();
    return s;
}

namespace {

// Codes other than these read as moto and count with it.
constexpr VehicleType kCountedTypes[] = {VehicleType::voiture, VehicleType::tricycle,
                                         VehicleType::velo};

// One pass over the covering index with a sum per type, rather than GROUP BY, which sorts
// a year of rows. Rows from ?2 (included) to ?3 (excluded).
constexpr const char* kSumsByType =
    "SELECT COUNT(*), TOTAL(amount), "
    "COUNT(*) FILTER (WHERE vehicle_type = ?4), TOTAL(amount) FILTER (WHERE vehicle_type = ?4), "
    "COUNT(*) FILTER (WHERE vehicle_type = ?5), TOTAL(amount) FILTER (WHERE vehicle_type = ?5), "
    "COUNT(*) FILTER (WHERE vehicle_type = ?6), TOTAL(amount) FILTER (WHERE vehicle_type = ?6) "
    "FROM parking_sessions WHERE parking_id = ?1 AND entered_at >= ?2 AND entered_at < ?3";

// A type code's place in TypeSums: moto and every code not counted apart first.
std::size_t typeIndex(const QString& typeCode) {
    // Voiture gives 1, tricycle 2 and velo 3. Slot 0 takes "MOTO" and every unknown code, in line
    // with how vehicleTypeFromDb reads them.
    for (std::size_t i = 0; i < std::size(kCountedTypes); ++i) {
        if (typeCode == code(kCountedTypes[i])) {
            return i + 1;
        }
    }
    return 0;
}

// The sums of kSumsByType, by type: moto first, then kCountedTypes.
struct TypeSums {
    // Both arrays use the slots of typeIndex. Changing kCountedTypes means changing the fixed
    // sizes here, the list in points, the bindings in readSums and the columns of kSumsByType
    // together.
    std::array<std::int64_t, 4> count{};
    std::array<Money, 4> total{};

    void add(const TypeSums& other) {
        for (std::size_t i = 0; i < 4; ++i) {
            count[i] += other.count[i];
            total[i] = saturatingAdd(total[i], other.total[i]);
        }
    }
    // A type without a stay gets no entry at all, so callers must not expect four. Each point
    // carries the same given date, which labels the period.
    std::map<VehicleType, RevenuePoint> points(const LocalDateTime& date) const {
        std::map<VehicleType, RevenuePoint> out;
        const VehicleType types[] = {VehicleType::moto, kCountedTypes[0], kCountedTypes[1],
                                     kCountedTypes[2]};
        for (std::size_t i = 0; i < 4; ++i) {
            if (count[i] > 0) {
                out[types[i]] = {date, count[i], total[i]};
            }
        }
        return out;
    }
    // Meaningful only when the other sums cover stays already included in these; otherwise counts
    // would go below zero.
    void subtract(const TypeSums& other) {
        for (std::size_t i = 0; i < 4; ++i) {
            count[i] -= other.count[i];
            total[i] = saturatingSub(total[i], other.total[i]);
        }
    }
    std::int64_t allCount() const { return count[0] + count[1] + count[2] + count[3]; }
    Money allTotal() const {
        return saturatingAdd(saturatingAdd(total[0], total[1]), saturatingAdd(total[2], total[3]));
    }
};

TypeSums readSums(SQLite::Statement& query, const QString& parkingId, const QString& from,
                  const QString& before) {
    // A statement that has been stepped must be reset before it can be bound again, so the caller
    // may use one statement for several ranges.
    query.reset();
    bindText(query, 1, parkingId);
    bindText(query, 2, from);
    bindText(query, 3, before);
    for (int i = 0; i < 3; ++i) {
        // Placeholders ?4 to ?6 take the codes in kCountedTypes order, the same order in which the
        // columns are read below.
        bindText(query, 4 + i, code(kCountedTypes[i]));
    }
    query.executeStep();
    TypeSums sums;
    // Slot 0 starts with the sums of all types, and each counted type is then taken out. With 10
    // stays of which 3 voiture, 1 tricycle and 2 velo, 4 remain: motos together with unknown
    // codes.
    sums.count[0] = query.getColumn(0).getInt64();
    sums.total[0] = query.getColumn(1).getInt64();
    for (std::size_t i = 1; i < 4; ++i) {
        // Each type has two neighbouring columns, count then total, so type 2 is read from columns
        // 4 and 5.
        const int column = 2 * static_cast<int>(i);
        sums.count[i] = query.getColumn(column).getInt64();
        sums.total[i] = query.getColumn(column + 1).getInt64();
        sums.count[0] -= sums.count[i];
        sums.total[0] = saturatingSub(sums.total[0], sums.total[i]);
    }
    return sums;
}

// "entered_at < justAfter(t)" is "entered_at <= t": no stored ISO text holds a character below
// U+0002, so none lies between t and t + U+0001.
QString justAfter(const QString& text) {
    // Also serves as a lower bound: "entered_at >= justAfter(t)" starts strictly after t, which is
    // how yearRevenue picks up what follows the last full second.
    return text + QChar(0x01);
}

}  // namespace

// Both ends are included and used exactly as given, without rounding to whole days. The points are
// dated with the start of the period.
std::map<VehicleType, RevenuePoint> ParkSessionStore::byVehicle(const LocalDateTime& from,
                                                                const LocalDateTime& to) const {
    SQLite::Statement query(m_db, kSumsByType);
    return readSums(query, m_parking.id, iso(from), justAfter(iso(to))).points(from);
}

ParkSessionStore::YearRevenue ParkSessionStore::yearRevenue(int year) const {
    // The months come from the kept monthly sums (see revenue_month_sums.h). The split stops at
    // 31 December 23:59:59.000, as byVehicle over the year does: what entered later that
    // second is read from the stays and taken out.
    const QString yearText = QString::number(year);
    // Gives texts such as "2024-03". Month 13 is used on purpose as an excluded end: "2024-13"
    // sorts after every December text, full dates included, and before "2025-01".
    const auto key = [&](int month) {
        return yearText + u'-' + QString::number(month).rightJustified(2, u'0');
    };
    std::array<TypeSums, 12> months;
    SQLite::Statement sums(m_db,
                           "SELECT month, vehicle_type, n, total FROM revenue_month_sums "
                           "WHERE parking_id = ? AND month >= ? AND month < ?");
    bindText(sums, 1, m_parking.id);
    bindText(sums, 2, key(1));
    bindText(sums, 3, key(13));
    while (sums.executeStep()) {
        bool isNumber = false;
        // Skips the year and its dash: "2024-03" leaves "03", so 3. Rows whose remainder is not a
        // number from 1 to 12 are passed over, which also keeps the array index below in range.
        const int month = QString::fromStdString(sums.getColumn(0).getString())
                              .mid(yearText.size() + 1)
                              .toInt(&isNumber);
        if (!isNumber || month < 1 || month > 12) {
            continue;
        }
        const std::size_t type = typeIndex(QString::fromStdString(sums.getColumn(1).getString()));
        TypeSums& into = months[static_cast<std::size_t>(month - 1)];
        // Added rather than assigned, because several stored codes can share slot 0 within the
        // same month.
        into.count[type] += sums.getColumn(2).getInt64();
        into.total[type] = saturatingAdd(into.total[type], sums.getColumn(3).getInt64());
    }
    YearRevenue out;
    TypeSums byType;
    // Always yields twelve points in calendar order, with zeros for months without stays, so a
    // chart needs no gap filling.
    for (int month = 1; month <= 12; ++month) {
        const TypeSums& read = months[static_cast<std::size_t>(month - 1)];
        byType.add(read);
        out.months.push_back({firstOfMonth(year, month), read.allCount(), read.allTotal()});
    }
    SQLite::Statement lastSecond(m_db, kSumsByType);
    // Taken out after the monthly points were made, so those keep the stays concerned. One entered
    // on 31 December at 23:59:59.400 counts in December's point but not in the split by vehicle,
    // and the two totals can differ by that much.
    byType.subtract(readSums(lastSecond, m_parking.id,
                             justAfter(iso(LocalDateTime::fromParts(year, 12, 31, 23, 59, 59))),
                             key(13)));
    out.byVehicle = byType.points(firstOfMonth(year, 1));
    return out;
}

// Gives one point per calendar day, dated at midnight, with zeros for days without stays. From 3
// May 15:00 to 5 May 10:00 makes three points, and the first and last cover their whole days, not
// just the hours inside the range.
std::vector<RevenuePoint> ParkSessionStore::revenueByDay(const LocalDateTime& from,
                                                         const LocalDateTime& to) const {
    std::vector<RevenuePoint> out;
    const LocalDateTime start = from.startOfDay();
    // A reversed range gives an empty series without running the query.
    if (start > to) {
        return out;
    }
    SQLite::Statement query(m_db,
                            "SELECT substr(entered_at, 1, 10), COUNT(*), TOTAL(amount) "
                            "FROM parking_sessions WHERE parking_id = ? "
                            "AND entered_at >= ? AND entered_at <= ? "
                            "GROUP BY substr(entered_at, 1, 10)");
    bindText(query, 1, m_parking.id);
    bindText(query, 2, iso(start));
    // The loop below includes the day of `to`, so the query has to read that day to its end.
    bindText(query, 3, iso(HistoryFilter::dayEnd(to)));
    QHash<QString, std::pair<std::int64_t, Money>> byDate;
    while (query.executeStep()) {
        byDate.insert(QString::fromStdString(query.getColumn(0).getString()),
                      {query.getColumn(1).getInt64(), query.getColumn(2).getInt64()});
    }
    for (LocalDateTime day = start; day <= to; day = day.addDays(1)) {
        // The first ten characters are the date, the same cut the query makes with substr. The two
        // must stay identical, or the day would be reported as zero.
        const auto found = byDate.value(iso(day).left(10), {0, 0});
        out.push_back({day, found.first, found.second});
    }
    return out;
}

// Returns the rows with every stored column, unparsed, so a damaged date does not stop the read
// here. It would only throw once a row is passed to sessionFromRow.
std::vector<DbRow> ParkSessionStore::monthRows(int year, int month) const {
    const LocalDateTime start = firstOfMonth(year, month);
    // The end is the first of the next month and is excluded, so the month's length does not
    // matter and December runs up to 1 January.
    const LocalDateTime end = start.addMonths(1);
    const auto bindRange = [&](SQLite::Statement& statement) {
        bindText(statement, 1, m_parking.id);
        bindText(statement, 2, iso(start));
        bindText(statement, 3, iso(end));
    };
    // Counted first (from the covering index) so that a month of rows is laid out once.
    // Whole texts: GCC 12 warns wrongly (array-bounds) on a std::string built from pieces.
    SQLite::Statement count(m_db,
                            "SELECT COUNT(*) FROM parking_sessions WHERE parking_id = ? "
                            "AND entered_at >= ? AND entered_at < ?");
    bindRange(count);
    count.executeStep();
    std::vector<DbRow> rows;
    // Only a capacity hint: the rows returned are those the second statement finds, even if a stay
    // was added since the count.
    rows.reserve(static_cast<std::size_t>(count.getColumn(0).getInt64()));

    SQLite::Statement query(m_db,
                            "SELECT * FROM parking_sessions WHERE parking_id = ? "
                            "AND entered_at >= ? AND entered_at < ? ORDER BY entered_at ASC");
    bindRange(query);
    const DbRowReader reader(query);
    while (query.executeStep()) {
        rows.push_back(reader.read());
    }
    return rows;
}

// A small fingerprint of the vehicles inside, to compare with an earlier one without loading the
// list. The count alone would miss one exit and one entry in between: ids 4 and 7 give {2, 11},
// and after 4 leaves and 9 enters it is {2, 16}. With nobody inside it is {0, 0}.
ParkSessionStore::InsideMark ParkSessionStore::insideMark() const {
    // Read from the open stays' own index alone.
    SQLite::Statement query(m_db,
                            "SELECT COUNT(*), COALESCE(SUM(id), 0) FROM parking_sessions "
                            "WHERE parking_id = ? AND exited_at IS NULL");
    bindText(query, 1, m_parking.id);
    query.executeStep();
    // The id is the table's rowid, which SQLite stores in every index entry; that is why summing
    // it needs no visit to the table.
    return {query.getColumn(0).getInt64(), query.getColumn(1).getInt64()};
}

// Looks values up by column name in a row already detached from its statement, then follows the
// same rules as a direct read. The caller supplies the helmet price, and a date that does not
// parse throws.
ParkingSession ParkSessionStore::sessionFromRow(const DbRow& row, Money helmetPrice) {
    return mapSession([&](SessionColumn c) { return row.value(columnName(c)); }, helmetPrice);
}

}  // namespace tambelio
