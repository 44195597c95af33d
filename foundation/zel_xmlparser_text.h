#pragma once

// Character tests and small text routines shared by the parts of the XML parser. Every routine that walks a
// pointer stops at the terminating zero.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/zel_xmlparser.h"

namespace zel_xml_detail {

inline bool IsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

inline bool IsNameStart(char c) {
    const auto b = static_cast<unsigned char>(c);
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (b >= 192 && b != 215 && b != 247);
}

inline bool StartsWith(const char* p, std::string_view prefix) {
    for (const char c : prefix) {
        if (*p++ != c) return false; // a mismatch at the terminating zero ends the comparison there
    }
    return true;
}

// The last character of the text that p lies in; p may stand on the terminating zero behind a character.
inline const char* LastChar(const char* p) {
    return p + std::strlen(p) - 1;
}

inline char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Markup names are bytes of the document, in whatever encoding it has; only ASCII letters have a case here.
inline int CompareNoCase(std::string_view left, std::string_view right) {
    const std::size_t count = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < count; ++i) {
        const auto a = static_cast<unsigned char>(LowerAscii(left[i]));
        const auto b = static_cast<unsigned char>(LowerAscii(right[i]));
        if (a != b) return a < b ? -1 : 1;
    }
    return left.size() < right.size() ? -1 : left.size() > right.size() ? 1 : 0;
}

inline std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return out;
}

inline bool HasHighByte(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    }
    return false;
}

// Trims white space and turns each run of it into one blank, in place.
void CollapseWhite(std::string& text);

// The Windows-1252 byte of a character reference "#65" or "#x41": codes up to 255 as they are, higher ones as the
// byte of that character or 191 when the code page has none, a blank when the digits are no number.
char CharRefByte(std::string_view name);

// The character of lt, gt, amp, apos and quot; 0 for any other name.
char PredefinedEntity(std::string_view name);

// Reads name="value" pairs from p into list (emptied first) and returns where the reading stopped: on ">", on the
// terminating zero or on the first character that cannot begin a name, such as "/" or "?".
const char* ReadAttributes(TAttrList& list, const char* p);

} // namespace zel_xml_detail
