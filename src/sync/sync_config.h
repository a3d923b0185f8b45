#pragma once

#include <QString>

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

}  // namespace tambelio
