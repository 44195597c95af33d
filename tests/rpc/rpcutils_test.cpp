// The text and byte routines of the encodings and the RPCP header.

#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/ansi.h"
#include "rpc/zel_rpcutils.h"
#include "tests/support/test_support.h"

namespace {
TDateTime At(int year, int month, int day, int hour, int minute, int second, int ms = 0) {
    return EncodeDateTime({year, month, day, hour, minute, second, ms});
}
} // namespace

TEST(RpcUtils, XmlEscapeReplacesTheFiveSpecialCharacters) {
    EXPECT_EQ(XmlEscape("a\"b'c&d<e>f"), "a&quot;b&apos;c&amp;d&lt;e&gt;f");
    EXPECT_EQ(XmlEscape("Letters"), "Letters");
}

// A reader takes a carriage return in text for a line end and makes it a line feed, so it travels as a reference;
// the other control characters have no place in an XML document at all, not even as references.
TEST(RpcUtils, XmlEscapeKeepsCarriageReturnsAndLeavesOutWhatXmlCannotCarry) {
    EXPECT_EQ(XmlEscape("Zeile 1\r\nZeile 2\tx"), "Zeile 1&#13;\nZeile 2\tx");
    EXPECT_EQ(XmlEscape(test::Bytes({'A', 0x0B, 'B', 0x00, 0x01, 0x08, 0x0C, 0x0E, 0x1F, '<', 0x7F, 0xC3, 0xBC})),
              test::Bytes({'A', 'B', '&', 'l', 't', ';', 0x7F, 0xC3, 0xBC}));
    EXPECT_EQ(XmlEscape(std::string(1, '\x0B')), "");
}

TEST(RpcUtils, Iso8601DateTimes) {
    EXPECT_EQ(DateTimeToIso8601(At(2024, 3, 5, 14, 7, 9, 600)), "20240305T14:07:09");
    EXPECT_EQ(DateTimeToIso8601(At(800, 1, 2, 3, 4, 5)), "08000102T03:04:05");
    EXPECT_EQ(DateTimeToIso8601(TDateTime{}), "00000000T00:00:00");

    const struct {
        const char* text;
        TDateTime expected;
    } cases[] = {
        {"20240305T14:07:09Z", At(2024, 3, 5, 14, 7, 9)},
        {"20240305T14:07:09", At(2024, 3, 5, 14, 7, 9)},
        {"2024-03-05T14:07:09", {}},
        {"20240305", {}},
        {"00000000T00:00:00", {}},
        {"20240230T10:00:00", {}},
        {"20240305T25:00:00", {}},
        {"2024x305T14:07:09", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Iso8601ToDateTime(c.text), c.expected) << c.text;
}

TEST(RpcUtils, RawNumbers) {
    EXPECT_EQ(IntToRaw4(0x01020304), std::string("\x04\x03\x02\x01", 4));
    EXPECT_EQ(Raw4ToInt(IntToRaw4(-2)), -2);
    EXPECT_EQ(BoolToRaw1(true), std::string(1, '\1'));
    EXPECT_TRUE(Raw1ToBool(std::string(1, '\2')));
    EXPECT_FALSE(Raw1ToBool(std::string(1, '\0')));
    EXPECT_EQ(Raw1ToByte(ByteToRaw1(200)), 200);
    try {
        (void)Raw4ToInt("abc");
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(e.what(), "'abc' ist kein gültiger Integerwert"_ansi);
    }
    EXPECT_THROW((void)Raw1ToBool(""), std::invalid_argument);
    EXPECT_THROW((void)Raw1ToByte("ab"), std::invalid_argument);
}

TEST(RpcUtils, LineEscapeRoundTrips) {
    EXPECT_EQ(LineEscape("a\nb\\c\r"), "a\\nb\\\\c\r");
    EXPECT_EQ(LineEscape("plain"), "plain");
    for (const std::string text : {"a\nb\\c\r", "\\\\n\n\n", "\\", "", "\r\n"})
        EXPECT_EQ(LineUnescape(LineEscape(text)), text);
    EXPECT_EQ(LineUnescape("a\\qb\\"), "aqb");
}

TEST(RpcUtils, JsonEscapeAndUnescape) {
    EXPECT_EQ(JsonEscape(std::string("\t\x01/\"\\\b\f\n\r\xE9", 10)), "\\t\\u0001\\/\\\"\\\\\\b\\f\\n\\r\xE9");
    EXPECT_EQ(JsonEscape("plain"), "plain");
    const struct {
        const char* text;
        std::string expected;
    } cases[] = {
        {R"(a\"b\\c\/d)", "a\"b\\c/d"},
        {R"(\b\t\n\f\r)", "\b\t\n\f\r"},
        {R"(\u00e9)", "\xE9"},
        {R"(\u20AC)", "\x80"}, // the euro sign keeps its code-page byte
        {R"(\u0161\u2122)", "\x9A\x99"},
        {R"(\u4E2D)", "?"},         // no Windows-1252 form
        {R"(\uD83D\uDE00x)", "?x"}, // one character beyond the basic plane: one "?"
        {R"(\q)", "q"},
        {R"(end\)", "end"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(JsonUnescape(c.text), c.expected) << c.text;
    EXPECT_THROW((void)JsonUnescape(R"(\u12)"), std::invalid_argument);
    EXPECT_THROW((void)JsonUnescape(R"(\u12G4)"), std::invalid_argument);
}

TEST(RpcUtils, XmlRpcTypeCodes) {
    const struct {
        const char* name;
        TZelXmlRpcType type;
    } cases[] = {{"i4", xtInt},          {"INT", xtInt},       {"i8", xtInt64},
                 {"Boolean", xtBoolean}, {"double", xtDouble}, {"dateTime.iso8601", xtDateTime},
                 {"base64", xtBase64},   {"struct", xtStruct}, {"array", xtArray},
                 {"string", xtString},   {"nil", xtString}};
    for (const auto& c : cases) EXPECT_EQ(XmlRpcTypeCode(c.name), c.type) << c.name;
}
