#include "foundation/ansi.h"

#include <algorithm>
#include <array>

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

} // namespace

std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos) {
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

namespace {

unsigned char Byte(char c) {
    return static_cast<unsigned char>(c);
}

// One collation element: the letter or sign, its accent, its case.
struct Element {
    int primary;
    int secondary;
    int tertiary;
};

// What one byte sorts as: one element, or two for the ligatures and "ß".
struct Expansion {
    std::array<Element, 2> elements;
    std::size_t count;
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

Expansion Expand(char c) {
    Expansion out{};
    const auto byte = Byte(c);
    const auto add = [&](Element element) { out.elements.at(out.count++) = element; };
    const auto letter = [&](char base, int accent) {
        const auto upper = static_cast<unsigned char>(base & ~0x20);
        add({0x400 + (upper - 'A') * 2, accent, (base & 0x20) ? 0 : 1});
    };
    const auto pair = [&](char first, char second, int accent) {
        letter(first, accent);
        letter(second, accent);
    };
    // The accent is that of the upper-case form, so that only the third level tells "ä" from "Ä".
    const auto upperForm = Byte(AnsiUpperChar(c));
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')) {
        letter(c, 0);
        return out;
    }
    if (byte >= '0' && byte <= '9') {
        add({0x300 + (byte - '0'), 0, 0});
        return out;
    }
    switch (byte) {
        case 0xDF: pair('s', 's', upperForm); return out;
        case 0xC6: pair('A', 'E', upperForm); return out;
        case 0xE6: pair('a', 'e', upperForm); return out;
        case 0x8C: pair('O', 'E', upperForm); return out;
        case 0x9C: pair('o', 'e', upperForm); return out;
        case 0xDE: add({0x400 + 26 * 2, 0, 1}); return out; // thorn sorts after z
        case 0xFE: add({0x400 + 26 * 2, 0, 0}); return out;
        default: break;
    }
    if (const char base = BaseLetter(byte)) {
        letter(base, upperForm);
    } else if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte < 0xA0 && AnsiCharToUnicode(c) < 0x100)) {
        add({1, 0, 0});
    } else {
        add({2 + byte, 0, 0});
    }
    return out;
}

// Names are compared while lists are sorted, so the expansion of every byte is worked out once.
const std::array<Expansion, 256>& Expansions() {
    static const auto table = [] {
        std::array<Expansion, 256> result{};
        for (std::size_t byte = 0; byte < result.size(); ++byte) result[byte] = Expand(static_cast<char>(byte));
        return result;
    }();
    return table;
}

// The collation elements of a text, one at a time.
class ElementReader {
public:
    explicit ElementReader(std::string_view text) : text_(text) {}

    // The next element, or nullptr at the end.
    const Element* Next() {
        while (index_ == current_->count) {
            if (pos_ == text_.size()) return nullptr;
            current_ = &table_[Byte(text_[pos_++])];
            index_ = 0;
        }
        return &current_->elements[index_++];
    }

private:
    static constexpr Expansion kNone{};
    const std::array<Expansion, 256>& table_ = Expansions();
    std::string_view text_;
    std::size_t pos_ = 0;
    const Expansion* current_ = &kNone;
    std::size_t index_ = 0;
};

// Letters first, then accents, then letter case: the first difference of the highest level decides. One walk
// finds all three, remembering the first accent and case differences until the letters are known to agree.
// Equal leading bytes give equal elements on every level, so the walk starts where the bytes first differ.
std::weak_ordering Compare(std::string_view left, std::string_view right, bool withCase) {
    const auto common = static_cast<std::size_t>(
        std::mismatch(left.begin(), left.end(), right.begin(), right.end()).first - left.begin());
    ElementReader a(left.substr(common));
    ElementReader b(right.substr(common));
    auto accent = std::weak_ordering::equivalent;
    auto letterCase = std::weak_ordering::equivalent;
    for (;;) {
        const Element* x = a.Next();
        const Element* y = b.Next();
        if (x == nullptr || y == nullptr) {
            if (x != y) return x == nullptr ? std::weak_ordering::less : std::weak_ordering::greater;
            break;
        }
        if (const auto order = x->primary <=> y->primary; std::is_neq(order)) return order;
        if (std::is_eq(accent)) accent = x->secondary <=> y->secondary;
        if (std::is_eq(letterCase)) letterCase = x->tertiary <=> y->tertiary;
    }
    if (std::is_neq(accent) || !withCase) return accent;
    return letterCase;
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
        const auto length = Utf8SequenceLength(utf8, pos);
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
