#pragma once

#include <filesystem>
#include <string>

namespace tambelio {

// One process at a time on a data folder: two would hand out the same ticket numbers.
// The lock is an operating-system lock on a file, so it goes away with the process, also
// after a crash. (No Qt here: the Windows implementation is built without it.)
class InstanceLock {
public:
    enum class Result { acquired, heldElsewhere, failed };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock on `file` (created when missing). Asking again for the file already
    // held answers `acquired` without touching it. On `failed`, `error` says why.
    Result acquire(const std::filesystem::path& file, std::string& error);
    bool holds(const std::filesystem::path& file) const { return m_held && m_file == file; }
    void release();

private:
    std::filesystem::path m_file;
    bool m_held = false;
#ifdef _WIN32
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};

}  // namespace tambelio
