/*
 * Holds database rows as typed values and reads them from SQLite statements. A DbRowReader takes
 * the column names once; each read() then builds a DbRow from the statement's current row,
 * pointing at that same name list, while the caller steps the statement between reads. Lookups by
 * name go through indexOf, and text() and integer() convert what they find with textOf and
 * integerOf. A shared name list is never modified, so a row that gains a column gets a list of its
 * own.
 */
#include "core/db_row.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <QStringList>
#include <cmath>

namespace tambelio {

namespace {
// DbRow::value returns a reference, so a missing column needs a NULL that outlives the call.
const DbValue kNull{};
}

DbRow::DbRow(std::initializer_list<std::pair<QString, DbValue>> cells) {
    QStringList names;
    m_values.reserve(cells.size());
    for (const auto& [column, value] : cells) {
        names << column;
        m_values.push_back(value);
    }
    m_names = std::make_shared<const QStringList>(std::move(names));
}

int DbRow::indexOf(const QString& column) const {
    // A default-built row has no name list, which counts as having no columns.
    return m_names ? static_cast<int>(m_names->indexOf(column)) : -1;
}

void DbRow::set(const QString& column, DbValue value) {
    const int index = indexOf(column);
    if (index >= 0) {
        m_values[static_cast<std::size_t>(index)] = std::move(value);
        return;
    }
    // A new column: the names are this row's own from now on.
    QStringList names = columns();
    names << column;
    m_names = std::make_shared<const QStringList>(std::move(names));
    m_values.push_back(std::move(value));
}

const DbValue& DbRow::value(const QString& column) const {
    const int index = indexOf(column);
    return index >= 0 ? m_values[static_cast<std::size_t>(index)] : kNull;
}

std::vector<std::pair<QString, DbValue>> DbRow::cells() const {
    std::vector<std::pair<QString, DbValue>> out;
    out.reserve(m_values.size());
    for (int i = 0; i < size(); ++i) {
        out.emplace_back(columnAt(i), valueAt(i));
    }
    return out;
}

// Column order counts, and so does the storage class: integer 1 and real 1.0 are different variant
// alternatives and compare unequal.
bool DbRow::operator==(const DbRow& other) const {
    return columns() == other.columns() && m_values == other.m_values;
}

std::optional<QString> textOf(const DbValue& v) {
    if (const auto* s = std::get_if<QString>(&v)) {
        return *s;
    }
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        return QString::number(*i);
    }
    if (const auto* d = std::get_if<double>(&v)) {
        // 17 significant digits are enough to read the same double back, at the price of long
        // texts: 0.1 gives 0.10000000000000001.
        return QString::number(*d, 'g', 17);
    }
    if (const auto* b = std::get_if<QByteArray>(&v)) {
        return QString::fromUtf8(*b);
    }
    return std::nullopt;
}

std::optional<std::int64_t> integerOf(const DbValue& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        return *i;
    }
    if (const auto* d = std::get_if<double>(&v)) {
        // The bound stays just under 2^63 (about 9.22e18), past which the cast would be undefined;
        // NaN and infinities are refused as well. The cast cuts towards zero, so 2.9 gives 2 and
        // -2.9 gives -2.
        if (std::isfinite(*d) && std::abs(*d) < 9.2e18) {
            return static_cast<std::int64_t>(*d);
        }
        return std::nullopt;
    }
    if (const auto* s = std::get_if<QString>(&v)) {
        bool ok = false;
        const qlonglong parsed = s->trimmed().toLongLong(&ok);
        // "42" with spaces around it gives 42; "42.0", an empty text and a number too large for 64
        // bits give none.
        return ok ? std::optional<std::int64_t>(parsed) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> DbRow::text(const QString& column) const {
    return textOf(value(column));
}

std::optional<std::int64_t> DbRow::integer(const QString& column) const {
    return integerOf(value(column));
}

DbValue columnValue(const SQLite::Statement& statement, int index) {
    const SQLite::Column column = statement.getColumn(index);
    switch (column.getType()) {
        case SQLITE_INTEGER:
            return static_cast<std::int64_t>(column.getInt64());
        case SQLITE_FLOAT:
            return column.getDouble();
        case SQLITE_TEXT:
            return QString::fromUtf8(column.getText(), column.getBytes());
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(column.getBlob()), column.getBytes());
        default:
            return {};
    }
}

// Builds a reader for a single row, so nothing is shared between calls; a loop over many rows
// should keep one DbRowReader instead.
DbRow DbRow::fromStatement(const SQLite::Statement& statement) {
    return DbRowReader(statement).read();
}

// The statement is kept by reference and must outlive the reader.
DbRowReader::DbRowReader(const SQLite::Statement& statement) : m_statement(statement) {
    const int count = statement.getColumnCount();
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i) {
        names << QString::fromUtf8(statement.getColumnName(i));
    }
    m_names = std::make_shared<const QStringList>(std::move(names));
    m_shared.resize(static_cast<std::size_t>(count));
    m_sharing.assign(static_cast<std::size_t>(count), true);
}

// Returns a QString already built from the same bytes when the column has one. Copies of a QString
// share their buffer, so a repeated text costs a lookup instead of a decoding and an allocation.
DbValue DbRowReader::value(int index) const {
    const auto i = static_cast<std::size_t>(index);
    if (!m_sharing[i]) {
        return columnValue(m_statement, index);
    }
    const SQLite::Column column = m_statement.getColumn(index);
    // SQLite types each value rather than the column, so this is checked on every row.
    if (column.getType() != SQLITE_TEXT) {
        return columnValue(m_statement, index);
    }
    const char* text = column.getText();
    const int bytes = column.getBytes();
    auto& shared = m_shared[i];
    // The key borrows SQLite's buffer for the lookup only. The insert below makes a real copy,
    // because that buffer is gone after the next step.
    const auto found = shared.constFind(QByteArray::fromRawData(text, bytes));
    if (found != shared.cend()) {
        return *found;
    }
    QString value = QString::fromUtf8(text, bytes);
    // With a limit of 32, the 33rd distinct text is still returned but ends sharing for this
    // column for good. Rows already read keep their strings.
    if (shared.size() < kMaxShared) {
        shared.insert(QByteArray(text, bytes), value);
    } else {
        // Many distinct texts (numbers, dates, plates): sharing would only cost.
        m_sharing[i] = false;
        shared.clear();
    }
    return value;
}

DbRow DbRowReader::read() const {
    DbRow row;
    row.m_names = m_names;
    row.m_values.reserve(static_cast<std::size_t>(m_names->size()));
    for (int i = 0; i < m_names->size(); ++i) {
        row.m_values.push_back(value(i));
    }
    return row;
}

int DbRowReader::indexOf(const QString& column) const {
    return static_cast<int>(m_names->indexOf(column));
}

}  // namespace tambelio
