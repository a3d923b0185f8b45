#pragma once

#include <QCoroTask>
#include <QString>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <optional>
#include <vector>

#include "core/local_date_time.h"
#include "core/remote_parking.h"
#include "core/sync_port.h"
#include "sync/github_contents.h"
#include "sync/remote_reader.h"
#include "sync/sync_config_store.h"
#include "sync/sync_documents.h"

namespace tambelio {

class ParkStore;

// Publishes every parking of this installation to one GitHub repository and reads back what
// every installation published. Each device writes only its own files and the parkings'
// descriptions; nothing is ever read back into the local database.
class SyncService : public SyncPort {
    Q_OBJECT
public:
    struct Options {
        QString apiBase = gitHubApiBase();
        GitHubLimits limits;
        // How long schedule() waits before its push.
        std::chrono::milliseconds pushDelay{20000};
    };

    SyncService(ParkStore& store, SyncConfigStore configs, Clock clock, Options options);
    ~SyncService() override;

    SyncState state() const override { return m_state; }
    const std::optional<QString>& lastError() const override { return m_lastError; }
    const std::optional<LocalDateTime>& lastSync() const override { return m_lastSync; }

    void load() override;
    std::optional<SyncConfig> config() const override;
    StoredSyncConfig storedConfig() const override;
    QCoro::Task<void> saveConfig(std::optional<SyncConfig> config) override;
    // A push at least the push delay later, and no sooner after the last commit than the
    // fleet's commit budget allows; while one is on its way, nothing changes.
    void schedule() override;
    // When the push that schedule() arranged starts; none while none is on its way.
    const std::optional<LocalDateTime>& nextPushAt() const { return m_nextPushAt; }
    // Starts that push if its time has come by this service's clock (the timer starts it
    // by its own time).
    QCoro::Task<void> pushIfDue();
    // The least time between two of this device's commits: the repository's devices share
    // GitHub's content budget.
    std::chrono::seconds commitSpacing() const;
    // Pushes never overlap: one asked for while another runs starts when it ends, and every
    // push asked for meanwhile is that same one.
    QCoro::Task<void> pushAll() override;
    QCoro::Task<std::vector<RemoteParking>> fetchRemote(QObject* requester = nullptr) override;

    // The message of every push failure that is neither GitHub's refusal nor its silence.
    static QString offlineMessage() {
        return QStringLiteral("Pas de connexion Internet (nouvel essai plus tard).");
    }
    // A push that stopped because nothing moved for the request's time limit.
    static QString timeoutMessage() {
        return QStringLiteral("GitHub ne répond pas (nouvel essai plus tard).");
    }

signals:
    // After each push has ended, successful or not.
    void pushEnded();

private:
    // Suspends a caller until the running push has ended.
    struct PushEnd {
        std::vector<std::coroutine_handle<>>& waiting;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> caller) { waiting.push_back(caller); }
        void await_resume() const noexcept {}
    };

    // One file a push may write.
    struct Outgoing {
        QString path;
        QByteArray bytes;
        QString digest;  // of the compact JSON, the time of the figures left out
        bool changed;    // the digest is new, or the heartbeat is due
        bool shared;     // the parking's description, written by each of its devices
    };

    QCoro::Task<void> pushOnce();
    std::vector<Outgoing> outgoingFiles(const LocalDateTime& start) const;
    // Commits, in one commit, every file that changed or that the repository lacks; stops
    // (PushStopped) once the configuration `generation` was replaced.
    QCoro::Task<void> publish(GitHubContents& github, LocalDateTime start, int generation);
    // Counts the devices that publish to the repository from its listing.
    void noteFleet(const std::vector<GitHubTreeEntry>& listing);
    void armPush(std::chrono::milliseconds delay);
    std::chrono::milliseconds untilCommitAllowed() const;
    void forgetCaches();
    // What is left of the wait GitHub asked for, by this service's clock.
    std::chrono::milliseconds untilRetry() const;
    void setState(SyncState state);

    ParkStore& m_store;
    SyncConfigStore m_configs;
    Clock m_clock;
    Options m_options;
    SyncState m_state = SyncState::off;
    std::optional<QString> m_lastError;
    std::optional<LocalDateTime> m_lastSync;
    QTimer m_pending;
    // Nothing is sent before this time: GitHub's rate limit asked for it.
    std::optional<LocalDateTime> m_retryAt;
    // What the remote view read last, by blob id.
    RemoteFileCache m_remoteFiles;
    std::optional<LocalDateTime> m_nextPushAt;
    std::optional<LocalDateTime> m_lastCommit;
    int m_fleetDevices = 1;
    bool m_pushing = false;
    // Counts the configurations saved: a push runs for the one it started with.
    int m_configGeneration = 0;
    bool m_followUp = false;
    std::vector<std::coroutine_handle<>> m_waiting;
    int m_started = 0;
    int m_ended = 0;
    // The message of each failed push by its number, for the callers waiting on it.
    std::optional<std::pair<int, QString>> m_lastFailure;
};

}  // namespace tambelio
