#pragma once

// The batch file that deletes a file once nothing holds it open any more, and then itself.

#include <windows.h>

#include <filesystem>
#include <string>

namespace platform::windows {

// About three minutes of tries: a file that is still held then is held for good.
constexpr int kDeleteTries = 180;

// The code page that the batch file for file is written in: the console's (OEM) page when it holds the name
// exactly, else UTF-8.
UINT ScriptCodePage(const std::filesystem::path& file);

// The batch file's bytes, in ScriptCodePage(file) with CR LF line ends: it switches its console to that page
// before the line that names the file, tries to delete file, and while it exists tries again after a pause of about
// a second, at most tries times in all; then it deletes itself.
std::string DeleteScript(const std::filesystem::path& file, int tries);

} // namespace platform::windows
