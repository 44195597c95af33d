#pragma once

// The reader and writer of language files: the ini dialect, plus name lists and single characters.

#include <span>
#include <string>
#include <string_view>

#include "foundation/zel_inifile.h"

class TZelLangIniFile : public TZelIniFile {
public:
    using TZelIniFile::TZelIniFile;

    // The value cut at every ",", each part trimmed of blanks and control characters, empty parts kept; part i goes
    // to names[i], missing parts give empty names, parts beyond the array's end are ignored.
    void ReadStrings(std::string_view section, std::string_view key, std::span<std::string> names);
    // The first character of the value; defaultChar when the value is missing or empty.
    char ReadChar(std::string_view section, std::string_view key, char defaultChar);
    // The names joined with "," and no blanks.
    void WriteStrings(std::string_view section, std::string_view key, std::span<const std::string> names);
    void WriteChar(std::string_view section, std::string_view key, char value);
};
