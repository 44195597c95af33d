#include "platform/processes.h"

#include "platform/windows/wide.h"

#include <tlhelp32.h>

#include <fstream>
#include <mutex>
#include <random>

#include "platform/folders.h"
#include "platform/process.h"
#include "platform/windows/delete_script.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Lets this process end processes of other users and logons, where it has the right to take that privilege at all.
void EnableDebugPrivilege() noexcept {
    HANDLE token = nullptr;
    if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token) == 0) return;
    const windows::Handle owned(token);
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (::LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &privileges.Privileges[0].Luid) == 0) return;
    ::AdjustTokenPrivileges(token, FALSE, &privileges, sizeof privileges, nullptr, nullptr);
}

std::string RandomName() {
    std::random_device random;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string name;
    for (int i = 0; i < 4; ++i) {
        auto bits = random();
        for (int j = 0; j < 8; ++j, bits >>= 4U) name += kDigits[bits & 15U];
    }
    return name;
}

fs::path CommandInterpreter() {
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return L"cmd.exe";
    return fs::path(std::wstring(folder, length)) / L"cmd.exe";
}

std::string Utf8(const fs::path& path) {
    const auto text = path.u8string();
    return {text.begin(), text.end()};
}

} // namespace

namespace windows {

UINT ScriptCodePage(const fs::path& file) {
    // The console's own page, the one that the command interpreter reads a batch file in, where it holds the name
    // exactly; else UTF-8, which every later line is read in once the console has been switched to it.
    const UINT oem = ::GetOEMCP();
    const auto& name = file.native();
    BOOL lost = FALSE;
    const int size = ::WideCharToMultiByte(oem, WC_NO_BEST_FIT_CHARS, name.data(), static_cast<int>(name.size()),
                                           nullptr, 0, nullptr, &lost);
    return size > 0 && lost == FALSE ? oem : CP_UTF8;
}

std::string DeleteScript(const fs::path& file, int tries) {
    // Inside double quotes only "%" is special still; a path can hold no quote.
    std::wstring quoted = L"\"";
    for (const wchar_t c : file.wstring()) {
        if (c == L'%') quoted += L'%';
        quoted += c;
    }
    quoted += L'"';
    const UINT codePage = ScriptCodePage(file);
    // "timeout" cannot pause without console input; ping's wait can.
    const std::wstring lines[] = {
        L"@echo off",
        L"chcp " + std::to_wstring(codePage) + L">nul",
        L"set tries=0",
        L"goto Delete",
        L":Repeat",
        L"set /a tries+=1",
        L"if %tries% geq " + std::to_wstring(tries) + L" goto End",
        L"ping -n 2 127.0.0.1 >nul",
        L":Delete",
        L"del " + quoted,
        L"if exist " + quoted + L" goto Repeat",
        L":End",
        // Ends the batch file's run before it is deleted, so that nothing reads on in a file that has gone. A
        // command interpreter that does not know the trick fails on the line and goes on with the next.
        L"(goto) 2>nul & del \"%~f0\"",
        L"del \"%~f0\"",
    };
    std::wstring script;
    for (const auto& line : lines) script += line + L"\r\n";
    const int size = ::WideCharToMultiByte(codePage, 0, script.data(), static_cast<int>(script.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(codePage, 0, script.data(), static_cast<int>(script.size()), bytes.data(), size, nullptr,
                          nullptr);
    return bytes;
}

} // namespace windows

std::int64_t CurrentProcessId() noexcept {
    return ::GetCurrentProcessId();
}

std::vector<ProcessEntry> ListProcesses() {
    std::vector<ProcessEntry> list;
    const windows::Handle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return list;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more != 0;
         more = ::Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ProcessID == 0) continue; // the system's idle time, no process
        list.push_back({.Id = entry.th32ProcessID,
                        .ParentId = entry.th32ParentProcessID,
                        .ProgramName = windows::Narrow(entry.szExeFile)});
    }
    return list;
}

bool SameProgramName(std::string_view a, std::string_view b) {
    const auto wideA = windows::Widen(a);
    const auto wideB = windows::Widen(b);
    return ::CompareStringOrdinal(wideA.data(), static_cast<int>(wideA.size()), wideB.data(),
                                  static_cast<int>(wideB.size()), TRUE) == CSTR_EQUAL;
}

bool EndProcess(std::int64_t id, std::chrono::milliseconds grace) {
    if (id <= 0 || id > static_cast<std::int64_t>(MAXDWORD)) return false;
    static std::once_flag privilege;
    std::call_once(privilege, EnableDebugPrivilege);
    const windows::Handle process(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, static_cast<DWORD>(id)));
    // No process of that id (any more).
    if (!process) return ::GetLastError() == ERROR_INVALID_PARAMETER;
    // A Windows program has no request to end that every program heeds; it is ended at once.
    ::TerminateProcess(process.get(), 0);
    const auto count = std::max<std::chrono::milliseconds::rep>(0, grace.count());
    const auto wait = static_cast<DWORD>(std::min<std::chrono::milliseconds::rep>(count, INFINITE - 1));
    return ::WaitForSingleObject(process.get(), wait) == WAIT_OBJECT_0;
}

void DetachFromStarter() noexcept {
    // A Windows process goes on when the one that started it ends; there is nothing to leave.
}

bool DeleteFileWhenReleased(const fs::path& file) noexcept {
    try {
        // Usually nothing holds it any more by now.
        if (::DeleteFileW(file.c_str()) != 0) return true;
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
        const fs::path script = PrivateTempDir() / (RandomName() + ".bat");
        {
            std::ofstream out(script, std::ios::binary | std::ios::trunc);
            out << windows::DeleteScript(fs::absolute(file), windows::kDeleteTries);
            out.close();
            if (!out) return false;
        }
        // No AutoRun commands of the registry, no delayed expansion that would make "!" special. The command
        // interpreter reads its own command line by rules of its own (quotes, "%", "&"), so the batch file is named
        // there only relative to its folder, by a name that none of them touch.
        ChildProcess child(
            {.CommandLine = "\"" + Utf8(CommandInterpreter()) + "\" /d /v:off /c .\\" + Utf8(script.filename()),
             .WorkDir = script.parent_path(),
             .Hidden = true});
        child.Detach();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace platform
