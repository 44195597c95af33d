#pragma once

// The per-user entry that starts a program when the user logs on, kept under a name of the program's choosing.

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// The program that the entry called name starts, or nullopt when there is none (or it is switched off, or it starts
// something that is not a single program file).
std::optional<std::filesystem::path> AutostartProgram(std::string_view name);

// Makes the entry start program (an absolute path) with no arguments; title is what a desktop shows for it.
// Throws std::system_error when the entry cannot be written.
void SetAutostartProgram(std::string_view name, std::string_view title, const std::filesystem::path& program);

// Removes the entry; a missing one is no error. Throws std::system_error when it exists and cannot be removed.
void RemoveAutostart(std::string_view name);

} // namespace platform
