#pragma once

#include <QString>

namespace tambelio {

// A stored token as this computer reads it.
struct ReadToken {
    enum class Form {
        clear,        // no marker: stored in clear by an earlier version
        protectedOk,  // protected, and opened on this computer
        unreadable,   // protected, but not for this user account, computer or key
    };
    Form form = Form::clear;
    QString token;  // empty when unreadable
    // Why it is unreadable, for the console; never holds the token.
    QString reason;
};

// Protects the sync access token for the user account: Windows' per-user data protection, or
// on Linux a secretbox with the key file given here. The stored form is a marker followed by
// Base64, so that a value written in clear by an earlier version is still told apart.
class TokenProtector {
public:
    // `keyFile` is the Linux key (see KeyFileSecretBox); Windows does not use it.
    explicit TokenProtector(QString keyFile) : m_keyFile(std::move(keyFile)) {}

    static QString marker() { return QStringLiteral("enc1:"); }
    static bool isProtected(const QString& stored) { return stored.startsWith(marker()); }

    // StateError when the protection cannot be had (the key file cannot be made or read); the
    // message names the cause, never the token.
    QString protect(const QString& token) const;
    ReadToken unprotect(const QString& stored) const;

private:
    QString m_keyFile;
};

}  // namespace tambelio
