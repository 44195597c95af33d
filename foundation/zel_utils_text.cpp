#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <vector>

#include "foundation/ansi.h"
#include "foundation/zel_regexpr.h"
#include "foundation/zel_utils.h"

namespace {

// The code page is fixed for the life of the process, so its upper-case table is built once, before first use, and
// never changes under a reader.
const std::array<unsigned char, 256>& UpperCaseTable() {
    static const auto table = [] {
        std::array<unsigned char, 256> built{};
        for (std::size_t i = 0; i < built.size(); ++i)
            built[i] = static_cast<unsigned char>(AnsiUpperChar(static_cast<char>(i)));
        return built;
    }();
    return table;
}

unsigned char Upper(char c) {
    return UpperCaseTable()[static_cast<unsigned char>(c)];
}

// Finds occurrences of one pattern, byte-exact or through the upper-case table (Horspool's skip table).
class PatternSearch {
public:
    PatternSearch(std::string_view pattern, bool ignoreCase) : pattern_(pattern), ignoreCase_(ignoreCase) {
        if (!ignoreCase_) return;
        skip_.fill(pattern.size());
        for (std::size_t i = 0; i + 1 < pattern.size(); ++i) skip_[Upper(pattern[i])] = pattern.size() - 1 - i;
    }

    // The offset of the first occurrence at or after from, or npos.
    [[nodiscard]] std::size_t Find(std::string_view text, std::size_t from) const {
        if (!ignoreCase_) return text.find(pattern_, from);
        const auto length = pattern_.size();
        for (auto at = from; at <= text.size() && text.size() - at >= length;) {
            const unsigned char last = Upper(text[at + length - 1]);
            if (last == Upper(pattern_.back()) && Equal(text.substr(at, length - 1))) return at;
            at += skip_[last];
        }
        return std::string_view::npos;
    }

private:
    [[nodiscard]] bool Equal(std::string_view candidate) const {
        for (std::size_t i = 0; i < candidate.size(); ++i) {
            if (Upper(candidate[i]) != Upper(pattern_[i])) return false;
        }
        return true;
    }

    std::string_view pattern_;
    bool ignoreCase_;
    std::array<std::size_t, 256> skip_{};
};

// Offsets of a replacement; the first few stay on the stack, since most texts hold only a handful of
// placeholders and this runs over large workflow texts.
class OffsetList {
public:
    void Add(std::size_t offset) {
        if (count_ < inline_.size()) {
            inline_[count_] = offset;
        } else {
            more_.push_back(offset);
        }
        ++count_;
    }
    [[nodiscard]] std::size_t Count() const { return count_; }
    [[nodiscard]] std::size_t operator[](std::size_t i) const {
        return i < inline_.size() ? inline_[i] : more_[i - inline_.size()];
    }

private:
    std::array<std::size_t, 16> inline_{};
    std::vector<std::size_t> more_;
    std::size_t count_ = 0;
};

bool IsTrimmed(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsTrimmed(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsTrimmed(text.back())) text.remove_suffix(1);
    return text;
}

} // namespace

void SplitString(std::string_view text, std::string_view separator, TStringList& list, bool keepEmpty, bool trimParts) {
    const auto add = [&](std::string_view part) {
        if (trimParts) part = Trim(part);
        if (keepEmpty || !part.empty()) list.emplace_back(part);
    };
    std::size_t start = 0;
    if (!separator.empty()) {
        for (auto found = text.find(separator); found != std::string_view::npos; found = text.find(separator, start)) {
            add(text.substr(start, found - start));
            start = found + separator.size();
        }
    }
    add(text.substr(start));
}

std::string FastStringReplace(std::string_view text, std::string_view oldPattern, std::string_view newPattern,
                              unsigned flags) {
    if (text.empty()) return {};
    if (oldPattern.empty() || oldPattern.size() > text.size()) return std::string(text);

    const PatternSearch search(oldPattern, (flags & rfIgnoreCase) != 0);
    OffsetList offsets;
    for (auto found = search.Find(text, 0); found != std::string_view::npos;
         found = search.Find(text, found + oldPattern.size())) {
        offsets.Add(found);
        if ((flags & rfReplaceAll) == 0) break;
    }
    if (offsets.Count() == 0) return std::string(text);

    std::string result;
    result.reserve(text.size() + offsets.Count() * newPattern.size() - offsets.Count() * oldPattern.size());
    std::size_t copied = 0;
    for (std::size_t i = 0; i < offsets.Count(); ++i) {
        result.append(text.substr(copied, offsets[i] - copied));
        result.append(newPattern);
        copied = offsets[i] + oldPattern.size();
    }
    result.append(text.substr(copied));
    return result;
}

std::string PadLeft(std::string_view text, char padChar, std::int32_t length) {
    std::string result;
    if (length > 0 && text.size() < static_cast<std::size_t>(length))
        result.assign(static_cast<std::size_t>(length) - text.size(), padChar);
    result.append(text);
    return result;
}

std::int32_t LastPosText(std::string_view subText, std::string_view text, std::int32_t from) {
    if (subText.empty() || subText.size() > text.size()) return 0;
    if (from == 0) from = static_cast<std::int32_t>(text.size());
    if (from < 1) return 0;
    auto start = std::min(static_cast<std::size_t>(from) - 1, text.size() - subText.size());
    for (;; --start) {
        if (std::is_eq(AnsiCompareText(text.substr(start, subText.size()), subText)))
            return static_cast<std::int32_t>(start + 1);
        if (start == 0) return 0;
    }
}

std::int32_t PosExText(std::string_view subText, std::string_view text, std::int32_t offset) {
    if (subText.empty()) return 0;
    const auto from = static_cast<std::size_t>(std::max(offset, 1) - 1);
    const auto found = PatternSearch(subText, true).Find(text, from);
    return found == std::string_view::npos ? 0 : static_cast<std::int32_t>(found + 1);
}

std::string QuoteIfSpaces(std::string_view text) {
    if (text.find(' ') == std::string_view::npos) return std::string(text);
    std::string result = "\"";
    for (const char c : text) {
        if (c == '"') result += '"';
        result += c;
    }
    result += '"';
    return result;
}

std::string StripCharSet(std::string_view text, std::string_view chars) {
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        if (chars.find(c) == std::string_view::npos) result += c;
    }
    return result;
}

std::string TrimText(std::string_view text) {
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

std::string Truncated(std::string text, std::size_t length) {
    if (text.size() > length) text.resize(length);
    return text;
}

std::string MakeValidFileName(std::string_view text, bool slashToDash, bool keepExtensionDot) {
    // With an extension to keep, the other dots go too, along with the signs that shells and URLs trip over.
    const std::string_view forbidden =
        keepExtensionDot ? std::string_view("\t\n\r!\"*./:;<>?\\|\x80") : std::string_view("\t\n\r\"*/:<>?\\|\x80");
    const auto lastDot = keepExtensionDot ? LastPosText(".", text) : 0;

    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (forbidden.find(c) == std::string_view::npos || (c == '.' && i + 1 == static_cast<std::size_t>(lastDot))) {
            result += c;
        } else if (c == '/' || c == '\\') {
            result += slashToDash ? '-' : c;
        }
    }

    constexpr std::size_t kMaxLength = 255;
    if (result.size() > kMaxLength) {
        const auto dot = result.rfind('.');
        const auto extension = dot == std::string::npos ? 0 : result.size() - dot;
        if (extension >= kMaxLength) {
            result.resize(kMaxLength);
        } else {
            result.erase(kMaxLength - extension, result.size() - kMaxLength);
        }
    }
    return result;
}

bool RegExMatch(std::string_view subject, std::string_view pattern) {
    TZelRegExpr expression;
    expression.SetPattern(pattern);
    return expression.Match(subject);
}
