#pragma once

// What the program asks about the system it runs on.

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// False on a version of the system that the program's libraries no longer support (Windows before 10).
bool OperatingSystemSupported() noexcept;

// The folder that the installer of product recorded for it (Windows: "InstallLocation" of its uninstall key, read
// only), with no trailing separator; nullopt where there is none, the key or value is missing or not text, and on
// systems without such a record.
std::optional<std::filesystem::path> InstalledProductFolder(std::string_view product);

} // namespace platform
