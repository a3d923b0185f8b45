#pragma once

#include <QDir>
#include <memory>

#include "core/park_store.h"
#include "sync/sync_service.h"
#include "sync/token_protection.h"

namespace tambelio::testing {

// The sync service as start-up builds it, on the test's store, its key file in `folder`. Not
// configured, it reaches no server; a test that configures it names its own server.
inline std::unique_ptr<SyncService> makeSyncService(
    ParkStore& store, const QString& folder, Clock clock,
    QString apiBase = QStringLiteral("http://127.0.0.1:1"),
    std::chrono::milliseconds pushDelay = std::chrono::seconds(20)) {
    SyncService::Options options;
    options.apiBase = std::move(apiBase);
    options.pushDelay = pushDelay;
    return std::make_unique<SyncService>(
        store,
        SyncConfigStore(store, TokenProtector(QDir(folder).filePath(QStringLiteral("sync.key")))),
        std::move(clock), std::move(options));
}

}  // namespace tambelio::testing
