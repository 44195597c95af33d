#pragma once

// The folders that the program looks for beside itself. Widget-free: jobs find the language files too.

#include <filesystem>
#include <string_view>

// The folder "Skins" beside the program, else in the nearest parent folder that has one (see FindFolderUpwards).
std::filesystem::path GetSkinsFolder();
// The folder "Languages", found the same way.
std::filesystem::path GetLanguagesFolder();

// Walks up from start (a folder) until a folder holds one called name, and returns that one. The walk stops at
// the first folder whose path, with its trailing separator, is shorter than 10 characters, typically the drive's
// or the file system's root or a folder just below it; the result then lies there, whether or not it exists.
std::filesystem::path FindFolderUpwards(const std::filesystem::path& start, std::string_view name);
