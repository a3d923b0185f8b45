// windows.h first: the other Windows headers rely on its definitions.
#include <windows.h>

#include <dpapi.h>

#include <limits>

#include "sync/token_protection_win32.h"

namespace tambelio {

namespace {

// Ties the blobs to this use: another program of the same user that opens DPAPI blobs
// without this entropy cannot read the token.
constexpr char kEntropy[] = "TAMBELIO sync token";

DATA_BLOB blobOf(const std::string& bytes) {
    DATA_BLOB blob{};
    blob.cbData = static_cast<DWORD>(bytes.size());
    blob.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()));
    return blob;
}

DATA_BLOB entropy() {
    DATA_BLOB blob{};
    blob.cbData = static_cast<DWORD>(sizeof kEntropy - 1);
    blob.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(kEntropy));
    return blob;
}

// Copies the output blob and hands its memory back to Windows; the clear copy is wiped.
std::string takeBlob(DATA_BLOB& blob) {
    std::string bytes(reinterpret_cast<const char*>(blob.pbData), blob.cbData);
    SecureZeroMemory(blob.pbData, blob.cbData);
    ::LocalFree(blob.pbData);
    blob.pbData = nullptr;
    return bytes;
}

bool tooLarge(const std::string& bytes, std::string& error) {
    if (bytes.size() > std::numeric_limits<DWORD>::max()) {
        error = "valeur trop longue";
        return true;
    }
    return false;
}

std::string windowsError() {
    return "erreur Windows " + std::to_string(::GetLastError());
}

}  // namespace

bool protectForUser(const std::string& clear, std::string& sealed, std::string& error) {
    if (tooLarge(clear, error)) {
        return false;
    }
    DATA_BLOB in = blobOf(clear);
    DATA_BLOB extra = entropy();
    DATA_BLOB out{};
    if (!::CryptProtectData(&in, L"TAMBELIO", &extra, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out)) {
        error = windowsError();
        return false;
    }
    sealed = takeBlob(out);
    return true;
}

bool unprotectForUser(const std::string& sealed, std::string& clear, std::string& error) {
    if (tooLarge(sealed, error)) {
        return false;
    }
    DATA_BLOB in = blobOf(sealed);
    DATA_BLOB extra = entropy();
    DATA_BLOB out{};
    if (!::CryptUnprotectData(&in, nullptr, &extra, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                              &out)) {
        error = windowsError();
        return false;
    }
    clear = takeBlob(out);
    return true;
}

}  // namespace tambelio
