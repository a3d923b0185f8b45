/*
 * Pushes the local parkings to GitHub and fetches what is published there, reporting progress
 * through the sync state. schedule() delays a push and pushAll() runs pushes one after another;
 * pushOnce() does the work and passes each file to writeChecked(), which skips unchanged ones by a
 * stored digest. The configuration is read from the store for each push or fetch, so a saved
 * change applies from the next one. load() sets the initial state, and until it or saveConfig()
 * leaves off, schedule() does nothing.
 */
#include "sync/sync_service.h"

#include <QCoroSignal>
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

QString hashKey(const QString& path) {
    return QStringLiteral("sync_hash:") + path;
}

QString shaKey(const QString& path) {
    return QStringLiteral("sync_sha:") + path;
}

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
    // An unreadable token gives no configuration, so the state is then off as well.
    setState(config() ? SyncState::idle : SyncState::off);
}

QCoro::Task<void> SyncService::saveConfig(std::optional<SyncConfig> config) {
    if (config) {
        GitHubContents github(*config, m_options.apiBase, m_options.limits);
        // A failed check throws before the write, so the former configuration and state remain.
        co_await github.check();
    }
    m_configs.write(config);
    setState(config ? SyncState::idle : SyncState::off);
}

void SyncService::schedule() {
    if (m_state == SyncState::off) {
        return;
    }
    // Starting a running timer restarts it, so changes closer together than the delay end in one
    // push after the last of them.
    m_pending.start(m_options.pushDelay);
}

QCoro::Task<void> SyncService::pushAll() {
    if (m_pushing) {
        // The push after the running one serves every caller that arrives meanwhile.
        m_followUp = true;
        // If push 3 is running, the caller waits for push 4, since push 3 may already have passed
        // the data it wants sent.
        const int awaited = m_started + 1;
        while (m_ended < awaited) {
            // The signal also comes at the end of the running push, so the loop checks the count
            // and waits again.
            co_await qCoro(this, &SyncService::pushEnded);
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
        // Cleared before the push starts, so that a request arriving during it asks for one more
        // round.
        m_followUp = false;
        const int number = ++m_started;
        try {
            co_await pushOnce();
        } catch (...) {
            m_lastFailure = {number, m_lastError.value_or(offlineMessage())};
            if (number == own) {
                // Kept rather than thrown at once, because the loop must still serve the waiting
                // callers. If push 1 fails and push 2 succeeds, the first caller still gets the
                // failure of push 1.
                ownFailure = std::current_exception();
            }
        }
        // Raised before the signal, so that woken callers see the new count.
        ++m_ended;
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
    m_lastError.reset();
    setState(SyncState::syncing);
    try {
        GitHubContents github(*configuration, m_options.apiBase, m_options.limits);
        const QString device = m_store.deviceId();
        // One start time serves the whole push: the months, the figures and m_lastSync all agree
        // even if it runs past midnight.
        const LocalDateTime start = m_clock();
        for (const Parking& parking : m_store.parkings()) {
            co_await writeChecked(github, parkingFilePath(parking.id), parkingDocument(parking),
                                  false);
            const ParkSessionStore sessions(m_store.database(), parking, device,
                                            QStringLiteral("A"), std::nullopt);
            for (const YearMonth month : monthsToSend(start)) {
                co_await writeChecked(
                    github, monthFilePath(parking.id, device, month),
                    monthDocument(parking.id, device, sessions.monthRows(month.year, month.month)),
                    false);
            }
            co_await writeChecked(github, etatFilePath(parking.id, device),
                                  etatDocument(sessions.stats(start), start), true);
        }
        // Reached only when every file went through. After a failure the former time stays, but
        // files already written keep their digests and are skipped next time if unchanged.
        m_lastSync = start;
        m_store.setMeta(kLastKey, start.toIsoString());
    } catch (const SyncException& refused) {
        m_lastError = refused.message();
    } catch (const std::exception&) {
        m_lastError = offlineMessage();
    }
    if (m_lastError) {
        setState(SyncState::error);
        throw SyncException(*m_lastError);
    }
    setState(SyncState::ok);
}

QCoro::Task<void> SyncService::writeChecked(GitHubContents& github, QString path, SyncJson document,
                                            bool forced) {
    const QString digest = contentDigest(document);
    // A path without a stored digest does not compare equal, so a new file is written.
    if (!forced && m_store.meta(hashKey(path)) == digest) {
        co_return;
    }
    const QString sha = co_await github.writeJson(path, document, m_store.meta(shaKey(path)));
    // The sha is stored before the digest: if the second write fails, the old digest makes the
    // next push send the file again, with the current sha.
    m_store.setMeta(shaKey(path), sha);
    m_store.setMeta(hashKey(path), digest);
}

QCoro::Task<std::vector<RemoteParking>> SyncService::fetchRemote() {
    const std::optional<SyncConfig> configuration = config();
    if (!configuration) {
        throw SyncException(QStringLiteral("Synchronisation non configurée."));
    }
    GitHubContents github(*configuration, m_options.apiBase, m_options.limits);
    // Awaited here rather than handed on, because readRemote() holds a reference to the local
    // github, which must outlive the read.
    co_return co_await readRemote(github, m_clock());
}

}  // namespace tambelio
