#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <system_error>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/test_support.h"

namespace test {

bool HoldsFileLock(long long id, const std::string& nameSuffix) {
    std::error_code error;
    const std::filesystem::path fds = "/proc/" + std::to_string(id) + "/fd";
    for (const auto& fd : std::filesystem::directory_iterator(fds, error)) {
        std::error_code linkError;
        const std::string target = std::filesystem::read_symlink(fd.path(), linkError).string();
        if (linkError || !target.ends_with(nameSuffix)) continue;
        struct stat info {};
        if (::stat(fd.path().c_str(), &info) != 0) continue;
        // A line of /proc/locks: "1: FLOCK  ADVISORY  WRITE 1234 fe:01:5678 0 EOF".
        std::ifstream locks("/proc/locks");
        for (std::string line; std::getline(locks, line);) {
            std::istringstream fields(line);
            std::string number, kind, mode, access, device;
            long long holder = 0;
            fields >> number >> kind >> mode >> access >> holder >> device;
            if (kind == "FLOCK" && access == "WRITE" && holder == id &&
                device.ends_with(":" + std::to_string(info.st_ino)))
                return true;
        }
    }
    return false;
}

FileSizeLimit::FileSizeLimit(std::uintmax_t bytes) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::system_error(errno, std::generic_category(), "getrlimit");
    old_ = limit.rlim_cur;
    // Without this the kernel ends the process at the first write past the limit.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::system_error(errno, std::generic_category(), "setrlimit");
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = old_;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, oldHandler_);
}

void MakeFifo(const std::filesystem::path& path) {
    if (::mkfifo(path.c_str(), 0600) != 0) throw std::system_error(errno, std::generic_category(), "mkfifo");
}

} // namespace test
