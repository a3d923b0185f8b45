#pragma once

#include <string>
#include <vector>

namespace SQLite {
class Database;
}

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
    // Fills the new, empty table from the stored stays.
    std::string fill;
    std::vector<Trigger> triggers;
};

// Whether the table and all its triggers are in the file.
bool hasKeptTable(SQLite::Database& db, const KeptTable& table);

// Builds the table and its triggers again, filled from the stored stays, when any of them is
// missing; a file that has them all is left untouched.
void ensureKeptTable(SQLite::Database& db, const KeptTable& table);

}  // namespace tambelio
