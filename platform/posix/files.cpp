#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(int error, const char* what, const fs::path& file) {
    throw std::system_error(error, std::generic_category(), std::string(what) + " \"" + file.string() + "\"");
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    [[nodiscard]] int get() const { return fd_; }
    // Closing can be the first report of a failed write (network file systems), so it is checked.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Makes the rename itself durable; some file systems cannot sync a folder, which costs nothing but durability.
void SyncFolder(const fs::path& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A replace writes ".NAME.DIGITS.tmp" beside NAME; head is ".NAME.".
constexpr std::string_view kTemporaryEnd = ".tmp";

bool IsTemporaryOf(std::string_view name, std::string_view head) {
    if (!name.starts_with(head) || !name.ends_with(kTemporaryEnd)) return false;
    const std::string_view digits = name.substr(head.size(), name.size() - head.size() - kTemporaryEnd.size());
    return !digits.empty() && digits.size() <= 9 && digits.find_first_not_of("0123456789") == std::string_view::npos;
}

} // namespace

std::string ReadWholeFile(const fs::path& file) {
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) Fail(errno, "Cannot open file", file);
    std::string content;
    struct stat info {};
    if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode)) content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            Fail(errno, "Cannot read file", file);
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return content;
}

bool ReplaceFileContents(const fs::path& file, std::string_view bytes) {
    // Writing through a link replaces what it points at, as writing in place would.
    fs::path target = file;
    std::error_code ignored;
    if (fs::is_symlink(file, ignored)) {
        if (auto resolved = fs::weakly_canonical(file, ignored); !ignored) target = resolved;
    }
    const fs::path dir = target.parent_path();

    mode_t mode = 0600;
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) mode = old.st_mode & 07777;

    std::random_device random;
    fs::path temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = dir / ("." + target.filename().string() + "." + std::to_string(random() % 1000000000) +
                           std::string(kTemporaryEnd));
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) Fail(errno, "Cannot create file", file);
    }
    if (fd < 0) Fail(EEXIST, "Cannot create file", file);
    Descriptor out(fd);

    const bool complete =
        WriteAll(out.get(), bytes) && ::fchmod(out.get(), mode) == 0 && ::fsync(out.get()) == 0 && out.Close();
    if (!complete) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        Fail(error, "Cannot create file", file);
    }
    SyncFolder(dir);
    return true;
}

std::string NarrowFileName(const fs::path& file) {
    return file.native();
}

void RemoveUnfinishedReplaces(const fs::path& file) noexcept {
    try {
        const std::string head = "." + file.filename().string() + ".";
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(file.parent_path(), error)) {
            if (IsTemporaryOf(entry.path().filename().string(), head) && entry.is_regular_file(error))
                fs::remove(entry.path(), error);
        }
    } catch (...) { // NOLINT(bugprone-empty-catch): a leftover that stays does no harm but its room on the disk
    }
}

} // namespace platform
