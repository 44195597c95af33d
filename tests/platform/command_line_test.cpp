#include <gtest/gtest.h>

#include "platform/process.h"

TEST(SplitCommandLine, FollowsTheWindowsRules) {
    using Words = std::vector<std::string>;
    const struct {
        const char* line;
        Words words;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"prog", {"prog"}},
        {"  prog  a\tb  ", {"prog", "a", "b"}},
        {R"("C:\Program Files\x.exe" -installdir "C:\A B\")",
         {R"(C:\Program Files\x.exe)", "-installdir", R"(C:\A B")"}},
        {R"(p "a b" c"d e"f)", {"p", "a b", "cd ef"}},
        {R"(p a\\b a\\\"b a\\"b c" d)", {"p", R"(a\\b)", R"(a\"b)", R"(a\b c)", "d"}},
        {R"(p "a""b" "")", {"p", R"(a"b)", ""}},
        {R"(p "unclosed rest)", {"p", "unclosed rest"}},
        {R"(C:\dir\"quoted part"\x.exe arg)", {R"(C:\dir\quoted part\x.exe)", "arg"}},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::SplitCommandLine(c.line), c.words) << c.line;
}
