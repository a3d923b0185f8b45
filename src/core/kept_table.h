#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace SQLite {
class Column;
class Database;
}  // namespace SQLite

namespace tambelio {

// A table of figures derived from the stays that triggers on the stays table keep current, so
// a read costs the same at a thousand stays as at a million. The triggers live in the file:
// any program that writes it through SQLite keeps the figures right.
struct KeptTable {
    struct Trigger {
        std::string name;
        // What follows "CREATE TRIGGER <name> ".
        std::string definition;
    };
    std::string name;
    std::string create;
    // The table's columns, comma-separated, in the order `recount` gives them.
    std::string columns;
    // The table's rows counted afresh from the stored stays.
    std::string recount;
    std::vector<Trigger> triggers;
    // Whether the table holds exactly what `recount` gives. The triggers miss rows that another
    // program replaces (INSERT OR REPLACE without recursive triggers), and a table edited by
    // hand is not theirs to mend, so only a recount can tell. Run inside one read transaction,
    // so that the stays and the table are seen at the same moment. Counted in one ordered pass
    // over an index rather than by `recount`, whose GROUP BY sorts every stay.
    bool (*matchesRecount)(SQLite::Database& db) = nullptr;
};

// Whether the table and all its triggers are in the file.
bool hasKeptTable(SQLite::Database& db, const KeptTable& table);

// Builds the table and its triggers again, filled from the stored stays, when any of them is
// missing; a file that has them all is left untouched.
void ensureKeptTable(SQLite::Database& db, const KeptTable& table);

// The kept tables of the file: the ticket counts and the monthly sums.
std::vector<KeptTable> keptTables();

// A column's text as SQLite holds it (empty for NULL), valid until the statement moves on.
std::string_view columnText(const SQLite::Column& column);

// The first `count` characters of UTF-8 text, as SQL's substr(text, 1, count) takes them.
std::string_view leadingCharacters(std::string_view text, int count);

// A double sum read as SQLite's CAST(... AS INTEGER) reads it: truncated, and clamped to 64 bits.
std::int64_t castToInteger(double sum);

// Empties the table and fills it again from the stays; the caller holds the write transaction.
void refillKeptTable(SQLite::Database& db, const KeptTable& table);

}  // namespace tambelio
