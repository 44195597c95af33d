#include "platform/folders.h"

// The shell's headers need windows.h before them.
#include "platform/windows/wide.h"

#include <aclapi.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <memory>

#include "platform/windows/folder_access.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

fs::path KnownFolder(const KNOWNFOLDERID& id) {
    wchar_t* path = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
    fs::path folder;
    if (SUCCEEDED(result) && path != nullptr) folder = path;
    ::CoTaskMemFree(path);
    return folder;
}

// A folder itself, not a link or junction: where one leads can be changed by whoever may change the link.
bool IsPlainFolder(const fs::path& folder) {
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

struct LocalFreer {
    void operator()(void* memory) const { ::LocalFree(memory); }
};

// Whether folder is a plain folder that a trusted account owns and that grants nobody else any of rights.
bool FolderKeepsOthersOut(const fs::path& folder, ACCESS_MASK rights, const std::vector<windows::Sid>& trusted) {
    if (!IsPlainFolder(folder)) return false;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR security = nullptr;
    if (::GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                &owner, nullptr, &dacl, nullptr, &security) != ERROR_SUCCESS)
        return false;
    const std::unique_ptr<void, LocalFreer> held(security);
    return windows::KeepsOthersOut(owner, dacl, rights, trusted);
}

} // namespace

fs::path UserFolderPath(UserFolder folder) {
    switch (folder) {
        case UserFolder::AppData: return KnownFolder(FOLDERID_RoamingAppData);
        case UserFolder::LocalAppData: return KnownFolder(FOLDERID_LocalAppData);
        case UserFolder::Desktop: return KnownFolder(FOLDERID_Desktop);
        case UserFolder::Programs: return KnownFolder(FOLDERID_Programs);
        case UserFolder::Startup: return KnownFolder(FOLDERID_Startup);
    }
    return {};
}

fs::path PrivateTempDir() {
    // The user's own temporary folder lies in the profile, which only the user (and administrators) may enter.
    wchar_t buffer[MAX_PATH + 2];
    const DWORD length = ::GetTempPathW(MAX_PATH + 2, buffer);
    if (length == 0 || length > MAX_PATH + 1) windows::ThrowLastError("No temporary folder");
    fs::path dir(std::wstring(buffer, length));
    if (!dir.has_filename() && dir.has_parent_path()) dir = dir.parent_path();
    if (!CreateDirectories(dir)) windows::ThrowLastError("Cannot create the temporary folder \"" + dir.string() + "\"");
    return dir;
}

fs::path RuntimeDir() {
    return PrivateTempDir();
}

fs::path ProgramFile() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) windows::ThrowLastError("Cannot find the program file");
        if (length < buffer.size()) return fs::path(buffer.substr(0, length));
        buffer.resize(buffer.size() * 2);
    }
}

std::string ExecutableFileName(std::string_view stem) {
    return std::string(stem) + ".exe";
}

bool CreateDirectories(const fs::path& dir) noexcept {
    try {
        if (dir.empty()) return false;
        // A new level inherits the access rules of the folder it is made in; below the profile that is the user's.
        fs::path level;
        for (const auto& part : dir.lexically_normal()) {
            if (part.empty()) continue; // the trailing separator
            level /= part;
            if (!level.has_relative_path()) continue; // "C:\" or "\\server\share\"
            if (::CreateDirectoryW(level.c_str(), nullptr) == 0 && ::GetLastError() != ERROR_ALREADY_EXISTS &&
                ::GetLastError() != ERROR_ACCESS_DENIED)
                return false;
        }
        const DWORD attributes = ::GetFileAttributesW(dir.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    } catch (...) {
        return false;
    }
}

bool OnlyUserCanWrite(const fs::path& dir) noexcept {
    try {
        const auto trusted = windows::TrustedAccounts();
        if (trusted.empty()) return false;
        fs::path level = fs::absolute(dir).lexically_normal();
        if (!level.has_filename() && level.has_relative_path()) level = level.parent_path(); // "C:\a\" is "C:\a"
        if (!FolderKeepsOthersOut(level, windows::kWriteIntoRights, trusted)) return false;
        // Up to the drive's root. A share's path ends in the server's name, which is no folder: nothing on a share
        // counts as private.
        while (level.has_relative_path()) {
            level = level.parent_path();
            if (!FolderKeepsOthersOut(level, windows::kReplaceBelowRights, trusted)) return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace platform
