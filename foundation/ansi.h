#pragma once

// Text in memory is Windows-1252 in std::string. This header is the one place that knows the code page: the
// compile-time literal, the mapping to and from Unicode, letter case and the collation used for every name.

#include <array>
#include <compare>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace ansi_detail {

// Unicode of the bytes 0x80 to 0x9F; the five unassigned bytes map to the C1 controls of the same value, as the
// Windows conversion does, so every byte survives a round trip.
inline constexpr std::array<char32_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr bool FromUnicode(char32_t code, char& out) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
        out = static_cast<char>(code);
        return true;
    }
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == code) {
            out = static_cast<char>(0x80 + i);
            return true;
        }
    }
    return false;
}

// Decodes one UTF-8 sequence at text[pos]; advances pos. Only well-formed input is expected here.
constexpr char32_t DecodeUtf8(std::string_view text, std::size_t& pos) {
    const auto lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80) return lead;
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    char32_t code = lead & (0x3F >> extra);
    while (extra-- > 0) code = (code << 6) | (static_cast<unsigned char>(text[pos++]) & 0x3F);
    return code;
}

// What "..."_ansi gives: the converted bytes themselves, usable wherever a std::string_view or a std::string is
// expected. (A literal operator template over the text would keep the bytes in static storage, but clang 14, which
// runs clang-tidy here, crashes on one inside a braced list.)
class AnsiLiteral {
public:
    static constexpr std::size_t kCapacity = 1024;

    consteval AnsiLiteral(const char* utf8, std::size_t length) {
        const std::string_view text(utf8, length);
        for (std::size_t pos = 0; pos < text.size();) {
            if (size_ == kCapacity) throw "literal too long for _ansi"; // a compile-time error
            if (!FromUnicode(DecodeUtf8(text, pos), bytes_[size_++]))
                throw "character without a Windows-1252 form"; // a compile-time error
        }
    }
    constexpr operator std::string_view() const {
        return {bytes_.data(), size_};
    }                                                               // NOLINT(google-explicit-constructor)
    operator std::string() const { return {bytes_.data(), size_}; } // NOLINT(google-explicit-constructor)
    [[nodiscard]] std::string str() const { return {bytes_.data(), size_}; }
    [[nodiscard]] constexpr std::size_t size() const { return size_; }
    friend std::string operator+(const std::string& left, const AnsiLiteral& right) { return left + right.str(); }
    friend std::string operator+(const AnsiLiteral& left, const std::string& right) { return left.str() + right; }
    friend constexpr bool operator==(std::string_view left, const AnsiLiteral& right) {
        return left == static_cast<std::string_view>(right);
    }

private:
    std::array<char, kCapacity> bytes_{};
    std::size_t size_ = 0;
};

} // namespace ansi_detail

// "Größe"_ansi: the Windows-1252 bytes of a UTF-8 source literal, converted at compile time. Like a temporary
// std::string, it must not be kept in a std::string_view beyond the expression.
consteval ansi_detail::AnsiLiteral operator""_ansi(const char* utf8, std::size_t length) {
    return {utf8, length};
}

// The Unicode character of a Windows-1252 byte.
constexpr char32_t AnsiCharToUnicode(char c) {
    const auto value = static_cast<unsigned char>(c);
    return value >= 0x80 && value < 0xA0 ? ansi_detail::kHigh[value - 0x80] : value;
}

// The Windows-1252 byte of a Unicode character; false when the code page has none.
constexpr bool UnicodeToAnsiChar(char32_t code, char& out) {
    return ansi_detail::FromUnicode(code, out);
}

// Windows-1252 text as UTF-8, and well-formed UTF-8 back; characters without a Windows-1252 form become "?".
std::string AnsiToUtf8(std::string_view text);
std::string Utf8ToAnsi(std::string_view utf8);
// The length of the well-formed UTF-8 sequence at text[pos] (pos within text): its shortest form, at most U+10FFFF;
// 0 for anything else.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos);

// A file name kept as Windows-1252 text (in an ini file, a menu) as a path, and back.
std::filesystem::path AnsiToPath(std::string_view text);
std::string PathToAnsi(const std::filesystem::path& path);

// Letter case of the code page: ASCII, the accented Latin-1 letters, and the pairs Š/š, Œ/œ, Ž/ž, Ÿ/ÿ.
char AnsiUpperChar(char c);
char AnsiLowerChar(char c);
std::string AnsiUpperCase(std::string_view text);
std::string AnsiLowerCase(std::string_view text);

// The one collation for names: letters before their accented forms before the next letter, digits before letters,
// punctuation before digits; the case-sensitive form orders lower case before upper case on a tie.
std::weak_ordering AnsiCompareText(std::string_view left, std::string_view right); // ignores letter case
std::weak_ordering AnsiCompareStr(std::string_view left, std::string_view right);  // respects letter case
bool AnsiSameText(std::string_view left, std::string_view right);                  // equal but for letter case

// A comparator for sorted containers of names, ignoring letter case.
struct AnsiTextLess {
    using is_transparent = void;
    bool operator()(std::string_view left, std::string_view right) const {
        return std::is_lt(AnsiCompareText(left, right));
    }
};
