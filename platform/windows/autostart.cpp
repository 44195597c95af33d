// The autostart entry is a value of the user's Run key, which the shell reads at log-on. The task manager switches
// such an entry off without removing it, by a value of the same name under StartupApproved.

#include "platform/autostart.h"

#include <system_error>

#include "platform/windows/registry.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kApprovedKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// The program that a Run value starts, when it is one program file with no arguments: quoted, or (as older writers
// left it) the bare path, which the shell also starts as one file.
std::optional<std::wstring> SingleProgram(std::wstring_view command) {
    while (!command.empty() && command.front() == L' ') command.remove_prefix(1);
    while (!command.empty() && command.back() == L' ') command.remove_suffix(1);
    if (command.empty()) return std::nullopt;
    if (command.front() != L'"') {
        if (command.find(L'"') != std::wstring_view::npos) return std::nullopt;
        return std::wstring(command);
    }
    const auto close = command.find(L'"', 1);
    if (close == std::wstring_view::npos || close == 1 || close + 1 != command.size()) return std::nullopt;
    return std::wstring(command.substr(1, close - 1));
}

// The first byte of the approval record is odd when the entry is switched off.
bool SwitchedOff(const std::wstring& name) {
    windows::RegistryKey key;
    if (key.Open(HKEY_CURRENT_USER, kApprovedKey, KEY_QUERY_VALUE) != ERROR_SUCCESS) return false;
    BYTE record[64] = {};
    DWORD bytes = sizeof record;
    DWORD type = 0;
    if (::RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, record, &bytes) != ERROR_SUCCESS) return false;
    return type == REG_BINARY && bytes > 0 && (record[0] & 1U) != 0;
}

} // namespace

std::optional<fs::path> AutostartProgram(std::string_view name) {
    const auto valueName = windows::Widen(name);
    windows::RegistryKey key;
    if (key.Open(HKEY_CURRENT_USER, kRunKey, KEY_QUERY_VALUE) != ERROR_SUCCESS) return std::nullopt;
    const auto command = windows::ReadTextValue(key.get(), valueName.c_str());
    if (!command || SwitchedOff(valueName)) return std::nullopt;
    auto program = SingleProgram(*command);
    if (!program) return std::nullopt;
    return fs::path(*program);
}

void SetAutostartProgram(std::string_view name, std::string_view /*title*/, const fs::path& program) {
    if (!program.is_absolute())
        throw std::system_error(ERROR_BAD_PATHNAME, std::system_category(),
                                "The autostart program must be an absolute path");
    const auto valueName = windows::Widen(name);
    windows::RegistryKey key;
    if (const LONG error = key.Create(HKEY_CURRENT_USER, kRunKey, KEY_SET_VALUE); error != ERROR_SUCCESS)
        windows::ThrowLastError("Cannot open the autostart key", static_cast<DWORD>(error));
    // Quoted: unquoted, a path with a blank would let the shell try "C:\Program" and the like first.
    const std::wstring command = L"\"" + program.wstring() + L"\"";
    const LONG error =
        ::RegSetValueExW(key.get(), valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                         static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    if (error != ERROR_SUCCESS) windows::ThrowLastError("Cannot write the autostart value", static_cast<DWORD>(error));
    // Asked for anew, the entry is on, also when it had been switched off before.
    windows::RegistryKey approved;
    if (approved.Open(HKEY_CURRENT_USER, kApprovedKey, KEY_SET_VALUE) == ERROR_SUCCESS)
        ::RegDeleteValueW(approved.get(), valueName.c_str());
}

void RemoveAutostart(std::string_view name) {
    const auto valueName = windows::Widen(name);
    windows::RegistryKey key;
    LONG error = key.Open(HKEY_CURRENT_USER, kRunKey, KEY_SET_VALUE);
    if (error == ERROR_FILE_NOT_FOUND) return;
    if (error == ERROR_SUCCESS) error = ::RegDeleteValueW(key.get(), valueName.c_str());
    if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND)
        windows::ThrowLastError("Cannot remove the autostart value", static_cast<DWORD>(error));
}

} // namespace platform
