/*
 * Moves values from Qt types into SQLite statements as bound parameters. insertRow builds one
 * INSERT from a DbRow and passes each cell to bindValue, which picks the binding by the type the
 * variant holds. A value thus keeps its storage class on the way in.
 */
#include "core/db_bind.h"

#include <SQLiteCpp/Database.h>

#include <QStringList>

namespace tambelio {

void bindText(SQLite::Statement& statement, int index, const QString& text) {
    statement.bind(index, text.toStdString());
}

void bindOptionalText(SQLite::Statement& statement, int index, const std::optional<QString>& text) {
    if (text) {
        bindText(statement, index, *text);
    } else {
        // Binding an index without a value stores NULL, so an absent text stays distinct from an
        // empty one.
        statement.bind(index);
    }
}

void bindValue(SQLite::Statement& statement, int index, const DbValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        statement.bind(index, static_cast<int64_t>(*i));
    } else if (const auto* d = std::get_if<double>(&value)) {
        statement.bind(index, *d);
    } else if (const auto* s = std::get_if<QString>(&value)) {
        bindText(statement, index, *s);
    } else if (const auto* b = std::get_if<QByteArray>(&value)) {
        statement.bind(index, b->constData(), static_cast<int>(b->size()));
    } else {
        statement.bind(index);
    }
}

void insertRow(SQLite::Database& db, const QString& table, const DbRow& row, bool orReplace) {
    QStringList columns;
    QStringList marks;
    for (const auto& cell : row.cells()) {
        columns << cell.first;
        marks << QStringLiteral("?");
    }
    // Names enter the SQL unquoted and values stay marks: columns a and b give "(a, b) VALUES (?,
    // ?)".
    const QString sql =
        QStringLiteral("%1 INTO %2 (%3) VALUES (%4)")
            .arg(orReplace ? QStringLiteral("INSERT OR REPLACE") : QStringLiteral("INSERT"), table,
                 columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    SQLite::Statement insert(db, sql.toStdString());
    // SQLite numbers parameters from 1.
    int index = 1;
    for (const auto& cell : row.cells()) {
        bindValue(insert, index++, cell.second);
    }
    insert.exec();
}

}  // namespace tambelio
