#pragma once

#include <chrono>

namespace tambelio::testing {

class GitHubServer;

struct FleetOptions {
    int devices = 3;
    int parkingsPerDevice = 50;
    std::chrono::minutes span{120};
};

// What the repository saw over the simulated time.
struct FleetFigures {
    int commits = 0;
    // The most commits in any 60 minutes in a row.
    int busiestHour = 0;
    // Requests GitHub's limits refused (403 or 429).
    int refusals = 0;
    // The oldest live figures ("etat.json") that a remote view could have shown at any minute.
    std::chrono::seconds oldestCard{0};
    int requests = 0;
};

// Installations publishing to `server` under simulated time, as the application runs them: an
// entry a minute on each device (each followed by the controller's request for a push), the
// 10-minute timer's request, and every push started when the service says it is due. The server
// counts commits against GitHub's content limits (500 an hour, 80 a minute) by the same clock.
FleetFigures simulateFleet(GitHubServer& server, const FleetOptions& options);

}  // namespace tambelio::testing
