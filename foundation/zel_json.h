#pragma once

// String escapes and numbers of the JSON reader. JSON text arrives here already converted to Windows-1252; what the
// escapes name is converted the same way.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// Every failure of the JSON reader; the message is the text shown to the user.
class EJsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TZelJson {
    // Turns the escapes of a JSON string body into Windows-1252; a character that the code page lacks becomes
    // "&#<code>;". Throws EJsonError for a \u escape that is not hexadecimal or a broken surrogate pair.
    static std::string DecodeString(std::string_view text);
    static std::uint32_t SurrogatesToCodePoint(std::uint16_t high, std::uint16_t low);
    static bool IsHighSurrogate(std::uint16_t c);
    // Windows-1252 of UTF-16 text with the closest plain letter for accented letters the code page lacks; "?" for
    // every other character without a form, and for an empty result.
    static std::string WideToAnsi(std::u16string_view text);
};

// The standard floating-point text (sign, digits, one decimal character, exponent) with decimalChar in place of ".".
bool JsonTryStrToFloat(std::string_view text, char decimalChar, double& value);
double JsonStrToFloatDef(std::string_view text, char decimalChar, double defaultValue);
