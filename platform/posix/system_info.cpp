#include "platform/system_info.h"

namespace platform {

bool OperatingSystemSupported() noexcept {
    return true;
}

std::optional<std::filesystem::path> InstalledProductFolder(std::string_view /*product*/) {
    return std::nullopt;
}

} // namespace platform
