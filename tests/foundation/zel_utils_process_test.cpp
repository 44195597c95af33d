#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <system_error>

#include "foundation/ansi.h"
#include "foundation/zel_utils.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteScript(const fs::path& file, const std::string& body) {
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(file, fs::perms::owner_all);
}

struct Captured {
    bool ran = false;
    std::string output;
    std::uint32_t exitCode = 99;
};

Captured Capture(std::string_view commandLine, const fs::path& workDir = {}, std::int32_t timeout = 0) {
    Captured result;
    result.ran = RunProcessCaptured(commandLine, workDir, result.output, result.exitCode, TShowWindow::Hidden, timeout);
    return result;
}

} // namespace

TEST(RunProcessCaptured, CollectsOutputAndErrorsAndTheExitCode) {
    // The program writes UTF-8; the caller reads Windows-1252.
    const auto run = Capture(R"(sh -c "printf 'caf\303\251 '; echo error >&2; exit 3")");
    EXPECT_TRUE(run.ran);
    EXPECT_EQ(run.output, "café error\n"_ansi);
    EXPECT_EQ(run.exitCode, 3U);

    const auto words = Capture(R"(printf "[%s]" "a b" c\"d "" "Straße")"_ansi);
    EXPECT_EQ(words.output, R"([a b][c"d][][Straße])"_ansi);

    test::TempDir dir;
    EXPECT_EQ(Capture("pwd", dir.path()).output, dir.path().string() + "\n");
}

TEST(RunProcessCaptured, KeepsOutputLargerThanThePipe) {
    const auto run = Capture("head -c 300000 /dev/zero");
    EXPECT_TRUE(run.ran);
    EXPECT_EQ(run.exitCode, 0U);
    EXPECT_EQ(run.output, std::string(300000, '\0'));
}

TEST(RunProcessCaptured, AProgramThatCannotStartGivesNothing) {
    test::TempDir dir;
    for (const std::string& line : {(dir / "missing").string(), std::string(), std::string("pwd")}) {
        const auto run = Capture(line, line == "pwd" ? dir / "missing" : fs::path());
        EXPECT_FALSE(run.ran) << line;
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.exitCode, 0U);
    }
}

TEST(RunProcessCaptured, EndsTheChildAfterTheTimeLimit) {
    const auto start = std::chrono::steady_clock::now();
    // exec keeps the shell's process id, so the printed id is the child's.
    const auto run = Capture(R"(sh -c "echo $$; exec sleep 60")", {}, 1);
    EXPECT_FALSE(run.ran);
    EXPECT_EQ(run.exitCode, 0U);
    ASSERT_FALSE(run.output.empty());
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)); // more than one whole second
    const auto pid = run.output.substr(0, run.output.size() - 1);
    EXPECT_FALSE(fs::exists("/proc/" + pid)); // ended and collected
}

TEST(RunProcess, StartsInTheProgramsFolder) {
    test::TempDir dir;
    fs::create_directory(dir / "my programs");
    WriteScript(dir / "my programs" / "run.sh", "pwd > here.txt; echo \"$1\" > arg.txt");
    EXPECT_TRUE(RunProcess("\"" + (dir / "my programs" / "run.sh").string() + "\" \"one arg\"", true));
    EXPECT_EQ(Read(dir / "my programs" / "here.txt"), (dir / "my programs").string() + "\n");
    EXPECT_EQ(Read(dir / "my programs" / "arg.txt"), "one arg\n");

    WriteScript(dir / "later.sh", "echo done > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"");
    EXPECT_TRUE(RunProcess((dir / "later.sh").string() + " " + (dir / "flag").string(), false, TShowWindow::Hidden));
    EXPECT_TRUE(test::WaitUntil([&] { return fs::exists(dir / "flag"); }));

    EXPECT_FALSE(RunProcess((dir / "missing.sh").string(), true));
    EXPECT_FALSE(RunProcess("", false));
}

TEST(StartViaShell, HandsThePathToTheOpenerAsOneArgument) {
    test::TempDir dir;
    WriteScript(dir / "xdg-open",
                "printf '%s\\n' \"$#\" \"$1\" > \"" + (dir / "args").string() + "\"; exit ${FAIL:-0}");
    test::ScopedEnv path("PATH", dir.path().string() + ":" + std::getenv("PATH"));

    const std::string hostile = "https://host/a b\"; touch " + (dir / "pwned").string() + " $(touch " +
                                (dir / "pwned2").string() + ") `id` \\\" 'x' & ü"_ansi;
    EXPECT_TRUE(StartViaShell(hostile));
    EXPECT_EQ(Read(dir / "args"), "1\n" + AnsiToUtf8(hostile) + "\n");
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(fs::exists(dir / "pwned2"));

    test::ScopedEnv fail("FAIL", "4");
    EXPECT_FALSE(StartViaShell("file:///nowhere"));
}

TEST(StartViaShell, FalseWithoutAnOpener) {
    test::TempDir dir;
    test::ScopedEnv path("PATH", dir.path().string());
    EXPECT_FALSE(StartViaShell("https://example.org/"));
}

TEST(IsFirstInstance, HoldsALockThatOthersSeeAndChildrenDoNotInherit) {
    test::TempDir runtime;
    fs::permissions(runtime.path(), fs::perms::owner_all);
    test::ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.path().string());
    const std::string name = "ED1A12E8-A986-4384-9156-14EC694D8C6A";

    EXPECT_TRUE(IsFirstInstance(name));
    EXPECT_FALSE(IsFirstInstance(name));
    const auto lock = runtime / (name + ".lock");
    ASSERT_TRUE(fs::exists(lock));

    // Another process cannot take it; a child of ours has no handle on it.
    EXPECT_EQ(Capture("flock --nonblock --conflict-exit-code 7 " + lock.string() + " true").exitCode, 7U);
    const auto descriptors = Capture("ls -l /proc/self/fd/");
    EXPECT_TRUE(descriptors.ran);
    EXPECT_EQ(descriptors.output.find(name), std::string::npos) << descriptors.output;

    EXPECT_TRUE(IsFirstInstance("another name"));
}

TEST(IsFirstInstance, ThrowsWhenTheLockCannotBeMade) {
    test::TempDir runtime;
    fs::permissions(runtime.path(), fs::perms::owner_all);
    test::ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.path().string());
    fs::create_directory(runtime / "blocked.lock");
    EXPECT_THROW(IsFirstInstance("blocked"), std::system_error);
}
