#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/app_controller.h"
#include "core/sync_port.h"
#include "support/app_fixture.h"

namespace tambelio::testing {

// A synchronisation that reaches no server: it counts what it is asked for, and answers the
// remote view with the parkings set here, figures no reader would give included.
class FakeSync : public SyncPort {
public:
    SyncState syncState = SyncState::ok;
    std::vector<RemoteParking> remote;
    int schedules = 0;
    int pushes = 0;

    SyncState state() const override { return syncState; }
    const std::optional<QString>& lastError() const override { return m_noError; }
    const std::optional<LocalDateTime>& lastSync() const override { return m_never; }
    void load() override {}
    std::optional<SyncConfig> config() const override { return std::nullopt; }
    StoredSyncConfig storedConfig() const override { return {}; }
    QCoro::Task<void> saveConfig(std::optional<SyncConfig>) override { co_return; }
    void schedule() override { ++schedules; }
    QCoro::Task<void> pushAll() override {
        ++pushes;
        co_return;
    }
    QCoro::Task<std::vector<RemoteParking>> fetchRemote(QObject*) override { co_return remote; }

private:
    std::optional<QString> m_noError;
    std::optional<LocalDateTime> m_never;
};

// A controller over the fixture's store and services that synchronises through `sync`.
inline std::unique_ptr<AppController> controllerWith(AppFixture& app, SyncPort& sync) {
    auto controller = std::make_unique<AppController>(*app.auth, app.side->ocr, app.side->photos,
                                                      app.side->printer, *app.data.store, sync,
                                                      app.clock.clock());
    controller->load();
    return controller;
}

}  // namespace tambelio::testing
