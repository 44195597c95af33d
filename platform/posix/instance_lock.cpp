#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "platform/folders.h"

namespace platform {

bool TryLockInstance(std::string_view name) {
    std::string fileName(name);
    for (char& c : fileName)
        if (c == '/') c = '_';
    const auto file = RuntimeDir() / (fileName + ".lock");

    // Close-on-exec keeps started programs from holding the lock after this process has ended.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "Cannot create the lock \"" + file.string() + "\"");
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EINTR) continue;
        ::close(fd);
        if (error == EWOULDBLOCK) return false;
        throw std::system_error(error, std::generic_category(), "Cannot lock \"" + file.string() + "\"");
    }
    // Held, and so never closed, until the process ends.
    static std::mutex heldLock;
    static std::vector<int> held;
    const std::lock_guard guard(heldLock);
    held.push_back(fd);
    return true;
}

} // namespace platform
