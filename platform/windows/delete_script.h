#pragma once

// The batch file that deletes a file once nothing holds it open any more, and then itself.

#include <filesystem>
#include <string>

namespace platform::windows {

// About three minutes of tries: a file that is still held then is held for good.
constexpr int kDeleteTries = 180;

// The batch file's text, in UTF-8 with CR LF line ends: it switches its console to UTF-8 before the line that
// names the file, tries to delete file, and while it exists tries again after a pause of about a second, at most
// tries times in all; then it deletes itself.
std::string DeleteScript(const std::filesystem::path& file, int tries);

} // namespace platform::windows
