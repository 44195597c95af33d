#include "platform/environment.h"

#include <cstdlib>

#include "platform/windows/wide.h"

namespace platform {

void SetEnvironmentValue(const std::string& name, const std::optional<std::string>& value) {
    // The C run-time keeps its own copy of the environment, which getenv reads, and passes it on to the system's.
    // An empty value removes the variable.
    ::_wputenv_s(windows::Widen(name).c_str(), value ? windows::Widen(*value).c_str() : L"");
}

std::optional<std::filesystem::path> EnvironmentPath(const std::string& name) {
    // The wide copy: the narrow one holds the bytes of whichever code page the program runs under.
    const wchar_t* value = ::_wgetenv(windows::Widen(name).c_str());
    if (value == nullptr || *value == L'\0') return std::nullopt;
    return std::filesystem::path(std::wstring(value));
}

} // namespace platform
