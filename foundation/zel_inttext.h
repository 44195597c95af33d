#pragma once

// The integer text form that settings and property values are read in: leading blanks, an optional sign, then
// decimal digits or, after "$", "x" or "0x", hexadecimal digits, and nothing after them. Hexadecimal digits are a
// bit pattern of the type's width, so "$FFFFFFFF" is -1 as a 32-bit value.

#include <cstdint>
#include <string_view>

bool TryStrToInt(std::string_view text, std::int32_t& value);
bool TryStrToInt64(std::string_view text, std::int64_t& value);

// The value of a hexadecimal digit of either case, or -1.
constexpr int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
