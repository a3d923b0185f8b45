#include "core/db_row.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <QStringList>
#include <cmath>

namespace tambelio {

namespace {
const DbValue kNull{};
}

void DbRow::set(const QString& column, DbValue value) {
    for (auto& cell : m_cells) {
        if (cell.first == column) {
            cell.second = std::move(value);
            return;
        }
    }
    m_cells.emplace_back(column, std::move(value));
}

bool DbRow::has(const QString& column) const {
    for (const auto& cell : m_cells) {
        if (cell.first == column) {
            return true;
        }
    }
    return false;
}

const DbValue& DbRow::value(const QString& column) const {
    for (const auto& cell : m_cells) {
        if (cell.first == column) {
            return cell.second;
        }
    }
    return kNull;
}

std::optional<QString> textOf(const DbValue& v) {
    if (const auto* s = std::get_if<QString>(&v)) {
        return *s;
    }
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        return QString::number(*i);
    }
    if (const auto* d = std::get_if<double>(&v)) {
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
        if (std::isfinite(*d) && std::abs(*d) < 9.2e18) {
            return static_cast<std::int64_t>(*d);
        }
        return std::nullopt;
    }
    if (const auto* s = std::get_if<QString>(&v)) {
        bool ok = false;
        const qlonglong parsed = s->trimmed().toLongLong(&ok);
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

QStringList DbRow::columns() const {
    QStringList names;
    names.reserve(static_cast<qsizetype>(m_cells.size()));
    for (const auto& cell : m_cells) {
        names << cell.first;
    }
    return names;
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

DbRow DbRow::fromStatement(const SQLite::Statement& statement) {
    return DbRowReader(statement).read();
}

DbRowReader::DbRowReader(const SQLite::Statement& statement) : m_statement(statement) {
    const int count = statement.getColumnCount();
    m_names.reserve(count);
    for (int i = 0; i < count; ++i) {
        m_names << QString::fromUtf8(statement.getColumnName(i));
    }
}

DbRow DbRowReader::read() const {
    DbRow row;
    row.m_cells.reserve(static_cast<std::size_t>(m_names.size()));
    for (int i = 0; i < m_names.size(); ++i) {
        row.m_cells.emplace_back(m_names[i], columnValue(m_statement, i));
    }
    return row;
}

int DbRowReader::indexOf(const QString& column) const {
    return static_cast<int>(m_names.indexOf(column));
}

}  // namespace tambelio
