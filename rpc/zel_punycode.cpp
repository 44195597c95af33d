#include "rpc/zel_punycode.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {

constexpr std::int32_t kBase = 36;
constexpr std::int32_t kTMin = 1;
constexpr std::int32_t kTMax = 26;
constexpr std::int32_t kSkew = 38;
constexpr std::int32_t kDamp = 700;
constexpr std::int32_t kInitialBias = 72;
constexpr std::int32_t kInitialN = 128;
constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();

std::optional<std::string> TryEncode(std::u32string_view label) {
    std::string output;
    for (const char32_t c : label) {
        if (c < 0x80) output += static_cast<char>(c);
    }
    const auto basic = static_cast<std::int64_t>(output.size());
    const auto length = static_cast<std::int64_t>(label.size());
    if (basic > 0 && basic < length) output += '-';

    // 64-bit counters with the 32-bit limit checked: a label that would overflow cannot be encoded.
    std::int64_t n = kInitialN;
    std::int64_t delta = 0;
    std::int32_t bias = kInitialBias;
    std::int64_t h = basic;
    while (h < length) {
        std::int64_t m = kMax + 1;
        for (const char32_t c : label) {
            if (c >= static_cast<char32_t>(n)) m = std::min<std::int64_t>(m, c);
        }
        delta += (m - n) * (h + 1);
        if (delta > kMax) return std::nullopt;
        n = m;
        for (const char32_t c : label) {
            if (c < static_cast<char32_t>(n) && ++delta > kMax) return std::nullopt;
            if (c != static_cast<char32_t>(n)) continue;
            std::int64_t q = delta;
            for (std::int64_t k = kBase; k <= kMax; k += kBase) {
                const std::int64_t t = k <= bias + kTMin ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
                if (q < t) break;
                output += TZelPunyCode::EncodeDigit(static_cast<std::int32_t>(t + (q - t) % (kBase - t)));
                q = (q - t) / (kBase - t);
            }
            output += TZelPunyCode::EncodeDigit(static_cast<std::int32_t>(q));
            bias = TZelPunyCode::Adapt(static_cast<std::int32_t>(delta), static_cast<std::int32_t>(h + 1), h == basic);
            delta = 0;
            ++h;
        }
        ++delta;
        ++n;
    }
    return output;
}

} // namespace

bool TZelPunyCode::NeedsEncoding(std::u32string_view text) {
    return std::any_of(text.begin(), text.end(), [](char32_t c) { return c >= 0x80; });
}

char TZelPunyCode::EncodeDigit(std::int32_t digit) {
    if (digit >= 0 && digit <= 25) return static_cast<char>('a' + digit);
    if (digit >= 26 && digit <= 35) return static_cast<char>('0' + digit - 26);
    return '\0';
}

std::int32_t TZelPunyCode::Adapt(std::int32_t delta, std::int32_t numPoints, bool firstTime) {
    delta = firstTime ? delta / kDamp : delta / 2;
    delta += delta / numPoints;
    std::int32_t k = 0;
    while (delta > ((kBase - kTMin) * kTMax) / 2) {
        delta /= kBase - kTMin;
        k += kBase;
    }
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

std::string TZelPunyCode::Encode(std::u32string_view label) {
    if (auto encoded = TryEncode(label)) return *encoded;
    std::string ascii;
    for (const char32_t c : label) ascii += c < 0x80 ? static_cast<char>(c) : '?';
    return ascii;
}

std::string TZelPunyCode::EncodeHost(std::u32string_view host) {
    const auto ascii = [](std::u32string_view text) {
        std::string out;
        for (const char32_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
        return out;
    };
    // An address in brackets is no name: it is never encoded, and the connection judges what it holds.
    if (!NeedsEncoding(host) || (host.size() >= 2 && host.front() == U'[' && host.back() == U']')) return ascii(host);
    std::string result;
    std::size_t start = 0;
    for (;;) {
        const auto dot = host.find(U'.', start);
        const auto label =
            host.substr(start, dot == std::u32string_view::npos ? std::u32string_view::npos : dot - start);
        result += NeedsEncoding(label) ? "xn--" + Encode(label) : ascii(label);
        if (dot == std::u32string_view::npos) break;
        result += '.';
        start = dot + 1;
    }
    return result;
}
