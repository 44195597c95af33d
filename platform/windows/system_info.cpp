#include "platform/system_info.h"

#include "platform/windows/registry.h"

namespace platform {

bool OperatingSystemSupported() noexcept {
    // The system's own version: GetVersionEx reports what the program's manifest claims to know at most.
    using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    const FARPROC found = ntdll != nullptr ? ::GetProcAddress(ntdll, "RtlGetVersion") : nullptr;
    // Every system that could load this program at all has it; without it nothing speaks against running.
    if (found == nullptr) return true;
    const auto rtlGetVersion = reinterpret_cast<GetVersion>(reinterpret_cast<void (*)()>(found));
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (rtlGetVersion(&version) != 0) return true;
    return version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion >= 10;
}

std::optional<std::filesystem::path> InstalledProductFolder(std::string_view product) {
    // A backslash would reach into another key.
    if (product.empty() || product.find('\\') != std::string_view::npos) return std::nullopt;
    const std::wstring path = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + windows::Widen(product);
    // A 64-bit installer records itself in the system's own view, a 32-bit one in the view of 32-bit programs.
    for (const REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        windows::RegistryKey key;
        if (key.Open(HKEY_LOCAL_MACHINE, path, KEY_QUERY_VALUE | view) != ERROR_SUCCESS) continue;
        const auto folder = windows::ReadTextValue(key.get(), L"InstallLocation");
        if (!folder || folder->empty()) continue;
        std::filesystem::path result(*folder);
        // "C:\Programs\Client\" loses its separator; "C:\" keeps it, "C:" would be another folder.
        while (!result.has_filename() && result.has_relative_path()) result = result.parent_path();
        return result;
    }
    return std::nullopt;
}

} // namespace platform
