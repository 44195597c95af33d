#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "foundation/ansi.h"
#include "foundation/zel_inttext.h"
#include "foundation/zel_utils.h"

namespace {

unsigned char Byte(char c) {
    return static_cast<unsigned char>(c);
}

bool IsCharset(std::string_view charset, std::string_view name) {
    return AnsiSameText(charset, name);
}

bool IsUtf8Charset(std::string_view charset) {
    return IsCharset(charset, "UTF-8") || IsCharset(charset, "UTF8");
}

// The bytes 0x80 to 0x9F are C1 controls in the ISO sets, never printable text.
char WithoutC1(char c) {
    return Byte(c) >= 0x80 && Byte(c) <= 0x9F ? '?' : c;
}

// Windows-1252 to an ISO set: the byte in, the replacement out; 0 means the byte stays.
struct IsoReplacement {
    unsigned char latin1;
    unsigned char latin9;
};

// 0x80 to 0x9F: the letters that ISO-8859-15 has take its bytes, the rest their nearest ASCII look-alike.
constexpr std::array<IsoReplacement, 32> kFromHigh = {{
    {0x45, 0xA4}, {0x3F, 0x3F}, {0x2C, 0x2C}, {0x66, 0x66}, {0x22, 0x22}, {0x2E, 0x2E}, {0x2B, 0x2B}, {0x2B, 0x2B},
    {0x5E, 0x5E}, {0x25, 0x25}, {0x53, 0xA6}, {0x3C, 0x3C}, {0x45, 0xBC}, {0x3F, 0x3F}, {0x5A, 0xB4}, {0x3F, 0x3F},
    {0x3F, 0x3F}, {0x27, 0x27}, {0x27, 0x27}, {0x22, 0x22}, {0x22, 0x22}, {0x2A, 0x2A}, {0x2D, 0x2D}, {0x2D, 0x2D},
    {0x22, 0x22}, {0xAF, 0xAF}, {0x73, 0xA8}, {0x3E, 0x3E}, {0xE6, 0xBD}, {0x3F, 0x3F}, {0x7A, 0xB8}, {0x59, 0xBE},
}};

// The Latin-1 signs whose bytes ISO-8859-15 gave to letters.
char Latin9Sign(unsigned char byte) {
    switch (byte) {
        case 0xA4: return 'o';
        case 0xA6: return '|';
        case 0xA8: return '"';
        case 0xB4: return '\'';
        case 0xB8: return ',';
        case 0xBC:
        case 0xBD:
        case 0xBE: return '?';
        default: return 0;
    }
}

// The ISO-8859-15 letters at the bytes where Latin-1 has signs, as Windows-1252 bytes.
char Latin9Letter(unsigned char byte) {
    switch (byte) {
        case 0xA4: return '\x80'; // euro sign
        case 0xA6: return '\x8A'; // S caron
        case 0xA8: return '\x9A'; // s caron
        case 0xB4: return '\x8E'; // Z caron
        case 0xB8: return '\x9E'; // z caron
        case 0xBC: return '\x8C'; // OE
        case 0xBD: return '\x9C'; // oe
        case 0xBE: return '\x9F'; // Y diaeresis
        default: return 0;
    }
}

constexpr std::string_view kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool StaysInUrl(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
}

} // namespace

bool IsUtf8(std::string_view text) {
    bool beyondAscii = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const auto length = Utf8SequenceLength(text, pos);
        if (length == 0) return false;
        beyondAscii = beyondAscii || length > 1;
        pos += length;
    }
    return beyondAscii;
}

std::string Utf8ToAnsi1252(std::string_view text, bool force) {
    if (text.empty() || (!force && !IsUtf8(text))) return std::string(text);
    return Utf8ToAnsi(text);
}

std::string AnsiToUtf8Str(std::string_view text) {
    return AnsiToUtf8(text);
}

std::string CharsetToAnsi(std::string_view text, std::string_view charset, bool force) {
    const bool latin1 = IsCharset(charset, "ISO-8859-1");
    const bool latin9 = IsCharset(charset, "ISO-8859-15");
    if (latin1 || latin9) {
        std::string result(text);
        for (char& c : result) {
            const char letter = latin9 ? Latin9Letter(Byte(c)) : 0;
            c = letter != 0 ? letter : WithoutC1(c);
        }
        return result;
    }
    if (IsUtf8Charset(charset)) return Utf8ToAnsi1252(text, force);
    return std::string(text);
}

std::string AnsiToCharset(std::string_view text, std::string_view charset) {
    const bool latin1 = IsCharset(charset, "ISO-8859-1");
    const bool latin9 = IsCharset(charset, "ISO-8859-15");
    if (latin1 || latin9) {
        std::string result(text);
        for (char& c : result) {
            const auto byte = Byte(c);
            if (byte >= 0x80 && byte <= 0x9F) {
                const auto& replacement = kFromHigh[byte - 0x80];
                c = static_cast<char>(latin9 ? replacement.latin9 : replacement.latin1);
            } else if (latin9) {
                if (const char sign = Latin9Sign(byte)) c = sign;
            }
        }
        return result;
    }
    if (IsUtf8Charset(charset)) return AnsiToUtf8Str(text);
    return std::string(text);
}

std::string Base64EncodeStr(std::string_view text, bool withLineBreaks) {
    constexpr std::size_t kLineLength = 76;
    std::string result;
    const std::size_t encodedLength = (text.size() + 2) / 3 * 4;
    result.reserve(encodedLength + (withLineBreaks ? encodedLength / kLineLength * 2 : 0));
    std::size_t lineLength = 0;
    const auto put = [&](char c) {
        if (withLineBreaks && lineLength == kLineLength) {
            result += "\r\n";
            lineLength = 0;
        }
        result += c;
        ++lineLength;
    };
    for (std::size_t pos = 0; pos < text.size(); pos += 3) {
        const std::size_t count = std::min<std::size_t>(3, text.size() - pos);
        std::uint32_t group = 0;
        for (std::size_t i = 0; i < 3; ++i) group = (group << 8) | (i < count ? Byte(text[pos + i]) : 0U);
        for (std::size_t i = 0; i < 4; ++i) put(i <= count ? kBase64Alphabet[(group >> (18 - 6 * i)) & 0x3F] : '=');
    }
    return result;
}

std::string Base64DecodeStr(std::string_view text) {
    std::string result;
    result.reserve(text.size() / 4 * 3);
    std::uint32_t bits = 0;
    int bitCount = 0;
    for (const char c : text) {
        const int value = Base64Value(c);
        if (value < 0) continue;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            result += static_cast<char>((bits >> bitCount) & 0xFF);
        }
    }
    return result;
}

std::string UrlEncode(std::string_view text) {
    static constexpr std::string_view kHex = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        if (c == ' ') {
            result += '+';
        } else if (StaysInUrl(c)) {
            result += c;
        } else {
            result += '%';
            result += kHex[Byte(c) >> 4];
            result += kHex[Byte(c) & 0x0F];
        }
    }
    return result;
}

std::string UrlDecode(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '+') {
            result += ' ';
        } else if (c == '%') {
            // Up to two digits; a broken escape is dropped whole rather than passed on half-read.
            const auto digits = text.substr(pos + 1, 2);
            int value = digits.empty() ? -1 : 0;
            for (const char digit : digits) {
                const int nibble = HexDigitValue(digit);
                value = nibble < 0 || value < 0 ? -1 : value * 16 + nibble;
            }
            if (value >= 0) result += static_cast<char>(value);
            pos += digits.size();
        } else {
            result += c;
        }
    }
    return result;
}
