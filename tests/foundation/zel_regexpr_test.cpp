#include "foundation/zel_regexpr.h"

#include <gtest/gtest.h>

#include "foundation/zel_utils.h"

TEST(RegExpr, MatchesAnywhereInBytes) {
    struct Case {
        std::string_view subject, pattern;
        bool expected;
    };
    const Case cases[] = {
        {"Item id (4711) not found", "Item id \\([0-9]+\\) not found", true},
        {"Error: Item id (x) not found", "Item id \\([0-9]+\\) not found", false},
        {"ABC", "b", false}, // case-sensitive
        {"first\nsecond", "^second$", true},
        {"first\rsecond\r", "^second$", true},     // CR alone ends a line
        {"first\x85second", "^second$", true},     // so does NEL, as a byte
        {"first\x0Bsecond\x0C", "^second$", true}, // and VT, FF
        {"first\r\nsecond", "first$", true},
        {"first\r\nsecond", "first.second", false}, // CR LF is one line end, "." is one byte
        {"first\r\nsecond", "first..second", true}, // dot-all: "." takes line ends
        {"abc", "x*", false},                       // an empty match never counts
        {"baa", "a*", true},                        // but a longer one further on does
        {"", "^", false},
        {"", "", false},
        {"M\xFCller", "\xFC", true}, // one byte, no UTF-8 reading
        {std::string_view("a\0b", 3), "a\\x00b", true},
    };
    for (const auto& c : cases) EXPECT_EQ(RegExMatch(c.subject, c.pattern), c.expected) << c.pattern;
}

TEST(RegExpr, BadPatternNamesOffsetAndReason) {
    try {
        (void)RegExMatch("abc", "ab(c");
        FAIL() << "no error";
    } catch (const ERegExprError& error) {
        EXPECT_EQ(error.Offset(), 4U);
        EXPECT_NE(error.Reason().find("missing closing parenthesis"), std::string::npos) << error.Reason();
        EXPECT_NE(std::string(error.what()).find("offset 4"), std::string::npos) << error.what();
    }

    TZelRegExpr expression;
    EXPECT_FALSE(expression.Match("anything")); // no pattern yet
    expression.SetPattern("^b");
    EXPECT_THROW(expression.SetPattern("[a-"), ERegExprError);
    EXPECT_TRUE(expression.Match("a\nb")); // the pattern before the failed one still holds
    expression.SetPattern("^c");
    EXPECT_FALSE(expression.Match("a\nb"));
}
