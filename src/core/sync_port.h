#pragma once

#include <QCoroTask>
#include <QObject>
#include <optional>
#include <vector>

#include "core/local_date_time.h"
#include "core/remote_parking.h"
#include "core/sync_config.h"

namespace tambelio {

// off: not configured; idle: configured, no push ended since start-up or since the
// configuration was saved; syncing: a push runs; ok / error: how the last push ended.
enum class SyncState { off, idle, syncing, ok, error };

// The synchronisation as the controller and the screens use it; the sync service implements
// it. It lives here so that nothing above the network code depends on it.
class SyncPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual SyncState state() const = 0;
    // The French message of the last failed push.
    virtual const std::optional<QString>& lastError() const = 0;
    // The start of the last successful push.
    virtual const std::optional<LocalDateTime>& lastSync() const = 0;

    // Reads the stored configuration and the time of the last push.
    virtual void load() = 0;
    // None when the repository or the token is missing, or the token cannot be read here.
    virtual std::optional<SyncConfig> config() const = 0;
    // All the metadata say, an unreadable token included.
    virtual StoredSyncConfig storedConfig() const = 0;
    // With a configuration: checks it against GitHub first (a failure propagates and nothing is
    // stored), then stores it; the state becomes idle. With none: deletes it; the state
    // becomes off.
    virtual QCoro::Task<void> saveConfig(std::optional<SyncConfig> config) = 0;
    // Asks for a push soon; does nothing while off.
    virtual void schedule() = 0;
    // Publishes every parking; records its failure, then raises it.
    virtual QCoro::Task<void> pushAll() = 0;
    // Every parking published to the repository, as the remote view shows them. Once
    // `requester` is destroyed, the request in flight is abandoned and no other is sent.
    virtual QCoro::Task<std::vector<RemoteParking>> fetchRemote(QObject* requester = nullptr) = 0;

signals:
    // Any change of state, last error or last push time.
    void updated();
};

// pushAll for a timer: the service has recorded a failure in its state already.
QCoro::Task<void> pushIgnoringFailure(SyncPort& sync);

}  // namespace tambelio
