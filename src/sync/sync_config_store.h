#pragma once

#include <QString>
#include <optional>

#include "core/sync_config.h"
#include "sync/token_protection.h"

namespace tambelio {

class ParkStore;

// The text the sync settings screen shows for an unreadable token.
inline QString unreadableTokenMessage() {
    return QStringLiteral("Jeton illisible sur ce poste\u00A0: saisissez-le à nouveau.");
}

// Reads and writes the sync configuration in the park store's metadata ("sync_repo",
// "sync_token"), the token protected for the user account.
class SyncConfigStore {
public:
    static QString repoKey() { return QStringLiteral("sync_repo"); }
    static QString tokenKey() { return QStringLiteral("sync_token"); }

    SyncConfigStore(ParkStore& store, TokenProtector protector)
        : m_store(store), m_protector(std::move(protector)) {}

    StoredSyncConfig read() const;
    // Stores the repository and the protected token; nothing deletes both keys. The token is
    // protected before anything is written (StateError when it cannot be: nothing changes).
    void write(const std::optional<SyncConfig>& config);

private:
    ParkStore& m_store;
    TokenProtector m_protector;
};

}  // namespace tambelio
