/*
 * Encrypts and authenticates short values with libsodium's secretbox, under a random key kept in a
 * file of the current user. seal() creates that file at first use, while open() only reads it,
 * since a new key could not open an older value. Both load the key again on each call through
 * readKey(), which checks the file before using it, and hold it in a WipedKey. A sealed value is
 * the nonce, the authentication code and the ciphertext in a row. Failures come back as false with
 * a French message, and the output string is then left as it was.
 */
#include "sync/key_file_secretbox.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace tambelio {

namespace {

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// Wipes the key from memory however the function that read it ends.
struct WipedKey {
    Key bytes{};
    // sodium_memzero() is used because a compiler may drop a plain memset() on an object about to
    // disappear.
    ~WipedKey() { sodium_memzero(bytes.data(), bytes.size()); }
};

// Owns one descriptor. Copying is disabled: two owners would close the same number twice, and the
// second close could hit a file opened in between.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now, reporting the failure a write-back close may have.
    bool close() {
        // Forgotten before the call, so that the destructor does not close the number again,
        // whether or not this close succeeds.
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool sodiumReady(std::string& error) {
    // Runs once per process, and a failure is remembered too. sodium_init() returns 1 when the
    // library was already initialised, so only negative results are errors.
    static const int result = sodium_init();
    if (result < 0) {
        error = "libsodium indisponible";
        return false;
    }
    return true;
}

std::string systemError(const std::string& what, int code) {
    return what + "\u00A0: " + std::strerror(code);
}

// "missing" is kept apart from "failed" because it alone lets keyForSealing() create a key; a file
// that exists but is refused must not be replaced.
enum class ReadResult { read, missing, failed };

ReadResult readKey(const std::filesystem::path& file, Key& key, std::string& error) {
    // O_NOFOLLOW makes a symbolic link fail as an error other than ENOENT, so it counts as failed
    // and not as missing. The later checks use the descriptor, and so apply to the very file that
    // is read.
    Fd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        const int code = errno;
        if (code == ENOENT) {
            return ReadResult::missing;
        }
        error = systemError("clé de protection illisible (" + file.string() + ")", code);
        return ReadResult::failed;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        error = systemError("clé de protection illisible (" + file.string() + ")", errno);
        return ReadResult::failed;
    }
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        error = "clé de protection refusée\u00A0: " + file.string() +
                " n'est pas un fichier de cet utilisateur";
        return ReadResult::failed;
    }
    // A file cut short or extended is refused outright rather than padded or truncated into a
    // different key.
    if (info.st_size != static_cast<off_t>(key.size())) {
        error =
            "clé de protection refusée\u00A0: " + file.string() + " n'a pas la taille d'une clé";
        return ReadResult::failed;
    }
    // Narrowed before the key is used again, on the descriptor just checked.
    if ((info.st_mode & 0077) != 0 && ::fchmod(fd.get(), S_IRUSR | S_IWUSR) != 0) {
        error = systemError("droits de la clé de protection (" + file.string() + ")", errno);
        return ReadResult::failed;
    }
    std::size_t done = 0;
    // read() may return fewer bytes than asked or be interrupted by a signal. Zero here means that
    // the file shrank after its size was checked.
    while (done < key.size()) {
        const ssize_t n = ::read(fd.get(), key.data() + done, key.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            error = "clé de protection illisible (" + file.string() + ")";
            return ReadResult::failed;
        }
        done += static_cast<std::size_t>(n);
    }
    return ReadResult::read;
}

// Missing folders are made for the user alone.
bool makeFolders(const std::filesystem::path& folder, std::string& error) {
    std::filesystem::path built;
    // Walks down from the top: for "/a/b/c" it looks at "/", "/a", "/a/b" and "/a/b/c". stat()
    // follows links, so a linked folder is accepted. An empty path has no parts and succeeds.
    for (const auto& part : folder) {
        built /= part;
        struct stat info {};
        if (::stat(built.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            continue;
        }
        // EEXIST is accepted because another process may create the folder between the two calls.
        if (::mkdir(built.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
            error = systemError("dossier de la clé de protection (" + built.string() + ")", errno);
            return false;
        }
    }
    return true;
}

// Repeats until all is written, as write() may take only a part. After a false caused by a failed
// write(), errno holds the reason for the caller.
bool writeAll(int fd, const unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes a new key to a fresh file of mode 0600 and links it to the key file's name; when
// another process linked its key first, that one is kept.
bool createKey(const std::filesystem::path& file, std::string& error) {
    if (!makeFolders(file.parent_path(), error)) {
        return false;
    }
    std::array<unsigned char, 8> tag{};
    randombytes_buf(tag.data(), tag.size());
    // Two hex digits per byte and the final NUL: 17 characters for the 8 random bytes.
    std::array<char, tag.size() * 2 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), tag.data(), tag.size());
    // Placed beside the key file, since a hard link cannot cross file systems.
    std::filesystem::path fresh = file;
    fresh += std::string(".") + hex.data() + ".tmp";

    Fd fd(::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 S_IRUSR | S_IWUSR));
    if (!fd.valid()) {
        error = systemError("création de la clé de protection (" + file.string() + ")", errno);
        return false;
    }
    WipedKey key;
    randombytes_buf(key.bytes.data(), key.bytes.size());
    // Flushed to disk before the link is made, so that the key file's name does not come to stand
    // for a partly written key.
    const bool written =
        writeAll(fd.get(), key.bytes.data(), key.bytes.size()) && ::fsync(fd.get()) == 0;
    // Saved at once, because the close that follows may change errno.
    const int writeError = errno;
    const bool closed = fd.close();
    if (!written || !closed) {
        ::unlink(fresh.c_str());
        error = systemError("écriture de la clé de protection (" + file.string() + ")",
                            written ? errno : writeError);
        return false;
    }
    // link() fails when the name exists, where rename() would replace the other process's key and
    // make values already sealed with it unreadable. EEXIST therefore counts as success below.
    const bool linked = ::link(fresh.c_str(), file.c_str()) == 0;
    const int linkError = errno;
    ::unlink(fresh.c_str());
    if (!linked && linkError != EEXIST) {
        error = systemError("création de la clé de protection (" + file.string() + ")", linkError);
        return false;
    }
    return true;
}

bool keyForSealing(const std::filesystem::path& file, Key& key, std::string& error) {
    switch (readKey(file, key, error)) {
        case ReadResult::read:
            return true;
        case ReadResult::failed:
            return false;
        case ReadResult::missing:
            break;
    }
    // Read back from the file instead of keeping the generated bytes: the key in place may be the
    // one another process linked first.
    return createKey(file, error) && readKey(file, key, error) == ReadResult::read;
}

}  // namespace

bool KeyFileSecretBox::seal(const std::string& clear, std::string& sealed,
                            std::string& error) const {
    if (!sodiumReady(error)) {
        return false;
    }
    WipedKey key;
    if (!keyForSealing(m_keyFile, key.bytes, error)) {
        return false;
    }
    // With the 24-byte nonce and the 16-byte code, a text of 5 bytes gives 45.
    std::string out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + clear.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    // Drawn anew for each value, as using a nonce twice with one key would reveal relations
    // between the texts. It is no secret and travels in front of the value.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(clear.data()), clear.size(), nonce,
                          key.bytes.data());
    sealed = std::move(out);
    return true;
}

bool KeyFileSecretBox::open(const std::string& sealed, std::string& clear,
                            std::string& error) const {
    if (!sodiumReady(error)) {
        return false;
    }
    constexpr std::size_t overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Also protects the subtraction below from wrapping around. Exactly 40 bytes is valid and
    // opens to an empty string.
    if (sealed.size() < overhead) {
        error = "valeur protégée tronquée";
        return false;
    }
    WipedKey key;
    switch (readKey(m_keyFile, key.bytes, error)) {
        case ReadResult::read:
            break;
        case ReadResult::missing:
            // readKey() leaves the message unset for a missing file, unlike for a failure, so it
            // is written here.
            error = "pas de clé de protection sur ce poste (" + m_keyFile.string() + ")";
            return false;
        case ReadResult::failed:
            return false;
    }
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
    std::string out(sealed.size() - overhead, '\0');
    // The length passed still includes the code: 45 sealed bytes give 21 here and 5 in the output.
    // The code is verified first, so a wrong key or a single changed byte is refused.
    if (crypto_secretbox_open_easy(
            reinterpret_cast<unsigned char*>(out.data()), nonce + crypto_secretbox_NONCEBYTES,
            sealed.size() - crypto_secretbox_NONCEBYTES, nonce, key.bytes.data()) != 0) {
        error = "valeur protégée avec une autre clé, ou altérée";
        return false;
    }
    // Handed over only after verification, so the caller does not receive unverified text.
    clear = std::move(out);
    return true;
}

}  // namespace tambelio
