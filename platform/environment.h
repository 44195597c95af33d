#pragma once

#include <optional>
#include <string>

namespace platform {

// Sets the process's environment variable name (UTF-8) to value, or removes it given none; std::getenv and
// started programs see the change.
void SetEnvironmentValue(const std::string& name, const std::optional<std::string>& value);

} // namespace platform
