#include "foundation/ansi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/support/test_support.h"

TEST(Ansi, LiteralConvertsAtCompileTime) {
    static_assert("Größe über alles €"_ansi.size() == 18);
    const std::string text = "Größe über alles €"_ansi;
    EXPECT_EQ(std::string(text), test::Bytes({'G', 'r', 0xF6, 0xDF, 'e', ' ', 0xFC, 'b', 'e', 'r', ' ', 'a', 'l', 'l',
                                              'e', 's', ' ', 0x80}));
}

TEST(Ansi, Utf8RoundTripKeepsEveryByte) {
    std::string all;
    for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
    EXPECT_EQ(AnsiToUtf8("€"_ansi), "\xE2\x82\xAC");
    EXPECT_EQ(Utf8ToAnsi("\xE4\xB8\xAD"), "?"); // a Chinese character has no Windows-1252 form
    EXPECT_EQ(Utf8ToAnsi("a\xC3"), "a?");       // cut off
    EXPECT_EQ(Utf8ToAnsi("\xFF\xFEx"), "??x");  // no lead byte
}

TEST(Ansi, LetterCase) {
    EXPECT_EQ(AnsiUpperCase("straße äöü šœžÿ"_ansi), "STRAßE ÄÖÜ ŠŒŽŸ"_ansi);
    EXPECT_EQ(AnsiLowerCase("ÄÖÜ ŠŒŽŸ ×"_ansi), "äöü šœžÿ ×"_ansi);
    EXPECT_TRUE(AnsiSameText("Müller"_ansi, "MÜLLER"_ansi));
    EXPECT_FALSE(AnsiSameText("Muller", "Müller"_ansi));
}

TEST(Ansi, CollationSortsNamesAsPeopleExpect) {
    std::vector<std::string> names = {"Zander", "Äpfel"_ansi, "apfel", "Bär"_ansi, "Apfel", "baer", "10", "2", "_x"};
    std::sort(names.begin(), names.end(), [](auto& a, auto& b) { return std::is_lt(AnsiCompareStr(a, b)); });
    const std::vector<std::string> expected = {"_x",         "10",   "2",        "apfel", "Apfel",
                                               "Äpfel"_ansi, "baer", "Bär"_ansi, "Zander"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(AnsiCompareText("ABC", "abc"), std::weak_ordering::equivalent);
    EXPECT_EQ(AnsiCompareText("abc", "abd"), std::weak_ordering::less);
    EXPECT_EQ(AnsiCompareText("Straße"_ansi, "STRASSE"), std::weak_ordering::greater); // same letters, accent differs
    EXPECT_EQ(AnsiCompareText("ab", "abc"), std::weak_ordering::less);
    EXPECT_EQ(AnsiCompareText("Ärger ŒUVRE ÆON"_ansi, "ärger œuvre æon"_ansi), std::weak_ordering::equivalent);
    EXPECT_EQ(AnsiCompareStr("ärger"_ansi, "Ärger"_ansi), std::weak_ordering::less);
}
