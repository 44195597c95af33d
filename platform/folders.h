#pragma once

// Where the user's files, the program's own file and its private scratch space lie.

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

enum class UserFolder { AppData, LocalAppData, Desktop, Programs, Startup };

// The folder of that kind, not created; empty when the system cannot name it (no home folder).
std::filesystem::path UserFolderPath(UserFolder folder);

// A folder for temporary files that only this user can enter or replace, created when missing; when other users
// have taken every name that could be ours in the shared temporary folder, one in the user's own cache folder.
// Throws std::system_error, with the folders in its message, when no such folder can be had.
std::filesystem::path PrivateTempDir();

// The folder for the user's runtime files (locks), where no other user can make names: the session's own runtime
// folder when it is private to the user, else one in the user's own cache folder (on Windows, the temporary folder
// in the user's profile). Throws std::system_error, with the folders in its message, when none can be had.
std::filesystem::path RuntimeDir();

// The running program's own file.
std::filesystem::path ProgramFile();

// The file name of a program called stem ("Fenwix" gives "Fenwix" here, "Fenwix.exe" on Windows).
std::string ExecutableFileName(std::string_view stem);

// True when dir is a folder that no other user can write to or replace: the folder and every folder above it
// belong to this user or the administrator and let nobody else write, except a folder above that lets only owners
// remove their own entries (the sticky bit of the system's temporary folder).
bool OnlyUserCanWrite(const std::filesystem::path& dir) noexcept;

// Creates every missing level of dir, each new one private to the user. True when dir is a folder afterwards.
bool CreateDirectories(const std::filesystem::path& dir) noexcept;

} // namespace platform
