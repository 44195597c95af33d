#pragma once

// Keys and text values of the registry, in the wide functions.

#include <optional>
#include <string>

#include "platform/windows/wide.h"

namespace platform::windows {

// Closes a key when it goes.
class RegistryKey {
public:
    RegistryKey() = default;
    ~RegistryKey() {
        if (key_ != nullptr) ::RegCloseKey(key_);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Opens an existing key; the system's error code, ERROR_SUCCESS when it is open.
    LONG Open(HKEY parent, const std::wstring& path, REGSAM access) {
        return ::RegOpenKeyExW(parent, path.c_str(), 0, access, &key_);
    }
    // Opens the key, creating it and its missing parents.
    LONG Create(HKEY parent, const std::wstring& path, REGSAM access) {
        return ::RegCreateKeyExW(parent, path.c_str(), 0, nullptr, 0, access, nullptr, &key_, nullptr);
    }
    [[nodiscard]] HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// The text of a REG_SZ or REG_EXPAND_SZ value (the latter with its variables expanded), without the terminating
// zeros that a writer may or may not have stored; nullopt when the value is missing or of another type.
inline std::optional<std::wstring> ReadTextValue(HKEY key, const wchar_t* name) {
    std::wstring text;
    DWORD type = 0;
    for (;;) {
        DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        const LONG result = ::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &bytes);
        if (result == ERROR_MORE_DATA || (result == ERROR_SUCCESS && text.empty() && bytes > 0)) {
            // Room for an odd byte count and for a terminator that the stored text may lack.
            text.resize(bytes / sizeof(wchar_t) + 2);
            continue;
        }
        if (result != ERROR_SUCCESS) return std::nullopt;
        text.resize(bytes / sizeof(wchar_t));
        break;
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    if (type == REG_SZ || text.find(L'%') == std::wstring::npos) return text;
    std::wstring expanded(text.size() + 64, L'\0');
    for (;;) {
        const DWORD needed =
            ::ExpandEnvironmentStringsW(text.c_str(), expanded.data(), static_cast<DWORD>(expanded.size()));
        if (needed == 0) return std::nullopt;
        if (needed <= expanded.size()) {
            expanded.resize(needed - 1);
            return expanded;
        }
        expanded.resize(needed);
    }
}

} // namespace platform::windows
