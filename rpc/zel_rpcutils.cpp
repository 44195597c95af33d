#include "rpc/zel_rpcutils.h"

#include <charconv>
#include <cstring>
#include <stdexcept>

#include "foundation/ansi.h"

namespace {

[[noreturn]] void NotAnInteger(std::string_view text) {
    throw std::invalid_argument("'" + std::string(text) + "' ist kein g\xFCltiger Integerwert");
}

template <class T>
T ParseInteger(std::string_view text) {
    // The number parser takes a leading "+" and surrounding blanks, as the server's numbers never carry them but
    // hand-written data may.
    std::string_view digits = text;
    while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
    while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    T value{};
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) NotAnInteger(text);
    return value;
}

void AppendTwoDigits(std::string& out, int value) {
    out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Four hexadecimal digits at text[pos]; throws the conversion error otherwise.
char32_t ReadHex4(std::string_view text, std::size_t pos) {
    if (pos + 4 > text.size()) NotAnInteger(text.substr(pos > text.size() ? text.size() : pos));
    char32_t code = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const int digit = HexDigit(text[pos + i]);
        if (digit < 0) NotAnInteger(text.substr(pos, 4));
        code = code * 16 + static_cast<char32_t>(digit);
    }
    return code;
}

// The bytes below 32 that XML 1.0 admits in a document: tab, line feed and carriage return.
bool XmlCannotCarry(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

} // namespace

std::int32_t StrToInt32(std::string_view text) {
    return ParseInteger<std::int32_t>(text);
}

std::int64_t StrToInt64(std::string_view text) {
    return ParseInteger<std::int64_t>(text);
}

std::string XmlEscape(std::string_view text) {
    std::size_t extra = 0;
    bool dropped = false;
    for (char c : text) {
        switch (c) {
            case '"':
            case '\'': extra += 5; break;
            case '&':
            case '\r': extra += 4; break;
            case '<':
            case '>': extra += 3; break;
            default: dropped = dropped || XmlCannotCarry(c); break;
        }
    }
    if (extra == 0 && !dropped) return std::string(text);
    std::string out;
    out.reserve(text.size() + extra);
    for (char c : text) {
        switch (c) {
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            // A reader turns a carriage return in text into a line feed; as a reference it stays what it is.
            case '\r': out += "&#13;"; break;
            default:
                // Not even a reference may name these; a request that held one would be refused whole.
                if (!XmlCannotCarry(c)) out += c;
                break;
        }
    }
    return out;
}

std::string DateTimeToIso8601(TDateTime value) {
    if (value.Days == 0) return "00000000T00:00:00";
    // The fraction of a second is dropped, not rounded: the decoded parts are rounded to the millisecond, so the
    // whole seconds are taken from the parts as they are.
    const TDateTimeParts parts = DecodeDateTime(value);
    std::string out;
    out.reserve(17);
    AppendTwoDigits(out, parts.Year / 100);
    AppendTwoDigits(out, parts.Year % 100);
    AppendTwoDigits(out, parts.Month);
    AppendTwoDigits(out, parts.Day);
    out += 'T';
    AppendTwoDigits(out, parts.Hour);
    out += ':';
    AppendTwoDigits(out, parts.Minute);
    out += ':';
    AppendTwoDigits(out, parts.Second);
    return out;
}

TDateTime Iso8601ToDateTime(std::string_view text) {
    if (text.size() < 17) return {};
    auto number = [&](std::size_t pos, std::size_t length, int& out) {
        out = 0;
        for (std::size_t i = pos; i < pos + length; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    TDateTimeParts parts;
    if (!number(0, 4, parts.Year) || !number(4, 2, parts.Month) || !number(6, 2, parts.Day) ||
        !number(9, 2, parts.Hour) || !number(12, 2, parts.Minute) || !number(15, 2, parts.Second))
        return {};
    if (parts.Year == 0 || parts.Month == 0) return {};
    static constexpr int kDaysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (parts.Year % 4 == 0 && parts.Year % 100 != 0) || parts.Year % 400 == 0;
    if (parts.Month > 12 || parts.Day < 1 || parts.Day > kDaysInMonth[parts.Month - 1] ||
        (parts.Month == 2 && parts.Day == 29 && !leap))
        return {};
    if (parts.Hour > 23 || parts.Minute > 59 || parts.Second > 59) return {};
    parts.Millisecond = 0;
    return EncodeDateTime(parts);
}

std::string IntToRaw4(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return out;
}

std::int32_t Raw4ToInt(std::string_view text) {
    if (text.size() != 4) NotAnInteger(text);
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
    return static_cast<std::int32_t>(bits);
}

std::string BoolToRaw1(bool value) {
    return std::string(1, value ? '\1' : '\0');
}

bool Raw1ToBool(std::string_view text) {
    if (text.size() != 1)
        throw std::invalid_argument("'" + std::string(text) + "' ist kein g\xFCltiger boolescher Wert");
    return text[0] != '\0';
}

std::string ByteToRaw1(std::uint8_t value) {
    return std::string(1, static_cast<char>(value));
}

std::uint8_t Raw1ToByte(std::string_view text) {
    if (text.size() != 1) NotAnInteger(text);
    return static_cast<std::uint8_t>(text[0]);
}

std::string LineEscape(std::string_view text) {
    if (text.find_first_of("\n\\") == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

std::string LineUnescape(std::string_view text) {
    if (text.find('\\') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
        } else if (i + 1 < text.size()) {
            ++i;
            out += text[i] == 'n' ? '\n' : text[i];
        }
    }
    return out;
}

std::string JsonEscape(std::string_view text) {
    std::size_t extra = 0;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\' || c == '/' || c == 8 || c == 9 || c == 10 || c == 12 || c == 13)
            extra += 1;
        else if (byte < 32)
            extra += 5;
    }
    if (extra == 0) return std::string(text);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() + extra);
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '/': out += "\\/"; break;
            case 8: out += "\\b"; break;
            case 9: out += "\\t"; break;
            case 10: out += "\\n"; break;
            case 12: out += "\\f"; break;
            case 13: out += "\\r"; break;
            default:
                if (byte < 32) {
                    out += "\\u00";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 15];
                } else {
                    out += c;
                }
                break;
        }
    }
    return out;
}

std::string JsonUnescape(std::string_view text) {
    if (text.find('\\') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i >= text.size()) break; // a lone backslash at the end is dropped
        switch (text[i]) {
            case 'b': out += '\b'; break;
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case 'f': out += '\f'; break;
            case 'r': out += '\r'; break;
            case 'u': {
                char32_t code = ReadHex4(text, i + 1);
                i += 4;
                // A character beyond the basic plane arrives as two escapes; it is one character, so one "?".
                if (code >= 0xD800 && code <= 0xDBFF && i + 6 < text.size() && text[i + 1] == '\\' &&
                    text[i + 2] == 'u') {
                    const char32_t low = ReadHex4(text, i + 3);
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        i += 6;
                        code = 0x10000;
                    }
                }
                char byte = '?';
                if (!UnicodeToAnsiChar(code, byte)) byte = '?';
                out += byte;
                break;
            }
            default: out += text[i]; break;
        }
    }
    return out;
}

TZelXmlRpcType XmlRpcTypeCode(std::string_view name) {
    auto is = [&](std::string_view candidate) {
        if (candidate.size() != name.size()) return false;
        for (std::size_t i = 0; i < name.size(); ++i) {
            char c = name[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != candidate[i]) return false;
        }
        return true;
    };
    if (is("i4") || is("int")) return xtInt;
    if (is("i8")) return xtInt64;
    if (is("boolean")) return xtBoolean;
    if (is("double")) return xtDouble;
    if (is("datetime.iso8601")) return xtDateTime;
    if (is("base64")) return xtBase64;
    if (is("struct")) return xtStruct;
    if (is("array")) return xtArray;
    return xtString;
}
