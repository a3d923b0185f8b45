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

std::optional<QString> DbRow::text(const QString& column) const {
    const DbValue& v = value(column);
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

std::optional<std::int64_t> DbRow::integer(const QString& column) const {
    const DbValue& v = value(column);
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

QStringList DbRow::columns() const {
    QStringList names;
    names.reserve(static_cast<qsizetype>(m_cells.size()));
    for (const auto& cell : m_cells) {
        names << cell.first;
    }
    return names;
}

DbRow DbRow::fromStatement(const SQLite::Statement& statement) {
    DbRow row;
    const int count = statement.getColumnCount();
    row.m_cells.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const SQLite::Column column = statement.getColumn(i);
        DbValue value;
        switch (column.getType()) {
            case SQLITE_INTEGER:
                value = static_cast<std::int64_t>(column.getInt64());
                break;
            case SQLITE_FLOAT:
                value = column.getDouble();
                break;
            case SQLITE_TEXT:
                value = QString::fromUtf8(column.getText(), column.getBytes());
                break;
            case SQLITE_BLOB:
                value = QByteArray(static_cast<const char*>(column.getBlob()), column.getBytes());
                break;
            default:
                break;
        }
        row.m_cells.emplace_back(QString::fromUtf8(column.getName()), std::move(value));
    }
    return row;
}

}  // namespace tambelio
