/*
 * Turns the access token into a storable string and back. protect() seals the bytes, then writes
 * them as marker plus Base64; unprotect() undoes those steps in reverse and reports a failure in
 * its result, where protect() throws. seal() and unseal() have the same signature on both
 * platforms, so the code that calls them needs no #ifdef.
 */
#include "sync/token_protection.h"

#include <QByteArray>
#include <QFile>
#include <string>

#include "core/errors.h"

#ifdef _WIN32
#include "sync/token_protection_win32.h"
#else
#include "sync/key_file_secretbox.h"
#endif

namespace tambelio {

namespace {

#ifdef _WIN32
bool seal(const QString&, const std::string& clear, std::string& sealed, std::string& error) {
    return protectForUser(clear, sealed, error);
}
bool unseal(const QString&, const std::string& sealed, std::string& clear, std::string& error) {
    return unprotectForUser(sealed, clear, error);
}
#else
std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}
bool seal(const QString& keyFile, const std::string& clear, std::string& sealed,
          std::string& error) {
    return KeyFileSecretBox(fsPath(keyFile)).seal(clear, sealed, error);
}
bool unseal(const QString& keyFile, const std::string& sealed, std::string& clear,
            std::string& error) {
    return KeyFileSecretBox(fsPath(keyFile)).open(sealed, clear, error);
}
#endif

// The clear bytes do not outlive the call.
struct WipedBytes {
    std::string bytes;
    ~WipedBytes() {
        // Writes through a volatile pointer cannot be dropped by the compiler as useless just
        // before the string is freed.
        volatile char* p = bytes.data();
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            p[i] = 0;
        }
    }
};

ReadToken unreadable(const std::string& reason) {
    return {ReadToken::Form::unreadable, QString(), QString::fromStdString(reason)};
}

}  // namespace

QString TokenProtector::protect(const QString& token) const {
    WipedBytes clear{token.toStdString()};
    std::string sealed;
    std::string error;
    if (!seal(m_keyFile, clear.bytes, sealed, error)) {
        throw StateError(QStringLiteral("Impossible de protéger le jeton d'accès\u00A0: ") +
                         QString::fromStdString(error));
    }
    const QByteArray bytes(sealed.data(), static_cast<qsizetype>(sealed.size()));
    // For example, the sealed bytes "abc" would be stored as enc1:YWJj.
    return marker() + QString::fromLatin1(bytes.toBase64());
}

ReadToken TokenProtector::unprotect(const QString& stored) const {
    // No marker means nothing to open: the text comes back unchanged, as Form::clear.
    if (!isProtected(stored)) {
        return {ReadToken::Form::clear, stored, QString()};
    }
    // Skips the five marker characters. The strict option makes a damaged value fail here, where
    // the default decoding would skip bad characters and pass altered bytes on.
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(marker().size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return unreadable("valeur protégée qui n'est pas du Base64");
    }
    WipedBytes clear;
    std::string error;
    if (!unseal(m_keyFile, (*decoded).toStdString(), clear.bytes, error)) {
        return unreadable(error);
    }
    return {ReadToken::Form::protectedOk, QString::fromStdString(clear.bytes), QString()};
}

}  // namespace tambelio
