// windows.h first: the other Windows headers rely on its definitions.
#include <windows.h>

#include "core/instance_lock.h"

namespace tambelio {

InstanceLock::~InstanceLock() {
    release();
}

InstanceLock::Result InstanceLock::acquire(const std::filesystem::path& file, std::string& error) {
    if (holds(file)) {
        return Result::acquired;
    }
    release();
    // No sharing: a second process cannot open the file while this handle lives, and
    // Windows closes the handle when the process ends, however it ends.
    HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) {
            return Result::heldElsewhere;
        }
        error = "erreur Windows " + std::to_string(code);
        return Result::failed;
    }
    m_handle = handle;
    m_file = file;
    m_held = true;
    return Result::acquired;
}

void InstanceLock::release() {
    if (m_handle != nullptr) {
        ::CloseHandle(static_cast<HANDLE>(m_handle));
        m_handle = nullptr;
    }
    m_held = false;
    m_file.clear();
}

}  // namespace tambelio
