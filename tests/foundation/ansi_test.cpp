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
}

TEST(Ansi, CollationTableOfPairs) {
    struct Row {
        std::string left, right;
        std::weak_ordering ignoringCase, withCase;
    };
    const auto lt = std::weak_ordering::less;
    const auto eq = std::weak_ordering::equivalent;
    const auto gt = std::weak_ordering::greater;
    const std::vector<Row> rows = {
        {"", "", eq, eq},
        {"", "a", lt, lt},
        {"ABC", "abc", eq, gt},
        {"abc", "abd", lt, lt},
        {"ab", "abc", lt, lt},
        {"Abc", "abd", lt, lt},             // the letters decide before the case
        {"ä"_ansi, "b", lt, lt},            // an accented letter sorts with its letter
        {"äb"_ansi, "ac", lt, lt},          // a later letter outweighs an earlier accent
        {"Ab", "ä"_ansi, gt, gt},           // a longer text of the same letters comes later
        {"Straße"_ansi, "STRASSE", gt, gt}, // same letters, the accent differs
        {"strasse", "straße"_ansi, lt, lt},
        {"Äb"_ansi, "äb"_ansi, eq, gt}, // case only on a tie of letters and accents
        {"aÄ"_ansi, "Aä"_ansi, eq, lt}, // the first case difference decides
        {"Ab", "aB", eq, gt},
        {"ärger œuvre æon"_ansi, "Ärger ŒUVRE ÆON"_ansi, eq, lt},
        {"æ"_ansi, "ae", gt, gt}, // a ligature sorts as its letters, accented
        {"Šaa"_ansi, "Sab", lt, lt},
        {"ÿ"_ansi, "Ÿ"_ansi, eq, lt},
        {"zz", "þ"_ansi, lt, lt},     // thorn after z
        {"9", "a", lt, lt},           // digits before letters
        {"_", "0", lt, lt},           // punctuation before digits
        {"\x01", "_", lt, lt},        // controls first
        {"x\x01y", "x\x02y", eq, eq}, // all controls alike
    };
    const auto reversed = [&](std::weak_ordering order) {
        return std::is_lt(order) ? gt : std::is_gt(order) ? lt : eq;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.left + " | " + row.right);
        EXPECT_EQ(AnsiCompareText(row.left, row.right), row.ignoringCase);
        EXPECT_EQ(AnsiCompareStr(row.left, row.right), row.withCase);
        EXPECT_EQ(AnsiCompareText(row.right, row.left), reversed(row.ignoringCase));
        EXPECT_EQ(AnsiCompareStr(row.right, row.left), reversed(row.withCase));
    }
}
