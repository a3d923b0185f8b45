#pragma once

#include <QString>
#include <optional>

namespace tambelio {

// The connection settings of the synchronisation.
struct SyncConfig {
    QString repo;
    QString token;
    QString branch = QStringLiteral("main");

    // repo is "owner/name" (ASCII letters, digits, "_", "." and "-") and the token is longer
    // than 20 characters.
    bool isValid() const;
};

// Said where the owner looks (home, settings) when the stored token cannot be opened here.
inline QString unreadableTokenNotice() {
    return QStringLiteral("Jeton illisible\u00A0: saisissez-le à nouveau");
}

// What the metadata hold about the synchronisation.
struct StoredSyncConfig {
    enum class Status {
        none,             // no repository or no token stored
        configured,       // `config` holds both
        tokenUnreadable,  // a protected token this computer cannot open: counts as none
    };
    Status status = Status::none;
    std::optional<SyncConfig> config;
    // The stored repository, also when the token is unreadable (the settings screen keeps it).
    QString repo;
    // The token was found in clear; the next write stores it protected.
    bool tokenInClear = false;
    // Why the token is unreadable, for the console; never holds the token.
    QString reason;
};

}  // namespace tambelio
