#include "platform/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace platform {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(int error, const char* what, const fs::path& file) {
    throw std::system_error(error, std::generic_category(), std::string(what) + " \"" + file.string() + "\"");
}

[[noreturn]] void FailNotRegular(const fs::path& file) {
    Fail(EINVAL, "Cannot append to what is no regular file:", file);
}

// Opening a FIFO for writing waits for a reader; without blocking it fails at once or opens, and fstat tells.
int OpenForAppend(const fs::path& file, bool& created) {
    constexpr int kFlags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    for (int attempt = 0; attempt < 10; ++attempt) {
        int fd = ::open(file.c_str(), kFlags);
        if (fd >= 0 || errno != ENOENT) {
            created = false;
            return fd;
        }
        fd = ::open(file.c_str(), kFlags | O_CREAT | O_EXCL, 0600);
        if (fd >= 0 || errno != EEXIST) {
            created = fd >= 0;
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

} // namespace

DurableAppendFile::DurableAppendFile(const fs::path& file) : file_(file) {
    bool created = false;
    const int fd = OpenForAppend(file, created);
    if (fd < 0) {
        // ENXIO: a FIFO without a reader; EISDIR: a folder.
        if (errno == ENXIO || errno == EISDIR) FailNotRegular(file);
        Fail(errno, "Cannot open file", file);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = errno;
        ::close(fd);
        if (S_ISREG(info.st_mode)) Fail(error, "Cannot open file", file);
        FailNotRegular(file);
    }
    handle_ = fd;
    if (created) {
        // The new name is part of the folder: without it on the disk, the first line would vanish with the file.
        const fs::path dir = file.parent_path();
        const int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
    }
}

DurableAppendFile::~DurableAppendFile() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

void DurableAppendFile::Append(std::string_view bytes) {
    const int fd = static_cast<int>(handle_);
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            Fail(errno, "Cannot write file", file_);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    // The data and the file's new size; the rest of its metadata can wait.
    while (::fdatasync(fd) != 0) {
        if (errno != EINTR) Fail(errno, "Cannot write file", file_);
    }
}

} // namespace platform
