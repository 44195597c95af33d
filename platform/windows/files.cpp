#include "platform/files.h"

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "platform/windows/wide.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const char* what, const fs::path& file, DWORD error = ::GetLastError()) {
    windows::ThrowLastError(std::string(what) + " \"" + file.string() + "\"", error);
}

// The name in the code page of the narrow file functions when it says there exactly what it says in UTF-16.
std::optional<std::string> InFileCodePage(const std::wstring& name) {
    const UINT codePage = ::AreFileApisANSI() != 0 ? CP_ACP : CP_OEMCP;
    const int size =
        ::WideCharToMultiByte(codePage, 0, name.data(), static_cast<int>(name.size()), nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::nullopt;
    std::string narrow(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(codePage, 0, name.data(), static_cast<int>(name.size()), narrow.data(), size, nullptr,
                          nullptr);
    // A letter outside the code page comes back as "?" or as a look-alike, which would name another file.
    const int back = ::MultiByteToWideChar(codePage, 0, narrow.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(back, 0)), L'\0');
    ::MultiByteToWideChar(codePage, 0, narrow.data(), size, wide.data(), back);
    if (wide != name) return std::nullopt;
    return narrow;
}

bool WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
        DWORD written = 0;
        if (::WriteFile(file, bytes.data(), chunk, &written, nullptr) == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

} // namespace

std::string ReadWholeFile(const fs::path& file) {
    windows::Handle handle(::CreateFileW(file.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) Fail("Cannot open file", file);
    std::string content;
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(handle.get(), &size) != 0 && size.QuadPart > 0)
        content.reserve(static_cast<std::size_t>(size.QuadPart));
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (::ReadFile(handle.get(), buffer, sizeof buffer, &got, nullptr) == 0) Fail("Cannot read file", file);
        if (got == 0) break;
        content.append(buffer, got);
    }
    return content;
}

namespace {

// A replace writes "NAME.DIGITS.tmp" beside NAME; head is "NAME.".
bool IsTemporaryOf(std::wstring_view name, std::wstring_view head) {
    constexpr std::wstring_view end = L".tmp";
    if (name.size() <= head.size() + end.size() || name.substr(0, head.size()) != head ||
        name.substr(name.size() - end.size()) != end)
        return false;
    const std::wstring_view digits = name.substr(head.size(), name.size() - head.size() - end.size());
    return digits.size() <= 9 && digits.find_first_not_of(L"0123456789") == std::wstring_view::npos;
}

} // namespace

bool ReplaceFileContents(const fs::path& file, std::string_view bytes) {
    const fs::path dir = file.parent_path();
    std::random_device random;
    fs::path temporary;
    windows::Handle out;
    for (int attempt = 0; !out && attempt < 100; ++attempt) {
        temporary = dir / (file.filename().wstring() + L"." + std::to_wstring(random() % 1000000000) + L".tmp");
        out = windows::Handle(
            ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!out && ::GetLastError() != ERROR_FILE_EXISTS) Fail("Cannot create file", file);
    }
    if (!out) Fail("Cannot create file", file, ERROR_FILE_EXISTS);

    // Closing is checked too: it can be the first report of a failed write on a network share.
    const bool complete =
        WriteAll(out.get(), bytes) && ::FlushFileBuffers(out.get()) != 0 && ::CloseHandle(out.Release()) != 0;
    if (!complete) {
        out.Reset();
        ::DeleteFileW(temporary.c_str());
        return false;
    }
    // Write-through: the call returns once the new name is on the disk.
    if (::MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        const DWORD error = ::GetLastError();
        ::DeleteFileW(temporary.c_str());
        Fail("Cannot create file", file, error);
    }
    return true;
}

std::string NarrowFileName(const fs::path& file) {
    const std::wstring name = fs::absolute(file).native();
    if (auto narrow = InFileCodePage(name)) return *std::move(narrow);
    // The short name has only letters of the code page where the volume keeps short names at all.
    std::wstring shortName(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetShortPathNameW(name.c_str(), shortName.data(), static_cast<DWORD>(shortName.size()));
        if (length == 0) Fail("Cannot find the short name of", file);
        if (length < shortName.size()) {
            shortName.resize(length);
            break;
        }
        shortName.resize(length);
    }
    if (auto narrow = InFileCodePage(shortName)) return *std::move(narrow);
    Fail("No name in the system's code page for", file, ERROR_NO_UNICODE_TRANSLATION);
}

void RemoveUnfinishedReplaces(const fs::path& file) noexcept {
    try {
        const std::wstring head = file.filename().wstring() + L".";
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(file.parent_path(), error)) {
            if (IsTemporaryOf(entry.path().filename().wstring(), head) && entry.is_regular_file(error))
                fs::remove(entry.path(), error);
        }
    } catch (...) { // NOLINT(bugprone-empty-catch): a leftover that stays does no harm but its room on the disk
    }
}

} // namespace platform
