#pragma once

#include <SQLiteCpp/Statement.h>

#include <QString>
#include <optional>

#include "core/db_row.h"

namespace tambelio {

// Binding helpers: every value goes into a statement as a positional parameter.
void bindValue(SQLite::Statement& statement, int index, const DbValue& value);
void bindText(SQLite::Statement& statement, int index, const QString& text);
void bindOptionalText(SQLite::Statement& statement, int index, const std::optional<QString>& text);

// Inserts (or replaces, with `orReplace`) a row given as column names and values.
void insertRow(SQLite::Database& db, const QString& table, const DbRow& row,
               bool orReplace = false);

}  // namespace tambelio
