#include <filesystem>

#include <gtest/gtest.h>

#include "foundation/ansi.h"
#include "foundation/zel_utils.h"
#include "tests/support/test_support.h"

TEST(Encodings, IsUtf8) {
    struct Case {
        std::string text;
        bool expected;
    };
    const Case cases[] = {
        {"plain ASCII", false},
        {"", false},
        {"\xC3\xA4", true},
        {"a\xC3\xA4z", true},
        {"\xC3\x28", false},
        {"\xC3", false},         // cut off
        {"\xC0\x80", false},     // overlong
        {"\xE0\x9F\xBF", false}, // overlong
        {"\xE0\xA0\x80", true},
        {"\xE2\x82\xAC", true},      // euro sign
        {"\xED\xA0\x80", true},      // a surrogate's form passes, as E1 to EF take any continuation
        {"\xF0\x8F\xBF\xBF", false}, // overlong
        {"\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\xE2\x82", false},
        {"Gr\xF6\xDF"
         "e",
         false}, // Windows-1252
    };
    for (const auto& c : cases) EXPECT_EQ(IsUtf8(c.text), c.expected) << testing::PrintToString(c.text);
}

TEST(Encodings, Utf8AndWindows1252) {
    EXPECT_EQ(Utf8ToAnsi1252("Gr\xC3\xB6\xC3\x9F"
                             "e \xE2\x82\xAC"),
              "Größe €"_ansi);
    EXPECT_EQ(Utf8ToAnsi1252("Größe"_ansi), "Größe"_ansi);  // not UTF-8: left alone
    EXPECT_EQ(Utf8ToAnsi1252("Größe"_ansi, true), "Gr??e"); // forced: what does not decode becomes "?"
    EXPECT_EQ(Utf8ToAnsi1252("\xE4\xB8\xAD x"), "? x");     // no Windows-1252 form
    EXPECT_EQ(Utf8ToAnsi1252("", true), "");
    EXPECT_EQ(AnsiToUtf8Str("Größe €"_ansi),
              "Gr\xC3\xB6\xC3\x9F"
              "e \xE2\x82\xAC");
    // A file name stored as Windows-1252 names the file that the system knows by its Unicode name.
    EXPECT_EQ(AnsiToPath("Grün.skinres"_ansi), std::filesystem::path(u8"Grün.skinres"));
    EXPECT_EQ(PathToAnsi(std::filesystem::path(u8"Grün.skinres")), "Grün.skinres"_ansi);
}

TEST(Encodings, Charsets) {
    const std::string letters = "€ŠšŽžŒœŸ"_ansi;
    // The ISO-8859-15 bytes of those letters, as its code chart gives them.
    const std::string latin9 = test::Bytes({0xA4, 0xA6, 0xA8, 0xB4, 0xB8, 0xBC, 0xBD, 0xBE});

    EXPECT_EQ(AnsiToCharset(letters, "iso-8859-15"), latin9);
    EXPECT_EQ(CharsetToAnsi(latin9, "ISO-8859-15"), letters);
    EXPECT_EQ(AnsiToCharset(letters, "ISO-8859-1"), "ESsZzEæY"_ansi);
    EXPECT_EQ(CharsetToAnsi(latin9, "ISO-8859-1"), "¤¦¨´¸¼½¾"_ansi); // Latin-1 reads them as signs

    // Signs that Latin-1 has but Latin-9 gave away, and the look-alikes for the rest of 0x80 to 0x9F.
    EXPECT_EQ(AnsiToCharset("¤¦¨´¸¼½¾"_ansi, "ISO-8859-15"), "o|\"',???");
    EXPECT_EQ(AnsiToCharset("¤¦¨´¸¼½¾"_ansi, "ISO-8859-1"), "¤¦¨´¸¼½¾"_ansi);
    EXPECT_EQ(AnsiToCharset("„Zitat“ – ‚x‘ … †‡ ˆ‰ ‹›•—˜™ ƒ"_ansi, "ISO-8859-1"),
              "\"Zitat\" - ,x' . ++ ^% <>*-\"\xAF f");
    EXPECT_EQ(AnsiToCharset(test::Bytes({0x81, 0x8D, 0x8F, 0x90, 0x9D}), "ISO-8859-15"), "?????");
    EXPECT_EQ(AnsiToCharset("Grüße"_ansi, "ISO-8859-1"), "Grüße"_ansi);

    // Bytes 0x80 to 0x9F are control codes in the ISO sets.
    EXPECT_EQ(CharsetToAnsi(test::Bytes({'a', 0x80, 0x9F, 0xE4}), "ISO-8859-1"), test::Bytes({'a', '?', '?', 0xE4}));
    EXPECT_EQ(CharsetToAnsi(test::Bytes({0x85, 0xA4}), "ISO-8859-15"), test::Bytes({'?', 0x80}));

    EXPECT_EQ(CharsetToAnsi("\xC3\xA4", "utf-8"), "ä"_ansi);
    EXPECT_EQ(CharsetToAnsi("\xC3\xA4", "UTF8"), "ä"_ansi);
    EXPECT_EQ(CharsetToAnsi("ä"_ansi, "UTF-8"), "ä"_ansi);
    EXPECT_EQ(CharsetToAnsi("ä"_ansi, "UTF-8", true), "?");
    EXPECT_EQ(AnsiToCharset("ä"_ansi, "Utf-8"), "\xC3\xA4");
    EXPECT_EQ(CharsetToAnsi("\xC3\xA4\x80", "KOI8-R"), "\xC3\xA4\x80");
    EXPECT_EQ(AnsiToCharset("\x80", "windows-1252"), "\x80");
}

TEST(Encodings, Base64) {
    // RFC 4648's vectors.
    const std::pair<std::string_view, std::string_view> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(Base64EncodeStr(plain), encoded);
        EXPECT_EQ(Base64DecodeStr(encoded), plain);
    }
    std::string all;
    for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
    EXPECT_EQ(Base64DecodeStr(Base64EncodeStr(all)), all);
    EXPECT_EQ(Base64EncodeStr(test::Bytes({0xFB, 0xFF})), "+/8=");

    // A line break after every 76 characters, none after the last line.
    const std::string input(57 * 2 + 1, 'x');
    const auto wrapped = Base64EncodeStr(input, true);
    const auto line = Base64EncodeStr(std::string(57, 'x'));
    ASSERT_EQ(line.size(), 76U);
    EXPECT_EQ(wrapped, line + "\r\n" + line + "\r\n" + "eA==");
    EXPECT_EQ(Base64EncodeStr(std::string(57, 'x'), true), line);
    EXPECT_EQ(Base64DecodeStr(wrapped), input);
    EXPECT_EQ(Base64DecodeStr(" Zm9v\nYmFy *"), "foobar"); // what is outside the alphabet is skipped
}

TEST(Encodings, UrlCoding) {
    EXPECT_EQ(UrlEncode(" ~ä"_ansi), "+%7E%E4");
    const std::string kept = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.";
    EXPECT_EQ(UrlEncode(kept), kept);
    EXPECT_EQ(UrlEncode("a+b=c&d/e?f%"), "a%2Bb%3Dc%26d%2Fe%3Ff%25");
    EXPECT_EQ(UrlEncode(std::string(1, '\0') + "\xFF"), "%00%FF");

    struct Case {
        std::string_view encoded;
        std::string expected;
    };
    const Case cases[] = {
        {"%41", "A"},       {"a+b", "a b"}, {"%e4%C4", "äÄ"_ansi}, {"x%4", "x\x04"}, // fewer digits at the end
        {"x%4Gy", "xy"},                   // not a number: the escape and both characters go
        {"x%", "x"},        {"%%41", "1"}, // the first escape takes "%4", which is no number
        {"100%25", "100%"}, {"%2B+", "+ "},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlDecode(c.encoded), c.expected) << c.encoded;
    EXPECT_EQ(UrlDecode(UrlEncode(kept + " ~äöü€\r\n"_ansi)), kept + " ~äöü€\r\n"_ansi);
}
