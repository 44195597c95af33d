#include "platform/folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

fs::path HomeDir() {
    if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir == '/')
        return found->pw_dir;
    return {};
}

// An XDG base folder: the variable when it holds an absolute path (relative ones are to be ignored), else the
// default below the home folder.
fs::path XdgDir(const char* variable, const char* defaultBelowHome) {
    if (const char* value = std::getenv(variable); value && *value == '/') return value;
    const auto home = HomeDir();
    return home.empty() ? fs::path() : home / defaultBelowHome;
}

// The desktop as the user's folder list names it ("$HOME/Schreibtisch"), else ~/Desktop.
fs::path DesktopDir() {
    const auto home = HomeDir();
    if (home.empty()) return {};
    const auto config = XdgDir("XDG_CONFIG_HOME", ".config");
    std::ifstream dirs(config / "user-dirs.dirs");
    const std::string key = "XDG_DESKTOP_DIR=\"";
    for (std::string line; std::getline(dirs, line);) {
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0) return home.string() + value.substr(5);
        if (!value.empty() && value.front() == '/') return value;
    }
    return home / "Desktop";
}

// A folder is private when it is a real folder (not a link) of this user that nobody else may enter.
bool IsPrivateDir(const fs::path& dir) {
    struct stat info {};
    return ::lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0;
}

// Nobody else can rename or replace what lies in a folder that is ours or root's and that others may not write
// to, or only with the sticky bit (as /tmp).
bool IsSafeParent(const fs::path& dir) {
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    if (info.st_uid != ::geteuid() && info.st_uid != 0) return false;
    return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (info.st_mode & S_ISVTX) != 0;
}

// Makes or accepts parent/name as this user's private folder; a folder of that name that belongs to someone else,
// or a link, is never taken.
bool EnsurePrivateDir(const fs::path& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    if (::lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return false;
    if ((info.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return false;
    return IsPrivateDir(dir);
}

} // namespace

fs::path UserFolderPath(UserFolder folder) {
    switch (folder) {
        case UserFolder::AppData:
        case UserFolder::LocalAppData: return XdgDir("XDG_DATA_HOME", ".local/share");
        case UserFolder::Desktop: return DesktopDir();
        case UserFolder::Programs: {
            const auto data = XdgDir("XDG_DATA_HOME", ".local/share");
            return data.empty() ? data : data / "applications";
        }
        case UserFolder::Startup: {
            const auto config = XdgDir("XDG_CONFIG_HOME", ".config");
            return config.empty() ? config : config / "autostart";
        }
    }
    return {};
}

namespace {

// The user's own cache folder, which nobody else can create names in: where the lock and the temporary folder go
// when the shared temporary folder has been taken from us or the session has no runtime folder.
fs::path OwnCacheDir() {
    const auto cache = XdgDir("XDG_CACHE_HOME", ".cache");
    if (cache.empty() || !CreateDirectories(cache) || !OnlyUserCanWrite(cache)) return {};
    auto dir = cache / "fenwix";
    return EnsurePrivateDir(dir) ? dir : fs::path();
}

} // namespace

fs::path PrivateTempDir() {
    const std::string name = "fenwix-" + std::to_string(::geteuid());
    // The user's TMPDIR, unless others could replace what lies in it.
    fs::path base = "/tmp";
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp == '/' && IsSafeParent(tmp)) base = tmp;
    if (IsSafeParent(base)) {
        // Someone else may have taken the name first; then a numbered one of our own serves.
        for (int attempt = 0; attempt < 16; ++attempt) {
            auto dir = base / (attempt == 0 ? name : name + "-" + std::to_string(attempt));
            if (EnsurePrivateDir(dir)) return dir;
        }
    }
    // Other users can take every name in a shared folder, but none in ours.
    if (auto own = OwnCacheDir(); !own.empty()) {
        auto dir = own / "tmp";
        if (EnsurePrivateDir(dir)) return dir;
    }
    throw std::system_error(EACCES, std::generic_category(),
                            "No temporary folder that only this user can enter: the shared temporary folder is "
                            "open to others or its names \"" +
                                name + "\" to \"" + name + "-15\" belong to someone else, and the cache folder \"" +
                                XdgDir("XDG_CACHE_HOME", ".cache").string() + "\" cannot be used");
}

fs::path RuntimeDir() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/' && IsPrivateDir(runtime))
        return runtime;
    // Not the shared temporary folder: whoever took our names there first could keep the program from starting.
    if (auto own = OwnCacheDir(); !own.empty()) return own;
    throw std::system_error(EACCES, std::generic_category(),
                            "No folder for the program's lock: the session has no private runtime folder "
                            "(XDG_RUNTIME_DIR), and the cache folder \"" +
                                XdgDir("XDG_CACHE_HOME", ".cache").string() +
                                "\" is missing, cannot be made or can be changed by other users");
}

fs::path ProgramFile() {
    std::error_code error;
    auto file = fs::read_symlink("/proc/self/exe", error);
    if (error) throw std::system_error(error, "Cannot find the program file");
    return file;
}

std::string ExecutableFileName(std::string_view stem) {
    return std::string(stem);
}

bool CreateDirectories(const fs::path& dir) noexcept {
    try {
        if (dir.empty()) return false;
        fs::path level;
        for (const auto& part : dir.lexically_normal()) {
            if (part.empty()) continue; // the trailing separator
            level /= part;
            if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return false;
        }
        struct stat info {};
        return ::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    } catch (...) {
        return false;
    }
}

bool OnlyUserCanWrite(const fs::path& dir) noexcept {
    try {
        std::error_code error;
        const fs::path absolute = fs::weakly_canonical(fs::absolute(dir), error);
        struct stat info {};
        if (error || ::stat(absolute.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
        if ((info.st_uid != ::geteuid() && info.st_uid != 0) || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return false;
        for (fs::path level = absolute; level != level.parent_path();) {
            level = level.parent_path();
            if (!IsSafeParent(level)) return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace platform
