#include "foundation/zel_inttext.h"

#include <limits>
#include <type_traits>

namespace {

template <class Int>
bool Parse(std::string_view text, Int& value) {
    using Unsigned = std::make_unsigned_t<Int>;
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';

    const auto rest = text.substr(pos);
    std::size_t skip = 0;
    if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X'))
        skip = 1;
    else if (rest.starts_with("0x") || rest.starts_with("0X"))
        skip = 2;

    Unsigned magnitude = 0;
    if (skip > 0) {
        const auto digits = rest.substr(skip);
        if (digits.empty()) return false;
        for (const char c : digits) {
            const int digit = HexDigitValue(c);
            if (digit < 0 || magnitude > (std::numeric_limits<Unsigned>::max() >> 4)) return false;
            magnitude = static_cast<Unsigned>((magnitude << 4) | static_cast<Unsigned>(digit));
        }
        // A bit pattern: the sign applies to the value that the pattern stands for.
        const auto pattern = static_cast<Int>(magnitude);
        value = negative ? static_cast<Int>(Unsigned{0} - static_cast<Unsigned>(pattern)) : pattern;
        return true;
    }

    if (rest.empty()) return false;
    const Unsigned limit = negative ? Unsigned{1} + static_cast<Unsigned>(std::numeric_limits<Int>::max())
                                    : static_cast<Unsigned>(std::numeric_limits<Int>::max());
    for (const char c : rest) {
        if (c < '0' || c > '9') return false;
        const auto digit = static_cast<Unsigned>(c - '0');
        if (magnitude > (limit - digit) / 10) return false;
        magnitude = static_cast<Unsigned>(magnitude * 10 + digit);
    }
    value = negative ? static_cast<Int>(Unsigned{0} - magnitude) : static_cast<Int>(magnitude);
    return true;
}

} // namespace

bool TryStrToInt(std::string_view text, std::int32_t& value) {
    return Parse(text, value);
}

bool TryStrToInt64(std::string_view text, std::int64_t& value) {
    return Parse(text, value);
}
