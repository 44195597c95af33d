#pragma once

// Small conversions shared by the RPC encodings and the RPCP header: XML and JSON escaping, the XML-RPC date-time
// text, fixed-width raw numbers and the line escaping that keeps an RPCP header on one line. Text is 8-bit.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/datetime.h"

enum TZelXmlRpcType : std::uint8_t {
    xtString,
    xtInt,
    xtInt64,
    xtBoolean,
    xtDouble,
    xtDateTime,
    xtBase64,
    xtStruct,
    xtArray
};

// The five special characters of XML replaced by their entities and a carriage return by its character reference;
// the control characters that an XML document cannot hold (all below 32 but tab, line feed and carriage return) are
// left out.
std::string XmlEscape(std::string_view text);

// YYYYMMDDTHH:MM:SS without fraction or time zone; "00000000T00:00:00" for exactly 0.
std::string DateTimeToIso8601(TDateTime value);
// Reads that form by fixed positions; 0 when unreadable. Never throws.
TDateTime Iso8601ToDateTime(std::string_view text);

// Little-endian four bytes, and one byte. The readers throw std::invalid_argument unless the length is exact.
std::string IntToRaw4(std::int32_t value);
std::int32_t Raw4ToInt(std::string_view text);
std::string BoolToRaw1(bool value);
bool Raw1ToBool(std::string_view text);
std::string ByteToRaw1(std::uint8_t value);
std::uint8_t Raw1ToByte(std::string_view text);

// Line feed as backslash-n, backslash doubled; and back.
std::string LineEscape(std::string_view text);
std::string LineUnescape(std::string_view text);

// Escaped for inside a JSON string, and back. A \u escape becomes the character's Windows-1252 byte, or "?" when
// the code page has none; a \u not followed by four hexadecimal digits throws std::invalid_argument.
std::string JsonEscape(std::string_view text);
std::string JsonUnescape(std::string_view text);

// The type of an XML-RPC value element, by name ignoring case; every unknown name is a string.
TZelXmlRpcType XmlRpcTypeCode(std::string_view name);

// The number parsers of the encodings; both throw std::invalid_argument "'%s' ist kein gültiger Integerwert".
std::int32_t StrToInt32(std::string_view text);
std::int64_t StrToInt64(std::string_view text);
