#include "sync/sync_service.h"

#include <QCoroTimer>
#include <QDebug>
#include <QSet>
#include <algorithm>
#include <random>

#include "core/error_hooks.h"
#include "core/errors.h"
#include "core/park_session_store.h"
#include "core/park_store.h"
#include "sync/remote_reader.h"
#include "sync/sync_documents.h"
#include "sync/sync_layout.h"

namespace tambelio {

namespace {

const QString kLastKey = QStringLiteral("sync_last");
// The repository that the caches below describe.
const QString kCacheRepoKey = QStringLiteral("sync_cache_repo");
const QString kHashPrefix = QStringLiteral("sync_hash:");
const QString kShaPrefix = QStringLiteral("sync_sha:");
// When a file that is rewritten only now and then (the live figures) was last written.
const QString kWrittenPrefix = QStringLiteral("sync_written:");

// Unchanged live figures are written again after this long, so that the remote view, which
// calls a device stale after 40 minutes, still sees it alive with the 10-minute timer's delay.
constexpr std::chrono::minutes kHeartbeat{25};

QString hashKey(const QString& path) {
    return kHashPrefix + path;
}

QString shaKey(const QString& path) {
    return kShaPrefix + path;
}

// The configuration changed while a push ran: it stops before its next write.
class PushStopped : public std::exception {};

// The devices that share the repository's token keep together to this many commits an hour,
// well under the 500 that GitHub allows for creating content.
constexpr int kFleetCommitsPerHour = 150;
// Commits tried in a row while other devices keep moving the branch.
constexpr int kCommitTries = 4;
// How many devices published to the repository at the last look.
const QString kDevicesKey = QStringLiteral("sync_devices");

[[noreturn]] void throwMalformedBranch() {
    throw GitHubMalformedReply(QStringLiteral("GitHub ne crée pas la branche du dépôt."));
}

}  // namespace

SyncService::SyncService(ParkStore& store, SyncConfigStore configs, Clock clock, Options options)
    : m_store(store),
      m_configs(std::move(configs)),
      m_clock(std::move(clock)),
      m_options(std::move(options)) {
    m_pending.setSingleShot(true);
    // The timer's own time decides (the clock may be a test's, standing still).
    connect(&m_pending, &QTimer::timeout, this, [this] {
        m_nextPushAt.reset();
        detach(pushIgnoringFailure(*this));
    });
}

SyncService::~SyncService() = default;

void SyncService::setState(SyncState state) {
    m_state = state;
    emit updated();
}

StoredSyncConfig SyncService::storedConfig() const {
    return m_configs.read();
}

std::optional<SyncConfig> SyncService::config() const {
    const StoredSyncConfig stored = m_configs.read();
    if (stored.status == StoredSyncConfig::Status::tokenUnreadable) {
        qWarning().noquote() << QStringLiteral("TAMBELIO synchronisation\u00A0: ") + stored.reason;
    }
    return stored.status == StoredSyncConfig::Status::configured ? stored.config : std::nullopt;
}

void SyncService::load() {
    const std::optional<QString> last = m_store.meta(kLastKey);
    m_lastSync = last ? LocalDateTime::parse(*last) : std::nullopt;
    m_fleetDevices = std::max(1, m_store.meta(kDevicesKey).value_or(QString()).toInt());
    setState(config() ? SyncState::idle : SyncState::off);
}

QCoro::Task<void> SyncService::saveConfig(std::optional<SyncConfig> config) {
    if (config) {
        GitHubContents github(*config, m_options.apiBase, m_options.limits);
        co_await github.check();
    }
    m_configs.write(config);
    ++m_configGeneration;
    setState(config ? SyncState::idle : SyncState::off);
}

void SyncService::schedule() {
    if (m_state == SyncState::off || m_nextPushAt) {
        // Off, or a push is on its way already: it takes this change along.
        return;
    }
    armPush(std::max({m_options.pushDelay, untilRetry(), untilCommitAllowed()}));
}

void SyncService::armPush(std::chrono::milliseconds delay) {
    m_nextPushAt = m_clock() + delay;
    m_pending.start(delay);
}

std::chrono::seconds SyncService::commitSpacing() const {
    return std::chrono::seconds(3600 * std::max(1, m_fleetDevices) / kFleetCommitsPerHour);
}

std::chrono::milliseconds SyncService::untilCommitAllowed() const {
    if (!m_lastCommit) {
        return std::chrono::milliseconds(0);
    }
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                        *m_lastCommit + commitSpacing() - m_clock()),
                    std::chrono::milliseconds(0));
}

QCoro::Task<void> SyncService::pushIfDue() {
    if (!m_nextPushAt) {
        co_return;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(*m_nextPushAt - m_clock());
    if (left.count() > 0) {
        m_pending.start(left);
        co_return;
    }
    m_nextPushAt.reset();
    m_pending.stop();
    co_await pushAll();
}

std::chrono::milliseconds SyncService::untilRetry() const {
    if (!m_retryAt) {
        return std::chrono::milliseconds(0);
    }
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(*m_retryAt - m_clock()),
                    std::chrono::milliseconds(0));
}

QCoro::Task<void> SyncService::pushAll() {
    if (m_pushing) {
        // The push after the running one serves every caller that arrives meanwhile.
        m_followUp = true;
        const int awaited = m_started + 1;
        while (m_ended < awaited) {
            co_await PushEnd{m_waiting};
        }
        if (m_lastFailure && m_lastFailure->first == awaited) {
            throw SyncException(m_lastFailure->second);
        }
        co_return;
    }
    m_pushing = true;
    const int own = m_started + 1;
    std::exception_ptr ownFailure;
    do {
        m_followUp = false;
        const int number = ++m_started;
        try {
            co_await pushOnce();
        } catch (...) {
            m_lastFailure = {number, m_lastError.value_or(offlineMessage())};
            if (number == own) {
                ownFailure = std::current_exception();
            }
        }
        ++m_ended;
        // Each waiter once, from the event loop: a push that ends at once (nothing to write)
        // may end again before any of them runs.
        for (const std::coroutine_handle<> waiter : std::exchange(m_waiting, {})) {
            QMetaObject::invokeMethod(
                this, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        }
        emit pushEnded();
    } while (m_followUp);
    m_pushing = false;
    if (ownFailure) {
        std::rethrow_exception(ownFailure);
    }
}

QCoro::Task<void> SyncService::pushOnce() {
    const std::optional<SyncConfig> configuration = config();
    if (!configuration) {
        co_return;
    }
    if (untilRetry().count() > 0) {
        // GitHub asked to wait: nothing is sent before the time it gave, and the push then
        // happens by itself.
        m_lastError = rateLimitMessage(*m_retryAt);
        armPush(untilRetry());
        setState(SyncState::error);
        throw SyncException(*m_lastError);
    }
    m_lastError.reset();
    setState(SyncState::syncing);
    const int generation = m_configGeneration;
    try {
        GitHubContents github(*configuration, m_options.apiBase, m_options.limits);
        if (m_store.meta(kCacheRepoKey) != configuration->repo) {
            // What was written to another repository says nothing of this one.
            forgetCaches();
            m_store.setMeta(kCacheRepoKey, configuration->repo);
        }
        const LocalDateTime start = m_clock();
        co_await publish(github, start, generation);
        m_lastSync = start;
        m_store.setMeta(kLastKey, start.toIsoString());
    } catch (const PushStopped&) {
        // Switched off or set up anew meanwhile: the state is what that change made it.
        co_return;
    } catch (const GitHubRateLimited& limited) {
        m_retryAt = m_clock() + limited.wait();
        m_lastError = rateLimitMessage(*m_retryAt);
        armPush(std::max(untilRetry(), std::chrono::milliseconds(1000)));
    } catch (const SyncException& refused) {
        m_lastError = refused.message();
    } catch (const GitHubTimeoutError&) {
        m_lastError = timeoutMessage();
    } catch (const std::exception&) {
        m_lastError = offlineMessage();
    }
    if (m_lastError) {
        setState(SyncState::error);
        throw SyncException(*m_lastError);
    }
    setState(SyncState::ok);
}

std::vector<SyncService::Outgoing> SyncService::outgoingFiles(const LocalDateTime& start) const {
    std::vector<Outgoing> files;
    auto add = [&](QString path, const SyncJson& document, const QString& digest, bool forced,
                   bool shared) {
        const bool changed = forced || m_store.meta(hashKey(path)) != digest;
        files.push_back({std::move(path), indentedJson(document), digest, changed, shared});
    };
    const QString device = m_store.deviceId();
    for (const Parking& parking : m_store.parkings()) {
        const SyncJson description = parkingDocument(parking);
        add(parkingFilePath(parking.id), description, contentDigest(description), false, true);
        const ParkSessionStore sessions(m_store.database(), parking, device, QStringLiteral("A"),
                                        std::nullopt);
        for (const YearMonth month : monthsToSend(start)) {
            const SyncJson file =
                monthDocument(parking.id, device, sessions.monthRows(month.year, month.month));
            add(monthFilePath(parking.id, device, month), file, contentDigest(file), false, false);
        }
        // The figures decide, not the time they were taken at.
        const ParkingStats stats = sessions.stats(start);
        const QString path = etatFilePath(parking.id, device);
        const std::optional<QString> text = m_store.meta(kWrittenPrefix + path);
        const std::optional<LocalDateTime> written =
            text ? LocalDateTime::parse(*text) : std::nullopt;
        const bool heartbeatDue = !written || *written > start || *written + kHeartbeat <= start;
        add(path, etatDocument(stats, start), contentDigest(etatDocument(stats, LocalDateTime())),
            heartbeatDue, false);
    }
    return files;
}

QCoro::Task<void> SyncService::publish(GitHubContents& github, LocalDateTime start,
                                       int generation) {
    std::vector<Outgoing> files = outgoingFiles(start);
    if (std::none_of(files.begin(), files.end(), [](const Outgoing& f) { return f.changed; })) {
        // Nothing new: no request at all.
        co_return;
    }
    QStringList paths;
    for (const Outgoing& file : files) {
        paths << file.path;
    }
    std::mt19937 random(std::random_device{}());
    for (int attempt = 1;; ++attempt) {
        if (generation != m_configGeneration) {
            throw PushStopped();
        }
        const GitHubBranch branch =
            co_await github.readBranch(paths, QStringLiteral("parkings"), 2);
        if (generation != m_configGeneration) {
            throw PushStopped();
        }
        noteFleet(branch.listing);
        // A changed file goes in, and so does one the repository lost or holds in another
        // version than this device wrote (emptied or replaced repository). A parking's
        // description is shared by its devices: another's version is left alone.
        std::vector<Outgoing*> selected;
        for (Outgoing& file : files) {
            const auto remote = branch.oids.find(file.path);
            const bool missing = remote == branch.oids.end();
            const bool replaced =
                !missing && !file.shared && m_store.meta(shaKey(file.path)) != remote->second;
            if (file.changed || missing || replaced) {
                selected.push_back(&file);
            }
        }
        if (selected.empty()) {
            co_return;
        }
        if (!branch.head) {
            // A repository without any commit: only the contents API can make its first one.
            if (attempt == kCommitTries) {
                throwMalformedBranch();
            }
            Outgoing& first = *selected.front();
            co_await github.writeJson(first.path, SyncJson::parse(first.bytes.toStdString()),
                                      std::nullopt);
            m_store.setMeta(shaKey(first.path), gitBlobSha(first.bytes));
            m_store.setMeta(hashKey(first.path), first.digest);
            first.changed = false;
            continue;
        }
        std::vector<GitHubAddition> additions;
        for (const Outgoing* file : selected) {
            additions.push_back({file->path, file->bytes});
        }
        const QString headline = QStringLiteral("TAMBELIO : %1 (%2 fichier(s))")
                                     .arg(m_store.deviceId())
                                     .arg(additions.size());
        bool moved = false;
        try {
            co_await github.commitFiles(*branch.head, std::move(additions), headline);
        } catch (const GitHubHeadMoved&) {
            moved = true;
        }
        if (moved) {
            // Another device committed meanwhile; its files are its own, so building on its
            // commit overwrites nothing. Devices that collided part at random.
            if (attempt == kCommitTries) {
                throw SyncException(
                    QStringLiteral("Le dépôt change sans cesse\u00A0: nouvel essai plus tard."));
            }
            std::uniform_int_distribution<int> pause(200, 1500 * attempt);
            co_await QCoro::sleepFor(std::chrono::milliseconds(pause(random)));
            continue;
        }
        if (generation != m_configGeneration) {
            // Written to the repository of the configuration that was replaced: not this one's.
            throw PushStopped();
        }
        for (const Outgoing* file : selected) {
            m_store.setMeta(shaKey(file->path), gitBlobSha(file->bytes));
            m_store.setMeta(hashKey(file->path), file->digest);
            if (file->path.endsWith(QStringLiteral("/etat.json"))) {
                m_store.setMeta(kWrittenPrefix + file->path, start.toIsoString());
            }
        }
        m_lastCommit = m_clock();
        co_return;
    }
}

void SyncService::noteFleet(const std::vector<GitHubTreeEntry>& listing) {
    // parkings/<parking>/<device>: the devices publishing to this repository.
    QSet<QString> devices{m_store.deviceId()};
    for (const GitHubTreeEntry& entry : listing) {
        if (entry.folder && entry.path.count(QLatin1Char('/')) == 2) {
            devices.insert(entry.path.section(QLatin1Char('/'), 2));
        }
    }
    m_fleetDevices = static_cast<int>(devices.size());
    m_store.setMeta(kDevicesKey, QString::number(m_fleetDevices));
}

void SyncService::forgetCaches() {
    for (const QString& prefix : {kHashPrefix, kShaPrefix, kWrittenPrefix}) {
        m_store.removeMetaStartingWith(prefix);
    }
}

QCoro::Task<std::vector<RemoteParking>> SyncService::fetchRemote(QObject* requester) {
    const std::optional<SyncConfig> configuration = config();
    if (!configuration) {
        throw SyncException(QStringLiteral("Synchronisation non configurée."));
    }
    GitHubContents github(*configuration, m_options.apiBase, m_options.limits);
    if (requester != nullptr) {
        github.stopWhenDestroyed(requester);
    }
    co_return co_await readRemote(github, m_clock(), m_remoteFiles);
}

}  // namespace tambelio
