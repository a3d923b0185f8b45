// Storage at scale: the session store's queries on a five-year file (about 1,000,000 stays)
// and on the last 20 days of the same data (about 10,000), "now" at 18:00 on the last day.
// With --ten-million, the numbering and the insert also run on a file ten times busier
// (about 10,000,000 stays, 3 GB, some minutes to build).
//
//   bench_storage [--data-dir=DIR] [--ten-million] [Google Benchmark flags]
//
// The files are built once in DIR (default: $TMPDIR/tambelio-bench) and reused.

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>

#include <QDir>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "core/guard_takings.h"
#include "core/memory_policy.h"
#include "core/park_session_store.h"
#include "storage_dataset.h"
#include "support/revenue_reference.h"

using namespace tambelio;
using namespace tambelio::bench;

namespace {

// The same instant closes the generated data and is passed to the queries, so "today" and "this
// month" fall on rows that exist. The plate query and monthRows name November 2026 as literals and
// have to move with it.
const LocalDateTime kNow = LocalDateTime::fromParts(2026, 12, 15, 18);

// The store is built on *data.db, so it is declared after data: members are destroyed in reverse
// order, and the store goes before its database.
struct Loaded {
    const char* label;
    bool everything = true;  // every query, or only the numbering and the insert
    Dataset data;
    std::unique_ptr<ParkSessionStore> store;
};

// Held by pointer because the registered benchmarks keep references to each Loaded, which must not
// move when the vector grows.
std::vector<std::unique_ptr<Loaded>> g_files;

// The one-query form: four sums over every row of the parking.
ParkingStats straightforwardStats(SQLite::Database& db, const QString& parkingId,
                                  const LocalDateTime& now) {
    // A comparison is 0 or 1 in SQLite, so SUM counts the rows that match. CASE without ELSE gives
    // NULL, which SUM skips, and COALESCE turns the NULL of an empty sum into 0.
    SQLite::Statement q(db,
                        "SELECT COALESCE(SUM(exited_at IS NULL), 0), "
                        "COALESCE(SUM(entered_at >= ?1), 0), "
                        "COALESCE(SUM(CASE WHEN entered_at >= ?1 THEN amount END), 0), "
                        "COALESCE(SUM(CASE WHEN entered_at >= ?2 THEN amount END), 0) "
                        "FROM parking_sessions WHERE parking_id = ?3");
    // Dates are compared as ISO text, whose alphabetical order is also the order in time. For
    // kNow, ?1 is the start of 15 December 2026 and ?2 the start of 1 December.
    q.bind(1, now.startOfDay().toIsoString().toStdString());
    q.bind(2, LocalDateTime::fromParts(now.year(), now.month(), 1).toIsoString().toStdString());
    q.bind(3, parkingId.toStdString());
    // An aggregate without GROUP BY yields one row even when no stay matches, so the result of the
    // step needs no check.
    q.executeStep();
    // Filled by position: the order of the SELECT columns must stay that of the members of
    // ParkingStats.
    return {q.getColumn(0).getInt64(), q.getColumn(1).getInt64(), q.getColumn(2).getInt64(),
            q.getColumn(3).getInt64()};
}

// Only registers: the lambdas run later, from RunSpecifiedBenchmarks, after this function has
// returned. They keep references to f and to its store, so neither may be destroyed or replaced
// before the run ends.
void registerAll(Loaded& f) {
    ParkSessionStore& s = *f.store;
    // Names come out as "stats/1M", and SummaryReporter splits them again at the slash. It also
    // counts on the other settings: repetitions produce the median it collects, and the
    // microsecond unit is what it divides by 1000 to print milliseconds.
    auto add = [&](const std::string& name, auto fn) {
        benchmark::RegisterBenchmark((name + "/" + f.label).c_str(), fn)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    };
    // This one and "save" come before the check of f.everything, so they are the two that also run
    // on the largest file.
    add("nextTicketBase", [&s](benchmark::State& st) {
        for (auto _ : st) {
            benchmark::DoNotOptimize(s.nextTicketBase());
        }
    });
    add("save", [&s, &f](benchmark::State& st) {
        ParkingSession session;
        session.vehicleType = VehicleType::moto;
        session.enteredAt = kNow;
        session.price = 100;
        session.licensePlate = QStringLiteral("1234 AB 01");
        session.plateCaptureMethod = PlateCaptureMethod::manual;
        // The DELETE after the loop selects rows by this same number, so the two literals must
        // change together.
        session.ticketNumber = QStringLiteral("BENCH-000001");
        for (auto _ : st) {
            benchmark::DoNotOptimize(s.save(session));
        }
        // Leaves the file as it was built.
        f.data.db->exec("DELETE FROM parking_sessions WHERE ticket_number = 'BENCH-000001'");
    });
    if (!f.everything) {
        return;
    }
    add("findByTicket", [&f](benchmark::State& st) {
        for (auto _ : st) {
            benchmark::DoNotOptimize(f.store->findByTicket(f.data.someTicket));
        }
    });
    // The duplicate-plate check of an entry: the plate of the file's last stay (inside or
    // not), then a plate never seen.
    add("insideWithPlate", [&s, &f](benchmark::State& st) {
        // Looked up once, ahead of the timed loop. execAndGet throws if the file has no stay with
        // a plate.
        const QString seen = QString::fromStdString(
            f.data.db
                ->execAndGet("SELECT license_plate FROM parking_sessions WHERE license_plate IS "
                             "NOT NULL ORDER BY id DESC LIMIT 1")
                .getString());
        for (auto _ : st) {
            // One iteration covers both lookups, so the figure is the cost of the pair, not of a
            // single check.
            benchmark::DoNotOptimize(s.insideWithPlate(seen));
            benchmark::DoNotOptimize(s.insideWithPlate(QStringLiteral("ZZ 0000 ZZ")));
        }
    });
    // The reports' split by user: this month, today; and a guard's shift summary.
    const LocalDateTime monthStart = LocalDateTime::fromParts(kNow.year(), kNow.month(), 1);
    // monthStart is captured by value because it is a local of registerAll, gone by the time the
    // benchmark runs. The bounds passed are 1 December 2026 and 1 January 2027.
    add("takingsByUser_month", [&s, monthStart](benchmark::State& st) {
        const LocalDateTime next = monthStart.addMonths(1);
        for (auto _ : st) {
            benchmark::DoNotOptimize(takingsByUser(s, monthStart, next));
        }
    });
    add("takingsByUser_today", [&s](benchmark::State& st) {
        for (auto _ : st) {
            benchmark::DoNotOptimize(
                takingsByUser(s, kNow.startOfDay(), kNow.startOfDay().addDays(1)));
        }
    });
    // The shift starts at 06:00, twelve hours before kNow, under the user name that main gives the
    // store.
    add("shiftTakings", [&s](benchmark::State& st) {
        const LocalDateTime signedIn = kNow.startOfDay() + std::chrono::hours(6);
        for (auto _ : st) {
            benchmark::DoNotOptimize(shiftTakings(s, QStringLiteral("Awa"), signedIn));
        }
    });
    add("markExited", [&f](benchmark::State& st) {
        // Back inside before each round, untimed: a stay already out is left as it is, and the
        // figures stay those of the file.
        SQLite::Statement reopen(
            *f.data.db,
            "UPDATE parking_sessions SET exited_at = NULL, exited_by = NULL WHERE id = ?");
        // A statement that has run must be reset before SQLite accepts new bindings. Resetting
        // lets one prepared statement serve every round.
        const auto putBack = [&] {
            reopen.reset();
            reopen.bind(1, static_cast<int64_t>(f.data.someOpenId));
            reopen.exec();
        };
        for (auto _ : st) {
            st.PauseTiming();
            putBack();
            st.ResumeTiming();
            benchmark::DoNotOptimize(f.store->markExited(f.data.someOpenId, kNow));
        }
        // The last round leaves the stay marked as out. This puts it back for the benchmarks that
        // follow and for later runs, which reuse the file.
        putBack();
    });
    // Google Benchmark calls this function several times, to settle the iteration count and for
    // each repetition, so it makes the first exit and undoes it on every call.
    add("markExited_again", [&f](benchmark::State& st) {
        // A stay already out: the first exit stands and nothing is written.
        (void)f.store->markExited(f.data.someOpenId, kNow);
        for (auto _ : st) {
            benchmark::DoNotOptimize(f.store->markExited(f.data.someOpenId, kNow));
        }
        f.data.db->exec(
            "UPDATE parking_sessions SET exited_at = NULL, exited_by = NULL WHERE id = " +
            std::to_string(f.data.someOpenId));
    });
    add("stats", [&s](benchmark::State& st) {
        for (auto _ : st) {
            benchmark::DoNotOptimize(s.stats(kNow));
        }
    });
    // Finalize finds this entry and "stats" by name to print the comparison, so a rename has to be
    // made there too.
    add("stats_straightforward", [&f](benchmark::State& st) {
        for (auto _ : st) {
            benchmark::DoNotOptimize(straightforwardStats(*f.data.db, f.data.mainParking.id, kNow));
        }
    });
    add("history_today", [&s](benchmark::State& st) {
        const HistoryFilter filter = HistoryFilter::today(kNow);
        for (auto _ : st) {
            benchmark::DoNotOptimize(s.history(filter));
        }
    });
    // Starts from today's filter and moves only its start, to 15 November 2026 at 00:00, then
    // keeps the stays still inside.
    add("history_inside", [&s](benchmark::State& st) {
        HistoryFilter filter = HistoryFilter::today(kNow);
        filter.from = kNow.addMonths(-1).startOfDay();
        filter.status = StatusFilter::inside;
        for (auto _ : st) {
            benchmark::DoNotOptimize(s.history(filter));
        }
    });
    add("history_month_plate_query", [&s](benchmark::State& st) {
        HistoryFilter filter = HistoryFilter::today(kNow);
        filter.from = LocalDateTime::fromParts(2026, 11, 15);
        filter.query = QStringLiteral("ab 12");
        for (auto _ : st) {
            benchmark::DoNotOptimize(s.history(filter));
        }
    });
    // Thirteen days back, because both ends count: 2 to 15 December makes 14 days.
    add("revenueByDay_14_days", [&s](benchmark::State& st) {
        for (auto _ : st) {
            benchmark::DoNotOptimize(s.revenueByDay(kNow.addDays(-13), kNow));
        }
    });
    // Times a function of the testing namespace that is handed the store, not a method of the
    // store itself.
    add("revenueByMonth", [&s](benchmark::State& st) {
        for (auto _ : st) {
            benchmark::DoNotOptimize(testing::revenueByMonthRecount(s, kNow.year()));
        }
    });
    add("byVehicle_year", [&s](benchmark::State& st) {
        for (auto _ : st) {
            benchmark::DoNotOptimize(s.byVehicle(kNow.addDays(-365), kNow));
        }
    });
    // The short file holds only the last days of November, so the two files do not return the same
    // number of rows. The "rows" counter shows how much work each time stands for.
    add("monthRows", [&s](benchmark::State& st) {
        std::size_t rows = 0;
        for (auto _ : st) {
            rows = s.monthRows(2026, 11).size();
            benchmark::DoNotOptimize(rows);
        }
        st.counters["rows"] = static_cast<double>(rows);
    });
}

// Prints the run's medians once more as one table: each operation on both files, and the
// one-query figures beside ours.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // Keeps the normal console output, then picks the median out of the aggregates. "stats/1M" is
    // stored under operation "stats" and file "1M".
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.aggregate_name == "median") {
                const std::string name = run.run_name.function_name;
                const auto slash = name.find('/');
                m_medians[name.substr(0, slash)][name.substr(slash + 1)] =
                    run.GetAdjustedRealTime();
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-28s %14s %14s %8s %14s\n", "median (ms)", "10k stays", "1M stays",
                    "1M/10k", "10M stays");
        for (const auto& [op, files] : m_medians) {
            // A benchmark that did not run on a file, because of a filter or because the file was
            // not loaded, shows as 0.000. The ratio below is likewise 0 when there is no small
            // figure to divide by.
            const auto ms = [&files](const char* file) {
                return files.count(file) ? files.at(file) / 1000.0 : 0.0;
            };
            const double small = ms("10k");
            const double large = ms("1M");
            std::printf("%-28s %14.3f %14.3f %8.2f %14.3f\n", op.c_str(), small, large,
                        small > 0 ? large / small : 0.0, ms("10M"));
        }
        if (m_medians.count("stats") && m_medians.count("stats_straightforward")) {
            for (const char* file : {"10k", "1M"}) {
                const double ours = m_medians["stats"][file];
                const double plain = m_medians["stats_straightforward"][file];
                std::printf("stats on %s: ours %.3f ms, straightforward %.3f ms, %.0f× faster\n",
                            file, ours / 1000.0, plain / 1000.0, plain / ours);
            }
        }
    }

private:
    // Operation, then file label, then median real time in microseconds.
    std::map<std::string, std::map<std::string, double>> m_medians;
};

}  // namespace

// Our own flags are taken out before benchmark::Initialize sees the arguments. All files are
// opened and their stores built before any benchmark is registered on them.
int main(int argc, char** argv) {
    QString dir;
    std::vector<char*> args = takeDataDirectory(argc, argv, dir);
    const auto tenMillion = std::find_if(args.begin(), args.end(), [](const char* arg) {
        return std::strcmp(arg, "--ten-million") == 0;
    });
    const bool withTenMillion = tenMillion != args.end();
    if (withTenMillion) {
        args.erase(tenMillion);
    }
    // As the application does at start.
    keepFreedMemoryForReuse();
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());

    struct File {
        const char* label;
        int days;
        int staysPerDay;
        bool everything;
    };
    // Days times stays per day: 20 × 548 = 10,960, and 1,826 × 548 = 1,000,648. The extra day is
    // the leap day within the five years. The busier file has the same 1,826 days at 5,480 stays
    // each, 10,006,480 in all.
    std::vector<File> files{{"10k", 20, 548, true}, {"1M", 5 * 365 + 1, 548, true}};
    if (withTenMillion) {
        files.push_back({"10M", 5 * 365 + 1, 5480, false});
    }
    for (const File& file : files) {
        auto f = std::make_unique<Loaded>();
        f->label = file.label;
        f->everything = file.everything;
        f->data = openDataset({dir + QStringLiteral("/stays_%1.db").arg(QLatin1String(file.label)),
                               file.days, kNow, file.staysPerDay});
        // Comes after data has been assigned, since the store is given the database that data
        // holds.
        f->store = std::make_unique<ParkSessionStore>(*f->data.db, f->data.mainParking,
                                                      QStringLiteral("bench001"),
                                                      QStringLiteral("A"), QStringLiteral("Awa"));
        std::fprintf(stderr, "%s : %lld séjours\n", file.label,
                     static_cast<long long>(f->data.stays));
        g_files.push_back(std::move(f));
    }
    for (auto& f : g_files) {
        registerAll(*f);
    }
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Closes the stores and databases while main is still running, rather than during the
    // destruction of globals.
    g_files.clear();
    return 0;
}
