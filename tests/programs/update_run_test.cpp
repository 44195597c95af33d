// A whole update with the built programs: an old Fenwix holding the single-instance lock is offered a release by the
// maker's host that fits the groupware server, downloads a signed setup program, runs it (it puts the real Fenwix
// into the program folder as a real setup would), and starts FenwixRestart; the restarter ends the old Fenwix, removes
// the leftovers and starts the new one, which then holds the lock.
//
// The restarter ends every process of the program's name, so this test runs as the first process of a process
// namespace of its own, where no other Fenwix can be; anywhere else it does nothing.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/zel_utils.h"
#include "platform/process.h"
#include "platform/processes.h"
#include "restart/zel_restart.h"
#include "tests/app/update/update_fixture.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;
using updatetest::ReadText;
using updatetest::WriteText;

std::vector<platform::ProcessEntry> RunningFenwix() {
    std::vector<platform::ProcessEntry> found;
    for (auto& process : platform::ListProcesses())
        if (process.ProgramName == "Fenwix") found.push_back(process);
    return found;
}

class UpdateRun : public testing::Test, public updatetest::MakerHost {
protected:
    // What runs, and what the programs logged: all there is to see when the new program is missing.
    std::string Diagnosis() {
        std::string text = "processes:";
        for (const auto& process : platform::ListProcesses())
            text +=
                " " + std::to_string(process.Id) + "<" + std::to_string(process.ParentId) + ":" + process.ProgramName;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            if (std::getline(stat, line)) text += "\n" + line.substr(0, 60);
        }
        int status = 0;
        for (pid_t child; (child = ::waitpid(-1, &status, WNOHANG)) > 0;)
            text += "\nreaped " + std::to_string(child) + " status " + std::to_string(status);
        text += fs::exists(ProgramDir / "Fenwix.old") ? "\nFenwix.old is there" : "\nFenwix.old is gone";
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(dir_ / "data", error))
            if (entry.path().extension() == ".log")
                text += "\n" + entry.path().string() + ":\n" + ReadText(entry.path());
        return text;
    }

    void SetUp() override {
        if (::getpid() != 1) GTEST_SKIP() << "needs a process namespace of its own (unshare --pid --fork)";
        for (const char* folder : {"runtime", "data", "config"}) {
            fs::create_directories(dir_ / folder);
            fs::permissions(dir_ / folder, fs::perms::owner_all, fs::perm_options::replace);
        }
        // Named, so it must be there; the new program makes its own system password.
        WriteText(dir_ / "Deployment.ini", "[Deployment]\n");
    }
    void TearDown() override {
        if (::getpid() == 1) KillProcessesByName("Fenwix", false, seconds(10));
    }

    // Everything that the programs look for lies in the test's folder.
    test::ScopedEnv runtime_{"XDG_RUNTIME_DIR", (dir_ / "runtime").string()};
    test::ScopedEnv data_{"XDG_DATA_HOME", (dir_ / "data").string()};
    test::ScopedEnv config_{"XDG_CONFIG_HOME", (dir_ / "config").string()};
    test::ScopedEnv deployment_{"FENWIX_DEPLOYMENT", (dir_ / "Deployment.ini").string()};
    test::ScopedEnv display_{"QT_QPA_PLATFORM", std::string("offscreen")};
};

TEST_F(UpdateRun, InstallsTheOfferedReleaseAndRestartsIntoIt) {
    const fs::path oldProgram = ProgramDir / "Fenwix";
    fs::copy_file(FENWIX_STANDIN, oldProgram);
    fs::copy_file(FENWIX_RESTART, ProgramDir / "FenwixRestart");
    // What an earlier update could not remove.
    WriteText(ProgramDir / "Fenwix.old", "old");

    // The stand-in's version is the project's; the next build number is offered, and a release that the server
    // does not support yet is not.
    TFileVersion version;
    ASSERT_TRUE(GetFileVersionParts(oldProgram, version));
    const std::string next = std::to_string(version.Major) + "." + std::to_string(version.Minor) + "." +
                             std::to_string(version.Release) + "." + std::to_string(version.Build + 1);
    WriteText(Files / "versions.json", R"({"releases": [{"version": ")" + next +
                                           R"(", "minServerVersion": "8.0.100"},
                                           {"version": "99.0.0.0", "minServerVersion": "8.1"}]})");
    // Replaces the program file as an installer does: the running program keeps its old, now nameless, file.
    const fs::path setup = Files / ("FenwixSetup_" + FastStringReplace(next, ".", "_", rfReplaceAll) + ".exe");
    WriteText(setup,
              "#!/bin/sh\n"
              "[ \"$1\" = -nostartstop ] && [ \"$2\" = -installdir ] || exit 5\n"
              "cp '" FENWIX_MAIN "' \"$3/Fenwix.new\" && mv -f \"$3/Fenwix.new\" \"$3/Fenwix\"\n");
    const std::string key = MakeKey();
    Sign(setup);
    Start();
    test::PeerProcess groupware("groupware_peer.py", {"--rpcp", "0"});

    platform::ChildProcess old({.Arguments = {oldProgram.string(), "--update", Host(), CaFile().string(), key,
                                              std::to_string(groupware.Port("rpcp")), TempDir.string()},
                                .CaptureOutput = true});
    std::string output;
    const bool ended = test::WaitUntil(
        [&] {
            old.ReadAvailable(output);
            return old.WaitFor(milliseconds(0));
        },
        seconds(120));
    old.ReadAvailable(output);
    ASSERT_TRUE(ended) << output;
    // It installed, and was ended by the restarter rather than ending by itself.
    EXPECT_EQ("LOCKED\nINSTALLED\n", output);
    EXPECT_EQ(128U + 15U, old.ExitCode());

    // The new Fenwix runs from the program folder's new file and holds the lock.
    ASSERT_TRUE(test::WaitUntil([&] { return RunningFenwix().size() == 1; }, seconds(60))) << Diagnosis();
    const auto running = RunningFenwix().front();
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(running.Id) + "/exe"), oldProgram);
    EXPECT_EQ(ReadText(FENWIX_MAIN), ReadText(oldProgram));
    EXPECT_FALSE(fs::exists(ProgramDir / "Fenwix.old"));
    // Probing only once it holds the lock keeps the probe from taking the lock first.
    ASSERT_TRUE(test::WaitUntil(
        [&] { return test::HoldsFileLock(running.Id, "ED1A12E8-A986-4384-9156-14EC694D8C6A.lock"); }, seconds(60)));
    platform::ChildProcess probe({.Arguments = {FENWIX_STANDIN, "--probe"}});
    probe.Wait();
    EXPECT_EQ(3U, probe.ExitCode());
    EXPECT_EQ(1U, RunningFenwix().size());
    EXPECT_NE(std::string::npos, Requests().find(".sig\n"));
}

} // namespace
