#pragma once

#include <QString>
#include <cstdint>

namespace SQLite {
class Database;
}

namespace tambelio {

struct KeptTable;

// Ticket numbering needs, before every entry, how many stored numbers start with a prefix and
// a dash. Counting them grows with every stay ever recorded, so the database keeps the answer
// itself: a small table of counts per text before the first dash, maintained by triggers on
// the stays table. Any program that writes the file through SQLite (an older release, the
// sqlite3 tool) keeps it right, since the triggers live in the file.

KeptTable ticketPrefixCountsTable();

// Whether the counts table and all its triggers are in the file.
bool hasTicketPrefixCounts(SQLite::Database& db);

// Creates the counts table and its triggers, filled from the stored stays, when any of them is
// missing; a file that has them all is left untouched.
void ensureTicketPrefixCounts(SQLite::Database& db);

// The number of stays, of every parking, whose ticket number matches `prefix` + "-%" with
// SQL LIKE (ASCII letters in either case).
std::int64_t countTicketsWithPrefix(SQLite::Database& db, const QString& prefix);

}  // namespace tambelio
