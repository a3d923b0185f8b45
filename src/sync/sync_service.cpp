#include "sync/sync_service.h"

#include <QDebug>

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

}  // namespace

SyncService::SyncService(ParkStore& store, SyncConfigStore configs, Clock clock, Options options)
    : m_store(store),
      m_configs(std::move(configs)),
      m_clock(std::move(clock)),
      m_options(std::move(options)) {
    m_pending.setSingleShot(true);
    connect(&m_pending, &QTimer::timeout, this, [this] { detach(pushIgnoringFailure(*this)); });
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
    if (m_state == SyncState::off) {
        return;
    }
    m_pending.start(std::max(m_options.pushDelay, untilRetry()));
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
        m_pending.start(untilRetry());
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
        if (github.foundVanishedFile()) {
            // The repository lost files behind this installation's back: any file the caches
            // call up to date may be gone too.
            forgetCaches();
            co_await publish(github, start, generation);
        }
        m_lastSync = start;
        m_store.setMeta(kLastKey, start.toIsoString());
    } catch (const PushStopped&) {
        // Switched off or set up anew meanwhile: the state is what that change made it.
        co_return;
    } catch (const GitHubRateLimited& limited) {
        m_retryAt = m_clock() + limited.wait();
        m_lastError = rateLimitMessage(*m_retryAt);
        m_pending.start(std::max(untilRetry(), std::chrono::milliseconds(1000)));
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

QCoro::Task<void> SyncService::publish(GitHubContents& github, LocalDateTime start,
                                       int generation) {
    const QString device = m_store.deviceId();
    for (const Parking& parking : m_store.parkings()) {
        const SyncJson description = parkingDocument(parking);
        co_await writeChecked(github, parkingFilePath(parking.id), description,
                              contentDigest(description), false, generation);
        const ParkSessionStore sessions(m_store.database(), parking, device, QStringLiteral("A"),
                                        std::nullopt);
        for (const YearMonth month : monthsToSend(start)) {
            const SyncJson file =
                monthDocument(parking.id, device, sessions.monthRows(month.year, month.month));
            co_await writeChecked(github, monthFilePath(parking.id, device, month), file,
                                  contentDigest(file), false, generation);
        }
        // The figures decide, not the time they were taken at.
        const ParkingStats stats = sessions.stats(start);
        const QString path = etatFilePath(parking.id, device);
        const std::optional<LocalDateTime> written = [&]() -> std::optional<LocalDateTime> {
            const std::optional<QString> text = m_store.meta(kWrittenPrefix + path);
            return text ? LocalDateTime::parse(*text) : std::nullopt;
        }();
        const bool heartbeatDue = !written || *written > start || *written + kHeartbeat <= start;
        const bool sent = co_await writeChecked(github, path, etatDocument(stats, start),
                                                contentDigest(etatDocument(stats, LocalDateTime())),
                                                heartbeatDue, generation);
        if (sent) {
            m_store.setMeta(kWrittenPrefix + path, start.toIsoString());
        }
    }
}

QCoro::Task<bool> SyncService::writeChecked(GitHubContents& github, QString path, SyncJson document,
                                            QString digest, bool forced, int generation) {
    if (!forced && m_store.meta(hashKey(path)) == digest) {
        co_return false;
    }
    if (generation != m_configGeneration) {
        throw PushStopped();
    }
    const QString sha = co_await github.writeJson(path, document, m_store.meta(shaKey(path)));
    if (generation != m_configGeneration) {
        // Written to the repository of the configuration that was replaced: not this one's.
        throw PushStopped();
    }
    m_store.setMeta(shaKey(path), sha);
    m_store.setMeta(hashKey(path), digest);
    co_return true;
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
    co_return co_await readRemote(github, m_clock());
}

}  // namespace tambelio
