#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform {

// The file version (major, minor, release, build) that the system's own version resource of a program file
// holds; none where the file has no such resource, or the system knows no such thing.
std::optional<std::array<std::uint16_t, 4>> ResourceFileVersion(const std::filesystem::path& file);

} // namespace platform
