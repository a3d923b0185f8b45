/*
 * Runs several installations against one GitHubServer, one simulated second at a time, and
 * measures what the repository goes through. The devices are built first, each with its own
 * database and a service configured against the server. In each second a device may record an
 * entry, ask for a push and carry out a push that has come due, and the clock advances once all
 * devices have had their turn. The age of the oldest card is sampled during the loop, while the
 * other figures are read from the server's records afterwards.
 */
#include "support/fleet_simulation.h"

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/park_session_store.h"
#include "support/github_server.h"
#include "support/task_failure.h"
#include "support/test_database.h"
#include "support/test_sync.h"

namespace tambelio::testing {

namespace {

const QString kRepo = QStringLiteral("owner/tambelio-data");
const QString kToken = QStringLiteral("github_pat_0123456789abcdefghij");
constexpr std::chrono::seconds kTimerPeriod{600};

// Members are destroyed in reverse order, so the service goes before the database whose store it
// was built on.
struct Device {
    TestDatabase data;
    std::unique_ptr<SyncService> sync;
    std::vector<Parking> parkings;
};

// The age of the oldest live figures in the repository at `now`.
std::chrono::seconds oldestCard(const GitHubServer& server, const LocalDateTime& now) {
    std::chrono::seconds oldest{0};
    for (const QString& path : server.paths()) {
        if (!path.endsWith(QStringLiteral("/etat.json"))) {
            continue;
        }
        // The path comes from the server's own list, so the file exists and the optional can be
        // dereferenced.
        const auto value = nlohmann::json::parse(server.file(path)->toStdString());
        const auto synced =
            LocalDateTime::parse(QString::fromStdString(value["synced_at"].get<std::string>()));
        if (synced) {
            oldest =
                std::max(oldest, std::chrono::duration_cast<std::chrono::seconds>(now - *synced));
        }
    }
    return oldest;
}

// A sliding window over commit times, which must be in ascending order. Commits exactly an hour
// apart do not share a window: with commits at 0, 1800 and 3600 s, the third moves `first` to 1800
// and the result stays 2.
int busiestHour(const QList<QDateTime>& commits) {
    int busiest = 0;
    qsizetype first = 0;
    for (qsizetype last = 0; last < commits.size(); ++last) {
        while (commits[first].secsTo(commits[last]) >= 3600) {
            ++first;
        }
        busiest = std::max(busiest, static_cast<int>(last - first + 1));
    }
    return busiest;
}

}  // namespace

FleetFigures simulateFleet(GitHubServer& server, const FleetOptions& options) {
    FixedClock clock(LocalDateTime::fromParts(2025, 3, 10, 7));
    // Commit times and limits follow the simulated clock, so an hour's window passes without an
    // hour's wait.
    server.setClock([now = clock.now] { return now->toQDateTime().toUTC(); });
    server.setCreationLimit(500, 80);

    std::vector<std::unique_ptr<Device>> devices;
    for (int d = 0; d < options.devices; ++d) {
        auto device = std::make_unique<Device>();
        device->data.store->setMeta(QStringLiteral("device_id"),
                                    QStringLiteral("device%1").arg(d + 1, 2, 10, QChar(u'0')));
        for (int p = 0; p < options.parkingsPerDevice; ++p) {
            device->parkings.push_back(device->data.store->createParking(
                QStringLiteral("Parking %1-%2").arg(d + 1).arg(p + 1), clock.now->addDays(-30)));
        }
        device->sync = makeSyncService(*device->data.store, device->data.dir.path(), clock.clock(),
                                       server.baseUrl());
        device->sync->load();
        if (const auto failed = run(device->sync->saveConfig(SyncConfig{kRepo, kToken}))) {
            qFatal("configuration refused: %s", qPrintable(*failed));
        }
        devices.push_back(std::move(device));
    }

    FleetFigures figures;
    const auto span = std::chrono::duration_cast<std::chrono::seconds>(options.span);
    for (std::chrono::seconds t{0}; t < span; t += std::chrono::seconds(1)) {
        const LocalDateTime now = *clock.now;
        for (std::size_t d = 0; d < devices.size(); ++d) {
            Device& device = *devices[d];
            // Devices work out of step: each its own second of the minute.
            const auto offset = static_cast<long>(d * 17);
            // Device 0 records at t = 0, 60, 120 and device 1 at 17, 77. The second test matters
            // from device 4 on: its offset is 68, and without it t = 8 would already match.
            if ((t.count() - offset) % 60 == 0 && t.count() >= offset) {
                const auto minute = static_cast<std::size_t>(t.count() / 60);
                const Parking& parking = device.parkings[minute % device.parkings.size()];
                ParkSessionStore stays(*device.data.db, parking, device.data.store->deviceId(),
                                       QStringLiteral("A"), QStringLiteral("Awa"));
                ParkingSession stay;
                stay.ticketNumber = stays.nextTicketBase();
                stay.enteredAt = now;
                stay.price = 200;
                stays.save(stay);
                device.sync->schedule();
            }
            // Timers are out of step as well: device 0 fires at 0 and 600, device 1 at 583 and
            // 1183.
            if ((t.count() + offset) % kTimerPeriod.count() == 0) {
                device.sync->schedule();
            }
            const auto& due = device.sync->nextPushAt();
            // Checked after both requests above, so a push they make due at once starts in this
            // same second. The clock stands still while it runs.
            if (due && *due <= now) {
                run(device.sync->pushIfDue());
            }
        }
        if (t.count() % 60 == 0 && t >= std::chrono::minutes(1)) {
            figures.oldestCard = std::max(figures.oldestCard, oldestCard(server, now));
        }
        clock.advance(std::chrono::seconds(1));
    }
    // Totals cover the server's whole record, including any request made while the configurations
    // were saved.
    figures.commits = static_cast<int>(server.commitTimes().size());
    figures.busiestHour = busiestHour(server.commitTimes());
    figures.requests = static_cast<int>(server.requests().size());
    for (const GitHubRequest& request : server.requests()) {
        figures.refusals += request.status == 403 || request.status == 429 ? 1 : 0;
    }
    return figures;
}

}  // namespace tambelio::testing
