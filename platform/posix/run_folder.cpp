#include "platform/run_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <string>
#include <system_error>
#include <thread>

#include "platform/folders.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr auto kLockName = "Run.lock";

// The folder's lock, taken; -1 when another holds it, or when there is none and create is false. A remover may
// unlink the file between open and flock: a lock counts only on the file that the name still names.
int TakeLock(const fs::path& dir, bool create) {
    const fs::path file = dir / kLockName;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
        if (fd < 0) return -1;
        int locked = 0;
        while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        struct stat held {};
        struct stat named {};
        if (locked == 0 && ::fstat(fd, &held) == 0 && ::lstat(file.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            return fd;
        ::close(fd);
        if (locked != 0 || !create) return -1;
    }
    return -1;
}

// Removes what dir holds, a link itself and never what it leads to, except the entry called keep. True when
// everything went.
bool RemoveContents(const fs::path& dir, const char* keep) {
    bool complete = true;
    std::error_code error;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        const fs::path entry = it->path();
        if (keep != nullptr && entry.filename() == keep) continue;
        std::error_code ignored;
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            complete = RemoveContents(entry, nullptr) && complete;
            complete = ::rmdir(entry.c_str()) == 0 && complete;
        } else {
            complete = ::unlink(entry.c_str()) == 0 && complete;
        }
    }
    return complete && !error;
}

bool ProcessRuns(const std::string& name) {
    pid_t id = 0;
    const auto [end, parsed] = std::from_chars(name.data(), name.data() + name.size(), id);
    if (parsed != std::errc() || end != name.data() + name.size() || id <= 0) return true; // no run's folder
    return ::kill(id, 0) == 0 || errno == EPERM;
}

} // namespace

RunFolder::RunFolder(fs::path dir) : dir_(std::move(dir)) {
    // Held for a moment only by a later run's clean-up that found the folder of an earlier run with this id.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (!CreateDirectories(dir_)) break;
        if (const int fd = TakeLock(dir_, true); fd >= 0) {
            lock_ = fd;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::system_error(errno != 0 ? errno : EAGAIN, std::generic_category(),
                            "Cannot make and lock the folder \"" + dir_.string() + "\"");
}

RunFolder::~RunFolder() {
    if (lock_ >= 0) ::close(static_cast<int>(lock_));
}

bool RunFolder::Remove() noexcept {
    bool complete = RemoveContents(dir_, kLockName);
    if (lock_ >= 0) {
        complete = ::unlink((dir_ / kLockName).c_str()) == 0 && complete;
        ::close(static_cast<int>(lock_));
        lock_ = -1;
    }
    return ::rmdir(dir_.c_str()) == 0 && complete;
}

void RemoveAbandonedRunFolders(const fs::path& root) noexcept {
    try {
        std::error_code error;
        for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
            std::error_code ignored;
            if (!it->is_directory(ignored) || it->is_symlink(ignored)) continue;
            const fs::path dir = it->path();
            if (fs::exists(fs::symlink_status(dir / kLockName, ignored))) {
                const int fd = TakeLock(dir, false);
                if (fd < 0) continue; // a live run's
                RemoveContents(dir, kLockName);
                ::unlink((dir / kLockName).c_str());
                ::close(fd);
            } else {
                if (ProcessRuns(dir.filename().string())) continue;
                RemoveContents(dir, nullptr);
            }
            ::rmdir(dir.c_str());
        }
    } catch (...) { // NOLINT(bugprone-empty-catch): what stays is tried again at the next start
    }
}

} // namespace platform
