#include "foundation/ansi.h"

#include <vector>

namespace {

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Length of the well-formed UTF-8 sequence at text[pos], or 0.
std::size_t SequenceLength(std::string_view text, std::size_t pos) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto lead = at(pos);
    const auto rest = text.size() - pos - 1;
    const auto cont = [&](std::size_t i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return at(pos + i) >= low && at(pos + i) <= high;
    };
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return rest >= 1 && cont(1) ? 2 : 0;
    if (lead == 0xE0) return rest >= 2 && cont(1, 0xA0) && cont(2) ? 3 : 0;
    if (lead >= 0xE1 && lead <= 0xEF) return rest >= 2 && cont(1) && cont(2) ? 3 : 0;
    if (lead == 0xF0) return rest >= 3 && cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    if (lead >= 0xF1 && lead <= 0xF3) return rest >= 3 && cont(1) && cont(2) && cont(3) ? 4 : 0;
    if (lead == 0xF4) return rest >= 3 && cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    return 0;
}

unsigned char Byte(char c) {
    return static_cast<unsigned char>(c);
}

// One collation element: the letter or sign, its accent, its case.
struct Element {
    int primary;
    int secondary;
    int tertiary;
};

// The plain letter that an accented Latin letter sorts with, or 0 for a byte that is no accented letter.
char BaseLetter(unsigned char byte) {
    static constexpr std::string_view kUpper = "AAAAAA?CEEEEIIIIDNOOOOO?OUUUUY??"; // C0..DF
    switch (byte) {
        case 0x83: return 'f';
        case 0x8A: return 'S';
        case 0x8E: return 'Z';
        case 0x9A: return 's';
        case 0x9E: return 'z';
        case 0x9F: return 'Y';
        case 0xFF: return 'y';
        default: break;
    }
    if (byte >= 0xC0 && byte <= 0xDF && kUpper[byte - 0xC0] != '?') return kUpper[byte - 0xC0];
    if (byte >= 0xE0 && byte <= 0xFE && kUpper[byte - 0xE0] != '?')
        return static_cast<char>(kUpper[byte - 0xE0] | 0x20);
    return 0;
}

void Expand(char c, std::vector<Element>& out) {
    const auto byte = Byte(c);
    const auto letter = [&](char base, int accent) {
        const auto upper = static_cast<unsigned char>(base & ~0x20);
        out.push_back({0x400 + (upper - 'A') * 2, accent, (base & 0x20) ? 0 : 1});
    };
    const auto pair = [&](char first, char second, int accent) {
        letter(first, accent);
        letter(second, accent);
    };
    // The accent is that of the upper-case form, so that only the third level tells "ä" from "Ä".
    const auto upperForm = Byte(AnsiUpperChar(c));
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')) return letter(c, 0);
    if (byte >= '0' && byte <= '9') return out.push_back({0x300 + (byte - '0'), 0, 0});
    switch (byte) {
        case 0xDF: return pair('s', 's', upperForm);
        case 0xC6: return pair('A', 'E', upperForm);
        case 0xE6: return pair('a', 'e', upperForm);
        case 0x8C: return pair('O', 'E', upperForm);
        case 0x9C: return pair('o', 'e', upperForm);
        case 0xDE: return out.push_back({0x400 + 26 * 2, 0, 1}); // thorn sorts after z
        case 0xFE: return out.push_back({0x400 + 26 * 2, 0, 0});
        default: break;
    }
    if (const char base = BaseLetter(byte)) return letter(base, upperForm);
    if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte < 0xA0 && AnsiCharToUnicode(c) < 0x100))
        return out.push_back({1, 0, 0});
    out.push_back({2 + byte, 0, 0});
}

std::vector<Element> Elements(std::string_view text) {
    std::vector<Element> out;
    out.reserve(text.size());
    for (const char c : text) Expand(c, out);
    return out;
}

std::weak_ordering Compare(std::string_view left, std::string_view right, bool withCase) {
    const auto a = Elements(left);
    const auto b = Elements(right);
    for (const auto level : {&Element::primary, &Element::secondary, &Element::tertiary}) {
        if (level == &Element::tertiary && !withCase) break;
        const auto count = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < count; ++i) {
            if (const auto order = a[i].*level <=> b[i].*level; std::is_neq(order)) return order;
        }
        if (level == &Element::primary && a.size() != b.size()) return a.size() <=> b.size();
    }
    return std::weak_ordering::equivalent;
}

} // namespace

std::string AnsiToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) AppendUtf8(out, AnsiCharToUnicode(c));
    return out;
}

std::filesystem::path AnsiToPath(std::string_view text) {
    const std::string utf8 = AnsiToUtf8(text);
    return {std::u8string(utf8.begin(), utf8.end())};
}

std::string PathToAnsi(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return Utf8ToAnsi(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

std::string Utf8ToAnsi(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        const auto length = SequenceLength(utf8, pos);
        if (length == 0) {
            out += '?';
            ++pos;
            continue;
        }
        std::size_t next = pos;
        char c{};
        out += UnicodeToAnsiChar(ansi_detail::DecodeUtf8(utf8, next), c) ? c : '?';
        pos += length;
    }
    return out;
}

char AnsiUpperChar(char c) {
    const auto byte = Byte(c);
    if (byte >= 'a' && byte <= 'z') return static_cast<char>(byte - 0x20);
    if (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7) return static_cast<char>(byte - 0x20);
    switch (byte) {
        case 0x9A: return static_cast<char>(0x8A);
        case 0x9C: return static_cast<char>(0x8C);
        case 0x9E: return static_cast<char>(0x8E);
        case 0xFF: return static_cast<char>(0x9F);
        default: return c;
    }
}

char AnsiLowerChar(char c) {
    const auto byte = Byte(c);
    if (byte >= 'A' && byte <= 'Z') return static_cast<char>(byte + 0x20);
    if (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7) return static_cast<char>(byte + 0x20);
    switch (byte) {
        case 0x8A: return static_cast<char>(0x9A);
        case 0x8C: return static_cast<char>(0x9C);
        case 0x8E: return static_cast<char>(0x9E);
        case 0x9F: return static_cast<char>(0xFF);
        default: return c;
    }
}

std::string AnsiUpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = AnsiUpperChar(c);
    return out;
}

std::string AnsiLowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = AnsiLowerChar(c);
    return out;
}

std::weak_ordering AnsiCompareText(std::string_view left, std::string_view right) {
    return Compare(left, right, false);
}

std::weak_ordering AnsiCompareStr(std::string_view left, std::string_view right) {
    return Compare(left, right, true);
}

bool AnsiSameText(std::string_view left, std::string_view right) {
    if (left.size() != right.size()) return false;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (AnsiUpperChar(left[i]) != AnsiUpperChar(right[i])) return false;
    }
    return true;
}
