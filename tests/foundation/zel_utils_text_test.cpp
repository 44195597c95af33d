#include <gtest/gtest.h>

#include "foundation/ansi.h"
#include "foundation/zel_utils.h"

TEST(TextRoutines, SplitString) {
    struct Case {
        std::string_view text, separator;
        bool keepEmpty, trimParts;
        TStringList expected;
    };
    const Case cases[] = {
        {"a,,b", ",", true, false, {"a", "", "b"}},
        {"a,,b", ",", false, false, {"a", "b"}},
        {"", ",", true, false, {""}},
        {"", ",", false, false, {}},
        {"a,", ",", true, false, {"a", ""}},
        {" a \t, b ,\r\n", ",", true, true, {"a", "b", ""}},
        {" a , ", ",", false, true, {"a"}},
        {"a::b:c", "::", true, false, {"a", "b:c"}},
        {"a:::b", "::", true, false, {"a", ":b"}}, // the search goes on after the separator
        {"abc", "", true, false, {"abc"}},
    };
    for (const auto& c : cases) {
        TStringList list = {"before"};
        SplitString(c.text, c.separator, list, c.keepEmpty, c.trimParts);
        TStringList expected = {"before"}; // the parts are appended, never assigned
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(list, expected) << c.text << " by " << c.separator;
    }
}

TEST(TextRoutines, FastStringReplace) {
    struct Case {
        std::string text, oldPattern, newPattern;
        unsigned flags;
        std::string expected;
    };
    const Case cases[] = {
        {"aaa", "aa", "b", rfReplaceAll, "ba"},
        {"ABC", "b", "x", rfReplaceAll | rfIgnoreCase, "AxC"},
        {"ABC", "b", "x", rfReplaceAll, "ABC"},
        {"a-b-c", "-", "--", 0, "a--b-c"},
        {"a-b-c", "-", "", rfReplaceAll, "abc"},
        {"%NAME% und %name%", "%name%", "Jörg"_ansi, rfReplaceAll | rfIgnoreCase, "Jörg und Jörg"_ansi},
        {"Größe GRÖSSE GRÖßE"_ansi, "größe"_ansi, "x", rfReplaceAll | rfIgnoreCase, "x GRÖSSE x"_ansi},
        {"", "a", "b", rfReplaceAll, ""},
        {"abc", "", "x", rfReplaceAll, "abc"},
        {"ab", "abc", "x", rfReplaceAll, "ab"},
        {"abc", "abc", "", rfReplaceAll, ""},
        {"xyz", "q", "r", 0, "xyz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FastStringReplace(c.text, c.oldPattern, c.newPattern, c.flags), c.expected) << c.text;

    // Far more occurrences than fit in the first block of positions, over a text with a pattern at each end.
    std::string text, expected;
    for (int i = 0; i < 1000; ++i) {
        text += "{P}" + std::to_string(i);
        expected += "<value>" + std::to_string(i);
    }
    text += "{p}";
    expected += "<value>";
    EXPECT_EQ(FastStringReplace(text, "{P}", "<value>", rfReplaceAll | rfIgnoreCase), expected);
}

TEST(TextRoutines, PaddingQuotingStripping) {
    EXPECT_EQ(PadLeft("7", '0', 3), "007");
    EXPECT_EQ(PadLeft("1234", '0', 3), "1234");
    EXPECT_EQ(PadLeft("", ' ', 2), "  ");
    EXPECT_EQ(PadLeft("x", ' ', -1), "x");

    EXPECT_EQ(QuoteIfSpaces("C:\\Programs\\Fenwix.exe"), "C:\\Programs\\Fenwix.exe");
    EXPECT_EQ(QuoteIfSpaces("C:\\My Programs\\a.exe"), "\"C:\\My Programs\\a.exe\"");
    EXPECT_EQ(QuoteIfSpaces("say \"hi\""), "\"say \"\"hi\"\"\"");

    EXPECT_EQ(StripCharSet("a b\r\nc\fd", "\n\f\r "), "abcd");
    EXPECT_EQ(StripCharSet("abc", ""), "abc");

    // Only the ends lose blanks and control characters; a byte above 127 (Windows-1252 text) is no blank.
    EXPECT_EQ(TrimText(" \t M\xfcller  GmbH\r\n"), "M\xfcller  GmbH");
    EXPECT_EQ(TrimText(std::string("\0\x1f\x7f", 3)), "\x7f");
    EXPECT_EQ(TrimText(" \r\n "), "");
    EXPECT_EQ(Truncated("abcdef", 4), "abcd");
    EXPECT_EQ(Truncated("ab", 4), "ab");
}

TEST(TextRoutines, PositionsIgnoringCase) {
    // 1-based positions; From bounds where an occurrence may start.
    EXPECT_EQ(LastPosText("ab", "abxABx"), 4);
    EXPECT_EQ(LastPosText("AB", "abxABx", 3), 1);
    EXPECT_EQ(LastPosText("ab", "abxABx", 4), 4);
    EXPECT_EQ(LastPosText("Ä"_ansi, "äxä"_ansi), 3);
    EXPECT_EQ(LastPosText(".", "a.b.txt"), 4);
    EXPECT_EQ(LastPosText("", "abc"), 0);
    EXPECT_EQ(LastPosText("q", "abc"), 0);
    EXPECT_EQ(LastPosText("abcd", "abc"), 0);
    EXPECT_EQ(LastPosText("a", "abc", -5), 0);

    EXPECT_EQ(PosExText("B", "abcabc"), 2);
    EXPECT_EQ(PosExText("B", "abcabc", 3), 5);
    EXPECT_EQ(PosExText("bc", "abcabc", 5), 5);
    EXPECT_EQ(PosExText("bc", "abcabc", 6), 0);
    EXPECT_EQ(PosExText("ÜBER"_ansi, "x über"_ansi), 3);
    EXPECT_EQ(PosExText("", "abc"), 0);
    EXPECT_EQ(PosExText("abc", "ab"), 0);
    EXPECT_EQ(PosExText("abc", "abc", 10), 0);
}

TEST(TextRoutines, MakeValidFileName) {
    struct Case {
        std::string text;
        bool slashToDash, keepExtensionDot;
        std::string expected;
    };
    const Case cases[] = {
        {"C:\\A\\B", true, false, "C-A-B"},
        {"C:\\A\\B", false, false, "C\\A\\B"},
        {"a.b.txt", false, true, "ab.txt"},
        {"a.b.txt", false, false, "a.b.txt"},
        {"C:\\Programs\\Volandrix", true, false, "C-Programs-Volandrix"},
        {"Regel: \"Ein/Aus\"?*<>|", true, false, "Regel Ein-Aus"},
        {"Hallo! Du; da.vxRule", false, true, "Hallo Du da.vxRule"},
        {"Hallo! Du; da", false, false, "Hallo! Du; da"},
        {"tab\tline\r\nend", false, false, "tablineend"},
        {"Preis 5€"_ansi, false, false, "Preis 5"},
        {"Müller & Söhne"_ansi, false, false, "Müller & Söhne"_ansi},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeValidFileName(c.text, c.slashToDash, c.keepExtensionDot), c.expected) << c.text;

    // Too long for a file name: the extension stays whole, the stem gives way.
    const std::string stem(300, 'n');
    EXPECT_EQ(MakeValidFileName(stem + ".vxRule", false, true), std::string(248, 'n') + ".vxRule");
    EXPECT_EQ(MakeValidFileName(stem, false, true), std::string(255, 'n'));
    EXPECT_EQ(MakeValidFileName(std::string(255, 'n'), false, false).size(), 255U);
    EXPECT_EQ(MakeValidFileName("a." + stem, false, false), "a." + std::string(253, 'n'));
}
