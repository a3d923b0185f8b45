#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "core/local_date_time.h"
#include "core/models.h"

namespace SQLite {
class Database;
}

namespace tambelio::bench {

// The shape of a busy installation: one parking and device holding most stays, a few other
// parkings (one sharing the main code), realistic plates, about 50 vehicles inside.
struct DatasetSpec {
    QString path;
    int days = 0;  // how many days up to `now`, whose day is the last
    LocalDateTime now;
    int staysPerDay = 548;  // about a million over five years
};

struct Dataset {
    std::unique_ptr<SQLite::Database> db;
    Parking mainParking;
    std::int64_t stays = 0;
    QString someTicket;  // of the main parking, a few days old
    std::int64_t someOpenId = 0;
};

// Takes "--data-dir=DIR" out of the arguments and makes sure the folder exists: DIR, else
// $TMPDIR/tambelio-bench. The other arguments are left for Google Benchmark.
std::vector<char*> takeDataDirectory(int argc, char** argv, QString& dir);

// Opens the file, building it first when missing. Deterministic: the 20-day file holds the
// same last 20 days as the five-year one. With TAMBELIO_BENCH_SMOKE set (a smoke run, in a
// data folder of its own) every file holds only its last 7 days.
Dataset openDataset(const DatasetSpec& shape);

}  // namespace tambelio::bench
