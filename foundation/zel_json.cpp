#include "foundation/zel_json.h"

#include <charconv>
#include <string_view>

#include "foundation/ansi.h"
#include "foundation/zel_inttext.h"

namespace {

// The plain letter that stands in for each character of U+0100 to U+017F, "?" where there is none. Names from
// Central and Eastern Europe stay readable this way.
constexpr std::string_view kLatinExtendedA =
    "AaAaAaCcCcCcCcDd"
    "DdEeEeEeEeEeGgGg"
    "GgGgHhHhIiIiIiIi"
    "Ii??JjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOo"
    "Oo??RrRrRrSsSsSs"
    "??TtTtTtUuUuUuUu"
    "UuUuWwYy?ZzZz??s";

char BestFit(char32_t code) {
    char c{};
    if (UnicodeToAnsiChar(code, c)) return c;
    if (code >= 0x100 && code < 0x180) return kLatinExtendedA[code - 0x100];
    return '?';
}

std::uint16_t ReadHex4(std::string_view digits) {
    unsigned value = 0;
    for (const char c : digits) {
        const int digit = HexDigitValue(c);
        if (digit < 0) throw EJsonError("'" + std::string(digits) + "' is not a valid integer value");
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return static_cast<std::uint16_t>(value);
}

void AppendReference(std::string& out, std::uint32_t code) {
    out += "&#";
    out += std::to_string(code);
    out += ';';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::string TZelJson::DecodeString(std::string_view text) {
    if (text.find('\\') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::uint16_t pendingHigh = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == text.size()) break; // a backslash at the very end
        switch (const char escaped = text[i]) {
            case 'b': out += '\b'; break;
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case 'f': out += '\f'; break;
            case 'r': out += '\r'; break;
            case 'u': {
                if (text.size() - i - 1 < 4) {
                    out += 'u';
                    break;
                }
                const std::uint16_t unit = ReadHex4(text.substr(i + 1, 4));
                i += 4;
                if (pendingHigh != 0) {
                    AppendReference(out, SurrogatesToCodePoint(pendingHigh, unit));
                    pendingHigh = 0;
                } else if (unit < 256) {
                    out += static_cast<char>(unit);
                } else if (IsHighSurrogate(unit)) {
                    pendingHigh = unit;
                } else if (const auto converted = WideToAnsi(std::u16string(1, static_cast<char16_t>(unit)));
                           converted.size() == 1 && converted != "?") {
                    out += converted;
                } else {
                    AppendReference(out, unit);
                }
                break;
            }
            default: out += escaped; break; // \" \\ \/ and any other character stand for themselves
        }
    }
    return out;
}

std::uint32_t TZelJson::SurrogatesToCodePoint(std::uint16_t high, std::uint16_t low) {
    if (!IsHighSurrogate(high)) throw EJsonError("Invalid high surrogate code point");
    if (low < 0xDC00 || low > 0xDFFF) throw EJsonError("Invalid low surrogate code point");
    return (std::uint32_t{high} - 0xD800) * 0x400 + (std::uint32_t{low} - 0xDC00) + 0x10000;
}

bool TZelJson::IsHighSurrogate(std::uint16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

std::string TZelJson::WideToAnsi(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto unit = static_cast<std::uint16_t>(text[i]);
        if (IsHighSurrogate(unit) && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i; // a character beyond the first plane has no form in the code page
            out += '?';
            continue;
        }
        out += BestFit(unit);
    }
    return out.empty() ? "?" : out;
}

bool JsonTryStrToFloat(std::string_view text, char decimalChar, double& value) {
    // Checked by hand: the standard conversion also takes words such as "inf" and "nan" and hexadecimal forms.
    // Blanks around the number are allowed, as everywhere else that text is read as a number.
    while (text.starts_with(' ')) text.remove_prefix(1);
    while (text.ends_with(' ')) text.remove_suffix(1);
    std::string number(text);
    if (const auto dot = number.find(decimalChar); dot != std::string::npos) number[dot] = '.';
    std::size_t i = 0;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < number.size() && IsDigit(number[i])) ++i, ++digits;
    if (i < number.size() && number[i] == '.') {
        ++i;
        while (i < number.size() && IsDigit(number[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
        std::size_t exponent = 0;
        while (i < number.size() && IsDigit(number[i])) ++i, ++exponent;
        if (exponent == 0) return false;
    }
    if (i != number.size()) return false;
    const std::size_t start = number[0] == '+' ? 1 : 0;
    double result{};
    const auto [end, error] = std::from_chars(number.data() + start, number.data() + number.size(), result);
    if (error != std::errc() || end != number.data() + number.size()) return false;
    value = result;
    return true;
}

double JsonStrToFloatDef(std::string_view text, char decimalChar, double defaultValue) {
    double value{};
    return JsonTryStrToFloat(text, decimalChar, value) ? value : defaultValue;
}
