/*
 * Gathers the published parkings from the repository into RemoteParking values, one request after
 * another. For each parking it reads the description, then each device's state file and current
 * month file, merges them, and finally computes the figures and sorts the stays. The small readers
 * throw BadFile on a wrong type, and readRemote catches it around one file at a time, so one bad
 * file does not stop the others. Other errors from GitHubContents, apart from a malformed reply in
 * readObject, pass through to the caller.
 */
#include "sync/remote_reader.h"

#include <QDebug>
#include <algorithm>
#include <cmath>
#include <limits>

#include "sync/github_contents.h"
#include "sync/remote_figures.h"
#include "sync/sync_documents.h"
#include "sync/sync_layout.h"

namespace tambelio {

namespace {

// What another installation wrote is outside input: a file of the wrong shape is left out
// with a console line, and the rest still shows.
class BadFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Both arguments are filled in by one arg() call, so a "%2" inside a path is left as it is and not
// replaced by the reason.
void skipFile(const QString& path, const QString& why) {
    qWarning().noquote()
        << QStringLiteral("TAMBELIO vue à distance\u00A0: %1 ignoré (%2)").arg(path, why);
}

// A missing member and a null one both give none; a value of another type throws, so that callers
// can tell absent from wrong.
std::optional<QString> text(const SyncJson& object, const char* member) {
    const auto found = object.find(member);
    if (found == object.end() || found->is_null()) {
        return std::nullopt;
    }
    if (!found->is_string()) {
        throw BadFile(std::string("\"") + member + "\" n'est pas un texte");
    }
    return QString::fromStdString(found->get<std::string>());
}

std::int64_t integer(const SyncJson& object, const char* member) {
    const auto found = object.find(member);
    if (found == object.end() || found->is_null()) {
        return 0;
    }
    if (found->is_number_integer()) {
        return found->get<std::int64_t>();
    }
    if (found->is_number_float()) {
        const double value = found->get<double>();
        // The bound keeps the cast inside the 64-bit range, beyond which it would be undefined.
        // Fractions are cut towards zero: 12.9 gives 12.
        if (std::isfinite(value) && std::abs(value) < 9e18) {
            return static_cast<std::int64_t>(value);
        }
    }
    throw BadFile(std::string("\"") + member + "\" n'est pas un nombre");
}

LocalDateTime time(const QString& value, const char* member) {
    const std::optional<LocalDateTime> parsed = LocalDateTime::parse(value);
    if (!parsed) {
        throw BadFile(std::string("\"") + member + "\" n'est pas une date");
    }
    return *parsed;
}

// Only "t" and "in" are required. A missing "out" leaves exitedAt empty, and missing numbers
// become 0.
ParkingSession stayOf(const SyncJson& row, const QString& parkingId) {
    if (!row.is_object()) {
        throw BadFile("une ligne n'est pas un objet");
    }
    const std::optional<QString> ticket = text(row, "t");
    const std::optional<QString> entered = text(row, "in");
    if (!ticket || !entered) {
        throw BadFile("une ligne sans \"t\" ou \"in\"");
    }
    ParkingSession stay;
    stay.vehicleType = vehicleTypeFromDb(text(row, "v"));
    stay.ticketNumber = *ticket;
    stay.enteredAt = time(*entered, "in");
    if (const std::optional<QString> exited = text(row, "out")) {
        stay.exitedAt = time(*exited, "out");
    }
    // The count is clamped before it is narrowed to int: -2 becomes 0, and 3000000000 becomes the
    // largest int.
    const std::int64_t helmets = integer(row, "h");
    stay.helmetCount =
        static_cast<int>(std::clamp<std::int64_t>(helmets, 0, std::numeric_limits<int>::max()));
    // The whole of "a" goes into the price and the helmet price is zero, so the helmet count
    // carries no charge of its own.
    stay.price = integer(row, "a");
    stay.helmetPrice = 0;
    stay.licensePlate = text(row, "p").value_or(QString());
    stay.parkingId = parkingId;
    stay.enteredBy = text(row, "by");
    return stay;
}

// The file's JSON object, or none when it is missing or unreadable.
QCoro::Task<std::optional<SyncJson>> readObject(GitHubContents& github, QString path) {
    std::optional<SyncJson> value;
    try {
        value = (co_await github.readJson(path)).value;
    } catch (const GitHubMalformedReply& malformed) {
        skipFile(path, malformed.message());
        co_return std::nullopt;
    }
    // An empty value skips this test and is returned without a console line; only a file that is
    // there but has the wrong shape is reported.
    if (value && !value->is_object()) {
        skipFile(path, QStringLiteral("pas un objet JSON"));
        co_return std::nullopt;
    }
    co_return value;
}

}  // namespace

// `github` is held by reference across every wait, so it must outlive the task; `now` is copied
// into it and stays the same for all parkings.
QCoro::Task<std::vector<RemoteParking>> readRemote(GitHubContents& github, LocalDateTime now) {
    const YearMonth month{now.year(), now.month()};
    const LocalDateTime monthStart = LocalDateTime::fromParts(now.year(), now.month(), 1);
    std::vector<RemoteParking> out;
    for (const QString& parkingId : co_await github.list(QStringLiteral("parkings"))) {
        // Names from the listing become parts of paths, so they are checked before any path is
        // built from them.
        if (!isSafeRepositoryName(parkingId)) {
            skipFile(QStringLiteral("parkings/") + parkingId, QStringLiteral("nom refusé"));
            continue;
        }
        const QString parkingPath = parkingFilePath(parkingId);
        const std::optional<SyncJson> description = co_await readObject(github, parkingPath);
        // Without a readable description the parking is left out entirely and its devices are not
        // read. A bad or missing name is milder: the id stands in for it.
        if (!description) {
            continue;
        }
        RemoteParking parking;
        try {
            parking.name = text(*description, "name").value_or(parkingId);
        } catch (const BadFile& bad) {
            skipFile(parkingPath, QString::fromUtf8(bad.what()));
            parking.name = parkingId;
        }
        std::int64_t inside = 0;
        for (const QString& device :
             co_await github.list(QStringLiteral("parkings/") + parkingId)) {
            // Entries ending in .json are files beside the device folders. Whatever else is listed
            // counts as a device, even when its name is then refused.
            if (device.endsWith(QStringLiteral(".json"))) {
                continue;
            }
            ++parking.devices;
            if (!isSafeRepositoryName(device)) {
                skipFile(QStringLiteral("parkings/%1/%2").arg(parkingId, device),
                         QStringLiteral("nom refusé"));
                continue;
            }
            const QString etatPath = etatFilePath(parkingId, device);
            if (const std::optional<SyncJson> etat = co_await readObject(github, etatPath)) {
                try {
                    inside += integer(*etat, "inside");
                    const std::optional<QString> synced = text(*etat, "synced_at");
                    const std::optional<LocalDateTime> at =
                        synced ? LocalDateTime::parse(*synced) : std::nullopt;
                    // The latest time among the devices wins: 10:00 and 10:20 give 10:20. Text
                    // that does not parse as a date is passed over, leaving the earlier value.
                    if (at && (!parking.lastSync || *at > *parking.lastSync)) {
                        parking.lastSync = at;
                    }
                } catch (const BadFile& bad) {
                    skipFile(etatPath, QString::fromUtf8(bad.what()));
                }
            }
            const QString monthPath = monthFilePath(parkingId, device, month);
            if (const std::optional<SyncJson> file = co_await readObject(github, monthPath)) {
                try {
                    // Rows collect in a local list and join the parking only once the whole file
                    // has been read, so one bad row drops that device's month and never leaves
                    // half of it in the totals.
                    std::vector<ParkingSession> stays;
                    const auto rows = file->find("sessions");
                    if (rows != file->end() && !rows->is_null()) {
                        if (!rows->is_array()) {
                            throw BadFile("\"sessions\" n'est pas une liste");
                        }
                        for (const SyncJson& row : *rows) {
                            stays.push_back(stayOf(row, parkingId));
                        }
                    }
                    parking.sessions.insert(parking.sessions.end(), stays.begin(), stays.end());
                } catch (const BadFile& bad) {
                    skipFile(monthPath, QString::fromUtf8(bad.what()));
                }
            }
        }
        parking.stats = summarize(parking.sessions, now, inside);
        parking.daily = dailyRevenue(parking.sessions, monthStart, now);
        // The detail screen takes its latest entries from the front of this list, so the newest
        // must come first. The stable sort keeps stays with equal entry times in the order they
        // were read.
        std::stable_sort(parking.sessions.begin(), parking.sessions.end(),
                         [](const ParkingSession& a, const ParkingSession& b) {
                             return a.enteredAt > b.enteredAt;
                         });
        out.push_back(std::move(parking));
    }
    co_return out;
}

}  // namespace tambelio
