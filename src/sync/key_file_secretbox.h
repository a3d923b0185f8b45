#pragma once

#include <filesystem>
#include <string>

namespace tambelio {

// The Linux layer for per-user data protection: libsodium's secretbox (XSalsa20-Poly1305)
// with a random 32-byte key kept in a file that only the user may read (mode 0600).
//
// The key file is made once, with mode 0600 from its creation, in a fresh file that is then
// linked to its name, so that no reader ever sees a partial key and two processes making it
// at once end with one key. An existing key file whose permissions are wider is narrowed to
// 0600 in place (a copy restored from a backup keeps working; the key is the user's own);
// one that is not a regular file, that belongs to another user, or that does not hold exactly
// one key, is refused.
//
// Errors come back as text in `error`, never holding the sealed or clear bytes.
class KeyFileSecretBox {
public:
    explicit KeyFileSecretBox(std::filesystem::path keyFile) : m_keyFile(std::move(keyFile)) {}

    const std::filesystem::path& keyFile() const { return m_keyFile; }

    // A random nonce followed by the sealed bytes. Makes the key file when it is missing.
    bool seal(const std::string& clear, std::string& sealed, std::string& error) const;
    // False when there is no key file, or the bytes were not sealed with this key (copied
    // from another account or computer) or were altered. Never makes a key file.
    bool open(const std::string& sealed, std::string& clear, std::string& error) const;

private:
    std::filesystem::path m_keyFile;
};

}  // namespace tambelio
