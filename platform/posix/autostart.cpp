// The autostart entry is a desktop entry in $XDG_CONFIG_HOME/autostart (default ~/.config/autostart), which every
// desktop that follows the freedesktop rules reads at log-on.

#include "platform/autostart.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/files.h"
#include "platform/folders.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

fs::path AutostartDir() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/')
        return fs::path(config) / "autostart";
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
        return fs::path(home) / ".config" / "autostart";
    throw std::system_error(ENOENT, std::generic_category(), "No folder for the autostart entry");
}

fs::path EntryFile(std::string_view name) {
    return AutostartDir() / (std::string(name) + ".desktop");
}

// A value of a desktop entry escapes line breaks, tabs and backslashes; Exec then quotes each argument, inside
// which '"', '`', '$' and '\' take a backslash, and '%' is doubled because it would start a field code.
std::string QuoteExecArgument(std::string_view argument) {
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    std::string escaped;
    for (const char c : quoted) {
        switch (c) {
            case '\\': escaped += "\\\\"; break;
            case '\n': escaped += "\\n"; break;
            case '\r': escaped += "\\r"; break;
            case '\t': escaped += "\\t"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

std::string UnescapeValue(std::string_view value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        switch (value[++i]) {
            case 's': text += ' '; break;
            case 'n': text += '\n'; break;
            case 't': text += '\t'; break;
            case 'r': text += '\r'; break;
            case '\\': text += '\\'; break;
            default: text += '\\'; text += value[i];
        }
    }
    return text;
}

// The single quoted or plain argument that command consists of, or nullopt for anything else (several arguments,
// field codes, broken quoting).
std::optional<std::string> SingleExecArgument(std::string_view command) {
    std::string argument;
    std::size_t i = 0;
    if (!command.empty() && command.front() == '"') {
        for (i = 1; i < command.size() && command[i] != '"'; ++i) {
            // A backslash takes the next character as it is, and so does a '%' the second '%'.
            const bool escapes = command[i] == '\\' || command[i] == '%';
            if (escapes && i + 1 < command.size() && (command[i] == '\\' || command[i + 1] == '%')) {
                ++i;
            } else if (command[i] == '%') {
                return std::nullopt;
            }
            argument += command[i];
        }
        if (i >= command.size()) return std::nullopt;
        ++i;
    } else {
        for (; i < command.size() && command[i] != ' '; ++i) {
            if (command[i] == '%' || command[i] == '\\' || command[i] == '"') return std::nullopt;
            argument += command[i];
        }
    }
    if (command.substr(i).find_first_not_of(' ') != std::string_view::npos) return std::nullopt;
    return argument;
}

} // namespace

std::optional<fs::path> AutostartProgram(std::string_view name) {
    std::ifstream file(EntryFile(name));
    if (!file) return std::nullopt;
    bool inEntry = false;
    bool hidden = false;
    std::optional<std::string> exec;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        auto key = line.substr(0, equals);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        auto value = std::string_view(line).substr(equals + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        if (key == "Exec") exec = UnescapeValue(value);
        // An entry that a desktop has switched off reads as none.
        if (key == "Hidden") hidden = value == "true";
        if (key == "X-GNOME-Autostart-enabled") hidden = value == "false";
    }
    if (hidden || !exec) return std::nullopt;
    auto program = SingleExecArgument(*exec);
    if (!program || program->empty()) return std::nullopt;
    return fs::path(*program);
}

void SetAutostartProgram(std::string_view name, std::string_view title, const fs::path& program) {
    if (!program.is_absolute())
        throw std::system_error(EINVAL, std::generic_category(), "The autostart program must be an absolute path");
    const auto file = EntryFile(name);
    if (!CreateDirectories(file.parent_path()))
        throw std::system_error(errno, std::generic_category(),
                                "Cannot create \"" + file.parent_path().string() + "\"");
    std::string titleLine;
    for (const char c : title) titleLine += c == '\n' || c == '\r' ? ' ' : c;
    const std::string entry = "[Desktop Entry]\nType=Application\nName=" + titleLine +
                              "\nExec=" + QuoteExecArgument(program.native()) + "\nTerminal=false\n";
    if (!ReplaceFileContents(file, entry))
        throw std::system_error(EIO, std::generic_category(), "Cannot write \"" + file.string() + "\"");
}

void RemoveAutostart(std::string_view name) {
    std::error_code error;
    fs::remove(EntryFile(name), error);
    if (error) throw std::system_error(error, "Cannot remove the autostart entry");
}

} // namespace platform
