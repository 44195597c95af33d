#include "jobbase/zel_langinifile.h"

#include "foundation/zel_utils.h"

void TZelLangIniFile::ReadStrings(std::string_view section, std::string_view key, std::span<std::string> names) {
    TStringList parts;
    SplitString(ReadString(section, key, ""), ",", parts, true, true);
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = i < parts.size() ? parts[i] : std::string();
}

char TZelLangIniFile::ReadChar(std::string_view section, std::string_view key, char defaultChar) {
    const auto value = ReadString(section, key, "");
    return value.empty() ? defaultChar : value.front();
}

void TZelLangIniFile::WriteStrings(std::string_view section, std::string_view key, std::span<const std::string> names) {
    std::string value;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) value += ',';
        value += names[i];
    }
    WriteString(section, key, value);
}

void TZelLangIniFile::WriteChar(std::string_view section, std::string_view key, char value) {
    WriteString(section, key, std::string_view(&value, 1));
}
