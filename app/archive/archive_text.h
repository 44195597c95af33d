#pragma once

// Text as the ERP hands it: padded with blanks, sometimes with a line break left at the end.

#include <string>
#include <string_view>

// Without the blanks and control characters at both ends.
inline std::string TrimText(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
    return std::string(text.substr(begin, end - begin));
}

// At most length characters.
inline std::string Truncated(std::string text, std::size_t length) {
    if (text.size() > length) text.resize(length);
    return text;
}
