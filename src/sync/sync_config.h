#pragma once

#include <QString>

namespace tambelio {

// Where and how the parkings are published: the repository "owner/name", an access token that
// may write its contents, and the branch (always "main").
struct SyncConfig {
    QString repo;
    QString token;
    QString branch = QStringLiteral("main");

    // The repository name has the form "owner/name" of ASCII letters, digits, "_", "." and "-",
    // and the token is longer than 20 characters.
    bool isValid() const;
};

}  // namespace tambelio
