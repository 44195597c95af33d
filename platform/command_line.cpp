#include "platform/process.h"

namespace platform {

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> words;
    std::size_t pos = 0;
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };

    // The program's name: quotes only group, backslashes are path separators.
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    if (pos == line.size()) return words;
    std::string program;
    for (bool quoted = false; pos < line.size() && (quoted || !isBlank(line[pos])); ++pos) {
        if (line[pos] == '"')
            quoted = !quoted;
        else
            program += line[pos];
    }
    words.push_back(std::move(program));

    for (;;) {
        while (pos < line.size() && isBlank(line[pos])) ++pos;
        if (pos == line.size()) return words;
        std::string word;
        bool quoted = false;
        while (pos < line.size() && (quoted || !isBlank(line[pos]))) {
            if (line[pos] == '\\') {
                std::size_t slashes = 0;
                while (pos < line.size() && line[pos] == '\\') ++slashes, ++pos;
                if (pos < line.size() && line[pos] == '"') {
                    word.append(slashes / 2, '\\');
                    if (slashes % 2 == 1) {
                        word += '"';
                        ++pos;
                    }
                } else {
                    word.append(slashes, '\\');
                }
            } else if (line[pos] == '"') {
                if (quoted && pos + 1 < line.size() && line[pos + 1] == '"') {
                    word += '"';
                    pos += 2;
                } else {
                    quoted = !quoted;
                    ++pos;
                }
            } else {
                word += line[pos++];
            }
        }
        words.push_back(std::move(word));
    }
}

} // namespace platform
