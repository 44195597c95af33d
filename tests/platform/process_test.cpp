#include <gtest/gtest.h>

#include "platform/folders.h"
#include "platform/process.h"
#include "tests/support/test_support.h"

namespace {

// Built beside the tests.
const std::string kEcho = (platform::ProgramFile().parent_path() / FENWIX_ECHO_ARGUMENTS).string();

std::string RunToEnd(platform::ChildProcess& child) {
    std::string output;
    EXPECT_TRUE(test::WaitUntil([&] {
        child.ReadAvailable(output);
        return child.WaitFor(std::chrono::milliseconds(10));
    }));
    child.ReadAvailable(output);
    // A Windows program's standard output ends lines with CR LF.
    std::erase(output, '\r');
    return output;
}

} // namespace

TEST(ChildProcess, PassesEveryArgumentUnchangedAndCapturesTheOutput) {
    // Words that the program's start-up code would split or unescape if they were quoted wrongly.
    const std::vector<std::string> words = {"plain",     "two words",    "",         R"(a\b)", R"(end\)",
                                            R"(q"uote)", R"(\\"both\\)", "tab\there"};
    std::vector<std::string> arguments = {kEcho};
    arguments.insert(arguments.end(), words.begin(), words.end());
    platform::ChildProcess child({.Arguments = arguments, .CaptureOutput = true});
    const auto output = RunToEnd(child);
    std::string expected;
    for (const auto& word : words) expected += "[" + word + "]\n";
    EXPECT_NE(output.find(expected), std::string::npos) << output;
    EXPECT_EQ(child.ExitCode(), words.size());
}

TEST(ChildProcess, StartsInTheWorkingFolderFromACommandLine) {
    test::TempDir dir;
    const auto work = dir / "work dir";
    std::filesystem::create_directory(work);
    platform::ChildProcess child(
        {.CommandLine = "\"" + kEcho + "\" one \"two three\"", .WorkDir = work, .CaptureOutput = true});
    const auto output = RunToEnd(child);
    EXPECT_NE(output.find("cwd=work dir"), std::string::npos) << output;
    EXPECT_NE(output.find("[one]\n[two three]\n"), std::string::npos) << output;
    EXPECT_EQ(child.ExitCode(), 2U);
}

TEST(ChildProcess, KillEndsAChildThatWaits) {
    platform::ChildProcess child({.Arguments = {kEcho, "--wait"}, .CaptureOutput = true});
    std::string output;
    ASSERT_TRUE(test::WaitUntil([&] {
        child.ReadAvailable(output);
        return output.find("[--wait]") != std::string::npos;
    }));
    EXPECT_FALSE(child.WaitFor(std::chrono::milliseconds(50)));
    child.Kill();
    EXPECT_TRUE(child.WaitFor(std::chrono::milliseconds(0)));
}

TEST(ChildProcess, AMissingProgramThrows) {
    test::TempDir dir;
    EXPECT_THROW(platform::ChildProcess({.Arguments = {(dir / "missing").string()}}), std::system_error);
    EXPECT_THROW(platform::ChildProcess({.CommandLine = "  "}), std::system_error);
}
