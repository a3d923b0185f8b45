#pragma once

namespace SQLite {
class Database;
}

namespace tambelio {

struct KeptTable;

// The reports read a year of figures on every change of choice; summing a year of stays grows
// with the traffic, so the file keeps, per parking, month ("2025-03", the first seven
// characters of the entry time) and vehicle type code, the number of stays and their total in
// table revenue_month_sums, kept by triggers on the stays table. Stays without a parking are
// not counted.

KeptTable revenueMonthSumsTable();

bool hasRevenueMonthSums(SQLite::Database& db);

// Builds the table and its triggers from the stored stays when any of them is missing.
void ensureRevenueMonthSums(SQLite::Database& db);

}  // namespace tambelio
