#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace SQLite {
class Statement;
}

namespace tambelio {

// One SQLite value with its own storage class: NULL, INTEGER, REAL, TEXT or BLOB.
using DbValue = std::variant<std::monostate, std::int64_t, double, QString, QByteArray>;

inline bool isNull(const DbValue& v) {
    return std::holds_alternative<std::monostate>(v);
}

// A database row: column names with their values, in column order.
class DbRow {
public:
    DbRow() = default;
    DbRow(std::initializer_list<std::pair<QString, DbValue>> cells) : m_cells(cells) {}

    void set(const QString& column, DbValue value);
    bool has(const QString& column) const;
    // NULL for a column the row does not have.
    const DbValue& value(const QString& column) const;
    // NULL, and a column the row does not have, read as absent; numbers as their text.
    std::optional<QString> text(const QString& column) const;
    std::optional<std::int64_t> integer(const QString& column) const;

    const std::vector<std::pair<QString, DbValue>>& cells() const& { return m_cells; }
    // By value on a temporary row, so that `for (… : row().cells())` stays valid.
    std::vector<std::pair<QString, DbValue>> cells() && { return std::move(m_cells); }
    QStringList columns() const;
    bool operator==(const DbRow&) const = default;

    // The current row of a statement that has just stepped onto a row.
    static DbRow fromStatement(const SQLite::Statement& statement);

private:
    friend class DbRowReader;
    std::vector<std::pair<QString, DbValue>> m_cells;
};

// The value of one column of a statement's current row, with its own storage class.
DbValue columnValue(const SQLite::Statement& statement, int index);
// Conversions shared by DbRow and direct column reads: NULL reads as absent, numbers as their
// text; text that is a whole number as that number.
std::optional<QString> textOf(const DbValue& value);
std::optional<std::int64_t> integerOf(const DbValue& value);

// Reads many rows of one statement: the column names are read once and shared by the rows.
class DbRowReader {
public:
    explicit DbRowReader(const SQLite::Statement& statement);
    DbRow read() const;
    // The position of a column, or -1.
    int indexOf(const QString& column) const;

private:
    const SQLite::Statement& m_statement;
    QStringList m_names;
};

}  // namespace tambelio
