// The restarter's steps on processes that the test starts itself, under a program name that only this test uses, so
// that nothing else on the machine is ever ended.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/zel_utils.h"
#include "platform/process.h"
#include "platform/processes.h"
#include "restart/zel_restart.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// The file behind the program's single-instance lock.
constexpr auto kLockFile = "ED1A12E8-A986-4384-9156-14EC694D8C6A.lock";

class Restarter : public testing::Test {
protected:
    Restarter() {
        fs::create_directories(program_);
        fs::create_directories(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
        Install(name_);
    }

    // The stand-in program, copied into the program folder under that name.
    fs::path Install(const std::string& name) const {
        fs::path file = program_ / name;
        fs::copy_file(FENWIX_STANDIN, file, fs::copy_options::overwrite_existing);
        return file;
    }
    std::unique_ptr<platform::ChildProcess> Start(const fs::path& file, const std::string& mode) const {
        return std::make_unique<platform::ChildProcess>(platform::ProcessStart{.Arguments = {file.string(), mode}});
    }
    [[nodiscard]] std::vector<platform::ProcessEntry> Running(const std::string& name) const {
        std::vector<platform::ProcessEntry> found;
        for (auto& process : platform::ListProcesses())
            if (process.ProgramName == name) found.push_back(process);
        return found;
    }
    ~Restarter() override {
        // Whatever the restarter started under the test's own name.
        KillProcessesByName(name_, false, milliseconds(200));
    }
    Restarter(const Restarter&) = delete;
    Restarter& operator=(const Restarter&) = delete;

    test::TempDir dir_;
    const fs::path program_ = dir_ / "program";
    const fs::path runtime_ = dir_ / "runtime";
    // The lock of the started programs lies in the test's own folder.
    test::ScopedEnv runtimeEnv_{"XDG_RUNTIME_DIR", runtime_.string()};
    const std::string name_ = "FenwixTest" + GenerateShortId();
};

TEST_F(Restarter, EndsEveryProcessOfTheNameAlsoWhenItsFileWasReplaced) {
    auto first = Start(program_ / name_, "--wait");
    auto replaced = Start(program_ / name_, "--wait");
    // An update puts a new file in the old one's place while the old program runs.
    ASSERT_TRUE(test::WaitUntil([&] { return Running(name_).size() == 2; }));
    fs::copy_file(FENWIX_STANDIN, program_ / "new", fs::copy_options::overwrite_existing);
    fs::rename(program_ / "new", program_ / name_);
    const std::string otherName = name_ + "x";
    auto other = Start(Install(otherName), "--wait");
    auto stubborn = Start(Install(name_ + "s"), "--stubborn");
    ASSERT_TRUE(test::WaitUntil([&] { return Running(otherName).size() == 1 && Running(name_ + "s").size() == 1; }));

    EXPECT_TRUE(IsProcessRunning(name_));
    EXPECT_TRUE(KillProcessesByName(name_, false, milliseconds(5000)));
    EXPECT_TRUE(first->WaitFor(milliseconds(0)));
    EXPECT_TRUE(replaced->WaitFor(milliseconds(0)));
    EXPECT_FALSE(IsProcessRunning(name_));
    // Another program is left alone.
    EXPECT_FALSE(other->WaitFor(milliseconds(100)));

    // One that does not end when asked is ended forcibly after its grace.
    EXPECT_TRUE(KillProcessesByName(name_ + "s", false, milliseconds(200)));
    EXPECT_TRUE(stubborn->WaitFor(milliseconds(0)));
    EXPECT_EQ(128U + 9U, stubborn->ExitCode());
}

TEST_F(Restarter, EndsAProcessWithItsChildrenWhenAsked) {
    // A shell that starts the stand-in as its child and waits for it.
    const fs::path shell = program_ / "parent.sh";
    std::ofstream(shell) << "#!/bin/sh\n'" << (program_ / name_).string() << "' --wait &\nwait\n";
    fs::permissions(shell, fs::perms::owner_all, fs::perm_options::replace);
    auto parent = std::make_unique<platform::ChildProcess>(platform::ProcessStart{.Arguments = {shell.string()}});
    ASSERT_TRUE(test::WaitUntil([&] { return Running(name_).size() == 1; }));
    const auto child = Running(name_).front();
    EXPECT_TRUE(KillProcessTree(child.ParentId, true, milliseconds(5000)));
    EXPECT_TRUE(parent->WaitFor(milliseconds(0)));
    EXPECT_TRUE(test::WaitUntil([&] { return Running(name_).empty(); }));
}

TEST_F(Restarter, StartsTheProgramAgainAndRemovesTheLeftovers) {
    auto old = Start(program_ / name_, "");
    ASSERT_TRUE(test::WaitUntil([&] { return Running(name_).size() == 1; }));
    const std::int64_t oldId = Running(name_).front().Id;
    std::ofstream(program_ / "Fenwix.old") << "old";
    std::ofstream(program_ / "libeay32.old") << "old";
    // The lock is held, so a second start would end at once. Probing only once it holds it keeps the probe from
    // taking it first.
    ASSERT_TRUE(test::WaitUntil([&] { return test::HoldsFileLock(oldId, kLockFile); }));
    EXPECT_EQ(3, std::system(("'" + std::string(FENWIX_STANDIN) + "' --probe").c_str()) >> 8);

    RestartProgram(program_, name_, milliseconds(5000));
    EXPECT_TRUE(old->WaitFor(milliseconds(0)));
    EXPECT_FALSE(fs::exists(program_ / "Fenwix.old"));
    EXPECT_FALSE(fs::exists(program_ / "libeay32.old"));
    std::int64_t newId = 0;
    ASSERT_TRUE(test::WaitUntil([&] {
        const auto running = Running(name_);
        newId = running.size() == 1 ? running.front().Id : 0;
        return newId != 0 && newId != oldId;
    }));
    // The new one took the lock.
    ASSERT_TRUE(test::WaitUntil([&] { return test::HoldsFileLock(newId, kLockFile); }));
    EXPECT_EQ(3, std::system(("'" + std::string(FENWIX_STANDIN) + "' --probe").c_str()) >> 8);

    // Nothing running: it is only started.
    KillProcessesByName(name_, false, milliseconds(5000));
    RestartProgram(program_, name_, milliseconds(5000));
    EXPECT_TRUE(test::WaitUntil([&] { return Running(name_).size() == 1; }));
}

} // namespace
