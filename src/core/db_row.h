#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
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

// A database row: column names with their values, in column order. Rows read from one
// statement share a single list of names, so a month of rows costs little more than its
// values.
class DbRow {
public:
    DbRow() = default;
    DbRow(std::initializer_list<std::pair<QString, DbValue>> cells);

    void set(const QString& column, DbValue value);
    bool has(const QString& column) const { return indexOf(column) >= 0; }
    // NULL for a column the row does not have.
    const DbValue& value(const QString& column) const;
    // NULL, and a column the row does not have, read as absent; numbers as their text.
    std::optional<QString> text(const QString& column) const;
    std::optional<std::int64_t> integer(const QString& column) const;

    int size() const { return static_cast<int>(m_values.size()); }
    const QString& columnAt(int index) const { return (*m_names)[index]; }
    const DbValue& valueAt(int index) const { return m_values[static_cast<std::size_t>(index)]; }
    // Names with their values, in column order (a copy).
    std::vector<std::pair<QString, DbValue>> cells() const;
    QStringList columns() const { return m_names ? *m_names : QStringList(); }
    bool operator==(const DbRow& other) const;

    // The current row of a statement that has just stepped onto a row.
    static DbRow fromStatement(const SQLite::Statement& statement);

private:
    friend class DbRowReader;
    int indexOf(const QString& column) const;

    std::shared_ptr<const QStringList> m_names;
    std::vector<DbValue> m_values;
};

// The value of one column of a statement's current row, with its own storage class.
DbValue columnValue(const SQLite::Statement& statement, int index);
// Conversions shared by DbRow and direct column reads: NULL reads as absent, numbers as their
// text; text that is a whole number as that number.
std::optional<QString> textOf(const DbValue& value);
std::optional<std::int64_t> integerOf(const DbValue& value);

// Reads many rows of one statement: the column names are read once and shared by the rows,
// and so are the texts of columns with few distinct values (types, codes, parking ids, user
// names), which spares an allocation per cell on long reads.
class DbRowReader {
public:
    explicit DbRowReader(const SQLite::Statement& statement);
    DbRow read() const;
    // One column of the current row.
    DbValue value(int index) const;
    // The position of a column, or -1.
    int indexOf(const QString& column) const;

private:
    static constexpr int kMaxShared = 32;

    const SQLite::Statement& m_statement;
    std::shared_ptr<const QStringList> m_names;
    // Per column: the texts seen so far, until the column proves to have many distinct ones.
    mutable std::vector<QHash<QByteArray, QString>> m_shared;
    mutable std::vector<bool> m_sharing;
};

}  // namespace tambelio
