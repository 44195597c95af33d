#include "platform/file_version.h"

namespace platform {

// Programs here carry no resource section; the build's own version record stands in for it.
std::optional<std::array<std::uint16_t, 4>> ResourceFileVersion(const std::filesystem::path&) {
    return std::nullopt;
}

} // namespace platform
