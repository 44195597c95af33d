#include "platform/run_folder.h"

#include "platform/windows/wide.h"

#include <chrono>
#include <string>
#include <thread>

#include "platform/folders.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr auto kLockName = L"Run.lock";

// Removes what dir holds, a link or junction itself and never what it leads to, except the entry called keep.
// True when everything went.
bool RemoveContents(const fs::path& dir, const wchar_t* keep) {
    bool complete = true;
    std::error_code error;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        const fs::path entry = it->path();
        if (keep != nullptr && entry.filename() == keep) continue;
        const DWORD attributes = ::GetFileAttributesW(entry.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            complete = false;
        } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) complete = RemoveContents(entry, nullptr) && complete;
            complete = ::RemoveDirectoryW(entry.c_str()) != 0 && complete;
        } else {
            if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
                ::SetFileAttributesW(entry.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
            complete = ::DeleteFileW(entry.c_str()) != 0 && complete;
        }
    }
    return complete && !error;
}

bool ProcessRuns(const std::wstring& name) {
    DWORD id = 0;
    if (name.empty() || name.size() > 10) return true; // no run's folder
    for (const wchar_t c : name) {
        if (c < L'0' || c > L'9') return true;
        id = id * 10 + static_cast<DWORD>(c - L'0');
    }
    const windows::Handle process(::OpenProcess(SYNCHRONIZE, FALSE, id));
    // A process that may not be opened runs all the same.
    if (!process) return ::GetLastError() == ERROR_ACCESS_DENIED;
    return ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

} // namespace

RunFolder::RunFolder(fs::path dir) : dir_(std::move(dir)) {
    const fs::path file = dir_ / kLockName;
    // Held for a moment only by a later run's clean-up that found the folder of an earlier run with this id.
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (!CreateDirectories(dir_)) break;
        // Shared with nobody, and never inherited by a started program: whoever can open it exclusively knows that
        // this run has ended. Deletion is shared so that Remove can delete it before it lets go.
        HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            lock_ = reinterpret_cast<std::intptr_t>(handle);
            return;
        }
        error = ::GetLastError();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    windows::ThrowLastError("Cannot make and lock the folder \"" + windows::Narrow(dir_.native()) + "\"", error);
}

RunFolder::~RunFolder() {
    if (lock_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(lock_));
}

bool RunFolder::Remove() noexcept {
    bool complete = RemoveContents(dir_, kLockName);
    if (lock_ != -1) {
        complete = ::DeleteFileW((dir_ / kLockName).c_str()) != 0 && complete;
        ::CloseHandle(reinterpret_cast<HANDLE>(lock_));
        lock_ = -1;
    }
    return ::RemoveDirectoryW(dir_.c_str()) != 0 && complete;
}

void RemoveAbandonedRunFolders(const fs::path& root) noexcept {
    try {
        std::error_code error;
        for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
            const fs::path dir = it->path();
            const DWORD attributes = ::GetFileAttributesW(dir.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
                (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
                continue;
            const fs::path file = dir / kLockName;
            if (::GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES) {
                // Opened only when no handle is open on it, which a live run's is; closing it deletes it.
                const windows::Handle lock(
                    ::CreateFileW(file.c_str(), DELETE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
                if (!lock) continue;
                RemoveContents(dir, kLockName);
            } else {
                if (ProcessRuns(dir.filename().native())) continue;
                RemoveContents(dir, nullptr);
            }
            ::RemoveDirectoryW(dir.c_str());
        }
    } catch (...) { // NOLINT(bugprone-empty-catch): what stays is tried again at the next start
    }
}

} // namespace platform
