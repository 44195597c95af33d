#include "platform/append_file.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "platform/windows/wide.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const char* what, const fs::path& file, DWORD error = ::GetLastError()) {
    windows::ThrowLastError(std::string(what) + " \"" + file.string() + "\"", error);
}

HANDLE Get(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

DurableAppendFile::DurableAppendFile(const fs::path& file) : file_(file) {
    // FlushFileBuffers wants write access, not merely the right to append; Append still writes only at the end.
    // Others may read the file, and the key map's whole-file replace may put a new file in its place.
    windows::Handle handle(::CreateFileW(file.c_str(), GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) {
        const DWORD error = ::GetLastError();
        std::error_code ignored;
        if (error == ERROR_ACCESS_DENIED && fs::is_directory(file, ignored))
            Fail("Cannot append to what is no regular file:", file, error);
        Fail("Cannot open file", file, error);
    }
    // A device name (CON, NUL, COM1) opens as a character device, a pipe as a pipe.
    if (::GetFileType(handle.get()) != FILE_TYPE_DISK)
        Fail("Cannot append to what is no regular file:", file, ERROR_INVALID_FUNCTION);
    handle_ = reinterpret_cast<std::intptr_t>(handle.Release());
}

DurableAppendFile::~DurableAppendFile() {
    if (Get(handle_) != nullptr && Get(handle_) != INVALID_HANDLE_VALUE) ::CloseHandle(Get(handle_));
}

void DurableAppendFile::Append(std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
        DWORD written = 0;
        // An offset of all ones writes at the end of the file, wherever it has come to.
        OVERLAPPED atEnd{};
        atEnd.Offset = 0xFFFFFFFF;
        atEnd.OffsetHigh = 0xFFFFFFFF;
        if (::WriteFile(Get(handle_), bytes.data(), chunk, &written, &atEnd) == 0) Fail("Cannot write file", file_);
        bytes.remove_prefix(written);
    }
    if (::FlushFileBuffers(Get(handle_)) == 0) Fail("Cannot write file", file_);
}

} // namespace platform
