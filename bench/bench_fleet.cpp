// Three installations of 50 parkings each publishing to one repository for two hours of
// simulated clock (an entry a minute on each device, the 10-minute timer, every push when due),
// against a local server that keeps GitHub's content limits (500 commits an hour, 80 a minute)
// by the same clock. One run; the server shares the services' thread, as the simulation is
// written, so the time is the whole fleet's. The counters give what the repository saw.
//
//   bench_fleet [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>

#include "support/fleet_simulation.h"
#include "support/github_server.h"

using namespace tambelio;

namespace {

const QString kRepo = QStringLiteral("owner/tambelio-data");
const QByteArray kToken = "github_pat_0123456789abcdefghij";
constexpr int kCommitsPerHour = 500;

void fleet(benchmark::State& state) {
    testing::FleetFigures figures;
    for (auto _ : state) {
        state.PauseTiming();
        testing::GitHubServer server(kRepo, kToken);
        if (!server.start()) {
            state.SkipWithError("the GitHub server does not listen");
            return;
        }
        // A repository that has a commit already: every push is then a GraphQL commit.
        server.setFile(QStringLiteral("README.md"), "x");
        state.ResumeTiming();
        figures = testing::simulateFleet(
            server, {.devices = 3, .parkingsPerDevice = 50, .span = std::chrono::minutes(120)});
    }
    state.counters["commits"] = figures.commits;
    state.counters["busiest_hour_commits"] = figures.busiestHour;
    state.counters["share_of_500"] = static_cast<double>(figures.busiestHour) / kCommitsPerHour;
    state.counters["refusals"] = figures.refusals;
    state.counters["oldest_card_min"] =
        std::chrono::duration<double, std::ratio<60>>(figures.oldestCard).count();
    state.counters["requests"] = figures.requests;
}
BENCHMARK(fleet)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
