/*
 * Keeps the repository and its protected token as two metadata entries that are written together
 * in one transaction. Reading gives a usable configuration only when both entries exist and the
 * token can be unprotected.
 */
#include "sync/sync_config_store.h"

#include <SQLiteCpp/Transaction.h>

#include "core/park_store.h"

namespace tambelio {

StoredSyncConfig SyncConfigStore::read() const {
    StoredSyncConfig result;
    const std::optional<QString> repo = m_store.meta(repoKey());
    const std::optional<QString> stored = m_store.meta(tokenKey());
    if (!repo || !stored) {
        return result;
    }
    // Set before the token is examined, so the repository is known even when the token is
    // unreadable.
    result.repo = *repo;
    const ReadToken token = m_protector.unprotect(*stored);
    if (token.form == ReadToken::Form::unreadable) {
        result.status = StoredSyncConfig::Status::tokenUnreadable;
        result.reason = token.reason;
        return result;
    }
    result.status = StoredSyncConfig::Status::configured;
    result.tokenInClear = token.form == ReadToken::Form::clear;
    result.config = SyncConfig{*repo, token.token};
    return result;
}

void SyncConfigStore::write(const std::optional<SyncConfig>& config) {
    const std::optional<QString> stored =
        config ? std::optional(m_protector.protect(config->token)) : std::nullopt;
    // Both keys or neither: a repository never stands beside another one's token.
    SQLite::Transaction transaction(m_store.database());
    // If either call throws, the transaction is destroyed without a commit and rolls back, leaving
    // the former pair.
    m_store.setMeta(repoKey(), config ? std::optional(config->repo) : std::nullopt);
    m_store.setMeta(tokenKey(), stored);
    transaction.commit();
}

}  // namespace tambelio
