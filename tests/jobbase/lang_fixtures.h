#pragma once

// Language files and pictures for the tests of the language system.

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fixtures {

// A 1 x 1 picture as published widely as the smallest PNG; independent of the code under test.
inline constexpr std::string_view kTinyPngBase64 =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=";

inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A language file with a version, a locale and some texts; extra lines are appended as they stand.
inline std::string LangFile(std::string_view language, std::string_view locale, std::string_view extra = {},
                            std::string_view version = "1.0") {
    std::string text = "[Global]\r\nVersion=" + std::string(version) + "\r\nLanguage=" + std::string(language) +
                       "\r\nLocale=" + std::string(locale) + "\r\nAuthor=Tests\r\n";
    text += extra;
    return text;
}

} // namespace fixtures
