#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// Sets the process's environment variable name (UTF-8) to value, or removes it given none; std::getenv and
// started programs see the change.
void SetEnvironmentValue(const std::string& name, const std::optional<std::string>& value);

// The path that the environment variable name holds, as the system hands it over (on Windows in UTF-16, so that a
// folder with an umlaut is found whatever the code page); none when it is unset or empty.
std::optional<std::filesystem::path> EnvironmentPath(const std::string& name);

} // namespace platform
