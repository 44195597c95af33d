#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The whole content. Throws std::system_error naming the file when it cannot be opened or not be read to its end.
std::string ReadWholeFile(const std::filesystem::path& file);

// Replaces the content of file whole or not at all: the bytes go to a new file beside it, reach the disk, and only
// then take the old one's place (and its permissions; a new file is private to the user). Throws std::system_error
// when the new file cannot be made or put in place; false when not every byte could be written, the old content
// then stays.
bool ReplaceFileContents(const std::filesystem::path& file, std::string_view bytes);

// A name of the existing file for a library that opens files by a narrow name only, and so on Windows through the
// code page of the system's file functions: the path in that code page, else its short name where that is in the
// code page (a folder named with letters outside it), elsewhere the path's own bytes. Throws std::system_error
// naming the file when it has no such name (a volume that keeps no short names).
std::string NarrowFileName(const std::filesystem::path& file);

// Deletes what a replace of file that never finished left beside it (the process killed or the power cut between
// writing the new file and putting it in place), and nothing else. Never throws; what cannot be deleted stays.
void RemoveUnfinishedReplaces(const std::filesystem::path& file) noexcept;

} // namespace platform
