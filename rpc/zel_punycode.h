#pragma once

// The ASCII form of a host name that the user may have typed with letters outside ASCII: each label that holds such
// a letter becomes "xn--" and its Punycode encoding (RFC 3492). There is no decoding direction.

#include <cstdint>
#include <string>
#include <string_view>

class TZelPunyCode {
public:
    // Labels that are all ASCII stay as they are, "my_host" included: "xn--" in front of them would name no host.
    // A host in square brackets is an IPv6 address and passes unchanged, and so does any host without a character
    // outside ASCII, in its letter case.
    static std::string EncodeHost(std::u32string_view host);
    // The Punycode of one label, without "xn--"; basic code points keep their case. A label that cannot be encoded
    // comes back as its ASCII characters.
    static std::string Encode(std::u32string_view label);
    // True when text holds a character outside ASCII.
    static bool NeedsEncoding(std::u32string_view text);
    static std::int32_t Adapt(std::int32_t delta, std::int32_t numPoints, bool firstTime);
    // "a" to "z" for 0 to 25, "0" to "9" for 26 to 35, the character 0 for anything else.
    static char EncodeDigit(std::int32_t digit);
};
