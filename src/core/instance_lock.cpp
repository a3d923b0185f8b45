/*
 * Holds an exclusive flock on a file for as long as its descriptor stays open, and answers at once
 * when another holder has it.
 */
#include "core/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tambelio {

InstanceLock::~InstanceLock() {
    release();
}

InstanceLock::Result InstanceLock::acquire(const std::filesystem::path& file, std::string& error) {
    if (holds(file)) {
        return Result::acquired;
    }
    // The current lock is given up before the new one is tried, so a failed call leaves nothing
    // held.
    release();
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return Result::failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since close may overwrite errno.
        const int code = errno;
        ::close(fd);
        if (code == EWOULDBLOCK) {
            return Result::heldElsewhere;
        }
        error = std::strerror(code);
        return Result::failed;
    }
    m_fd = fd;
    m_file = file;
    m_held = true;
    return Result::acquired;
}

void InstanceLock::release() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_held = false;
    m_file.clear();
}

}  // namespace tambelio
