/*
 * Reads what the devices published to the GitHub repository and builds one RemoteParking per
 * readable parking folder. The branch listing is sorted into parkings, devices and wanted files;
 * file contents come from the cache or one fetch of the missing ones, keyed by oid. Then each
 * parking is assembled from its description, its devices' live figures and their stays of the
 * current month. Content errors are raised as BadFile and caught per file, so one bad file does
 * not stop the others, whereas exceptions from the GitHub calls pass on to the caller.
 */
#include "sync/remote_reader.h"

#include <QDebug>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/money.h"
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

void skipFile(const QString& path, const QString& why) {
    qWarning().noquote()
        << QStringLiteral("TAMBELIO vue à distance\u00A0: %1 ignoré (%2)").arg(path, why);
}

// A missing member and a null one both give none; only a value of another type is an error. The
// caller decides whether absence matters: stayOf insists on \"t\" and \"in\" but accepts a row
// without \"out\".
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

// A missing or null member counts as 0. A fractional number is truncated, so 12.7 gives 12.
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
        // Converting a double that does not fit in 64 bits is undefined behaviour. The bound of
        // 9e18 lies just under the largest std::int64_t, about 9.22e18, and NaN and infinities are
        // refused first.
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

// Any member of the wrong type or unreadable date throws, and readRemote then leaves out the whole
// month file, not just this row. Without \"out\" the stay keeps no exit time.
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
    // The count is narrowed from 64 bits to int, so it is clamped first: -2 becomes 0, and a value
    // above the int range becomes the largest int.
    const std::int64_t helmets = integer(row, "h");
    stay.helmetCount =
        static_cast<int>(std::clamp<std::int64_t>(helmets, 0, std::numeric_limits<int>::max()));
    // The row carries a single amount. It all goes to the price, with a helmet price of zero, so
    // the helmet count brings no charge of its own.
    stay.price = integer(row, "a");
    stay.helmetPrice = 0;
    stay.licensePlate = text(row, "p").value_or(QString());
    stay.parkingId = parkingId;
    stay.enteredBy = text(row, "by");
    return stay;
}

// The file's JSON object; none when it is missing, and none with a console line and one more
// unreadable file when it cannot be read.
std::optional<SyncJson> objectAt(const std::map<QString, QByteArray>& bytesByOid,
                                 const std::map<QString, QString>& oidByPath, const QString& path,
                                 int& unreadable) {
    // The lookup takes two steps, path to oid and then oid to bytes. A path absent from the
    // listing is a normal case and is not counted, while a listed file whose bytes did not come
    // back is.
    const auto oid = oidByPath.find(path);
    if (oid == oidByPath.end()) {
        return std::nullopt;
    }
    const auto bytes = bytesByOid.find(oid->second);
    if (bytes == bytesByOid.end()) {
        skipFile(path, QStringLiteral("contenu absent de la réponse"));
        ++unreadable;
        return std::nullopt;
    }
    auto value = SyncJson::parse(bytes->second.cbegin(), bytes->second.cend(), nullptr, false);
    // Parsing does not throw, and a discarded value is not an object either, so this one check
    // covers both broken JSON and valid JSON of another kind, such as a list.
    if (!value.is_object()) {
        skipFile(path, QStringLiteral("pas un objet JSON"));
        ++unreadable;
        return std::nullopt;
    }
    return value;
}

// The files the view shows: each parking's description, and each device's live figures and
// current month.
bool isShownFile(const QString& path, const QString& monthName) {
    // The number of parts gives the level: \"parkings/P1/parking.json\" has three,
    // \"parkings/P1/D1/etat.json\" has four. Month files other than the current one are passed
    // over, so they are never downloaded.
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() == 3) {
        return parts[2] == QLatin1String("parking.json");
    }
    return parts.size() == 4 && (parts[3] == QLatin1String("etat.json") || parts[3] == monthName);
}

}  // namespace

// `github` and `cache` are references held across the co_awaits, so both must outlive the task.
// `now` is taken by value and fixes one month and one instant for the whole reading.
QCoro::Task<std::vector<RemoteParking>> readRemote(GitHubContents& github, LocalDateTime now,
                                                   RemoteFileCache& cache) {
    const YearMonth month{now.year(), now.month()};
    const LocalDateTime monthStart = LocalDateTime::fromParts(now.year(), now.month(), 1);
    // The file name is cut from the end of a path made by monthFilePath itself, with empty ids, so
    // that the naming rule stays in one place.
    const QString monthName = monthFilePath(QString(), QString(), month).section(u'/', -1);
    const GitHubBranch branch = co_await github.readBranch({}, QStringLiteral("parkings"), 3);

    // Only what the view shows and the cache lacks is fetched.
    std::map<QString, QString> oidByPath;
    std::vector<GitHubTreeEntry> missing;
    std::map<QString, QByteArray> bytesByOid;
    std::vector<QString> parkingIds;
    std::map<QString, std::vector<QString>> devicesByParking;
    for (const GitHubTreeEntry& entry : branch.listing) {
        const QStringList parts = entry.path.split(QLatin1Char('/'));
        if (entry.folder && parts.size() == 2) {
            parkingIds.push_back(parts[1]);
        } else if (entry.folder && parts.size() == 3) {
            devicesByParking[parts[1]].push_back(parts[2]);
        } else if (!entry.folder && isShownFile(entry.path, monthName)) {
            // Git derives an oid from the content, so an unchanged file keeps its oid and is found
            // in the cache, and a changed one is fetched under its new oid.
            oidByPath[entry.path] = entry.oid;
            if (const auto known = cache.find(entry.oid); known != cache.end()) {
                bytesByOid[entry.oid] = known->second;
            } else {
                missing.push_back(entry);
            }
        }
    }
    // If this fetch throws, the cache has not been touched yet and keeps what it held. After a
    // successful one it is replaced, not extended, so contents that are no longer listed drop out
    // and it does not grow from month to month.
    if (!missing.empty()) {
        for (auto& [oid, bytes] : co_await github.readBlobs(missing)) {
            bytesByOid[oid] = bytes;
        }
    }
    // What this read found is what the next one may reuse.
    cache = bytesByOid;

    std::vector<RemoteParking> out;
    for (const QString& parkingId : parkingIds) {
        // Folder names come from the repository, so they are checked before any path is built from
        // them. A refused parking is left out entirely.
        if (!isSafeRepositoryName(parkingId)) {
            skipFile(QStringLiteral("parkings/") + parkingId, QStringLiteral("nom refusé"));
            continue;
        }
        RemoteParking parking;
        const QString parkingPath = parkingFilePath(parkingId);
        const std::optional<SyncJson> description =
            objectAt(bytesByOid, oidByPath, parkingPath, parking.unreadableFiles);
        // A parking needs a readable description to be shown. Without one its devices are not
        // looked at.
        if (!description) {
            continue;
        }
        // A name of the wrong type falls back to the folder's name, just as a missing one does.
        // unreadableFiles is left alone here, since no figure depends on the name.
        try {
            parking.name = text(*description, "name").value_or(parkingId);
        } catch (const BadFile& bad) {
            skipFile(parkingPath, QString::fromUtf8(bad.what()));
            parking.name = parkingId;
        }
        std::int64_t inside = 0;
        // For a parking without device folders, operator[] adds an empty list and the loop does
        // nothing; the parking is still shown, with zero figures.
        for (const QString& device : devicesByParking[parkingId]) {
            // Counted before any check, so this is the number of device folders, including those
            // whose name is refused or whose files cannot be read.
            ++parking.devices;
            if (!isSafeRepositoryName(device)) {
                skipFile(QStringLiteral("parkings/%1/%2").arg(parkingId, device),
                         QStringLiteral("nom refusé"));
                continue;
            }
            const QString etatPath = etatFilePath(parkingId, device);
            if (const std::optional<SyncJson> etat =
                    objectAt(bytesByOid, oidByPath, etatPath, parking.unreadableFiles)) {
                try {
                    // Both members are read before anything is added to the parking, so a BadFile
                    // from \"synced_at\" cannot leave this device's count half applied. Text that
                    // is not a date is treated as no time, and the count is still used.
                    const std::int64_t present = integer(*etat, "inside");
                    const std::optional<QString> synced = text(*etat, "synced_at");
                    const std::optional<LocalDateTime> at =
                        synced ? LocalDateTime::parse(*synced) : std::nullopt;
                    inside = saturatingAdd(inside, present);
                    // The most recent time among the devices wins: with 10:05 and 09:40, lastSync
                    // is 10:05 whatever the order of the folders.
                    if (at && (!parking.lastSync || *at > *parking.lastSync)) {
                        parking.lastSync = at;
                    }
                } catch (const BadFile& bad) {
                    skipFile(etatPath, QString::fromUtf8(bad.what()));
                    ++parking.unreadableFiles;
                }
            }
            const QString monthPath = monthFilePath(parkingId, device, month);
            if (const std::optional<SyncJson> file =
                    objectAt(bytesByOid, oidByPath, monthPath, parking.unreadableFiles)) {
                try {
                    // Rows are gathered in a local list and joined to the parking only once all
                    // have been read. If the third of five rows is bad, the first two are dropped
                    // with it, and the month counts as one unreadable file instead of a partial
                    // total.
                    std::vector<ParkingSession> stays;
                    const auto rows = file->find("sessions");
                    // A missing or null \"sessions\" means a month without stays, not an error.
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
                    ++parking.unreadableFiles;
                }
            }
        }
        // `inside` comes from the devices' live figures and not from the sessions, which cover
        // only the current month's files and would miss a vehicle that entered earlier.
        parking.stats = summarize(parking.sessions, now, inside);
        parking.daily = dailyRevenue(parking.sessions, monthStart, now);
        // Newest first, across all devices; RemoteDetailScreen relies on this order when it takes
        // the first stays as the latest. Stays with equal entry times keep the order in which they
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
