// The built program's start where something is wrong around it: what keeps it from starting is said on standard
// error and in the log, never left to an abort or to a start with the wrong keys, and nobody else can keep it from
// starting at all.

#include <unistd.h>
#include <csignal>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/settings/settings_file.h"
#include "foundation/zel_systempassword.h"
#include "tests/programs/program_process.h"
#include "tests/programs/program_state.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::CountOf;
using test::ReadWholeFile;

class FenwixStart : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"data", "config", "cache", "run", "tmp"}) fs::create_directories(dir_ / folder);
        fs::permissions(dir_ / "run", fs::perms::owner_all);
        // A shared temporary folder as the system's is: everyone may make names in it, nobody remove another's.
        fs::permissions(dir_ / "tmp", fs::perms::all | fs::perms::sticky_bit);
        std::ofstream(dir_ / "lsan.supp") << "leak:libdbus-1.so\n";
        WriteDeployment("[Deployment]\nSystemPassword=" + kSystemPassword + "\n");
    }

    void WriteDeployment(const std::string& text) const { std::ofstream(dir_ / "Deployment.ini") << text; }

    // Another user's folders under every name that the program could take in the shared temporary folder; without
    // root, files of those names serve as well.
    void TakeTheTemporaryNames() const {
        const std::string name = "fenwix-" + std::to_string(::geteuid());
        for (int attempt = 0; attempt < 16; ++attempt) {
            const fs::path taken = dir_ / "tmp" / (attempt == 0 ? name : name + "-" + std::to_string(attempt));
            if (::geteuid() == 0) {
                fs::create_directory(taken);
                ASSERT_EQ(::chown(taken.c_str(), 65534, 65534), 0);
            } else {
                std::ofstream(taken) << "x";
            }
        }
    }

    std::unique_ptr<test::ProgramProcess> Start(const std::map<std::string, std::string>& changes = {}) {
        auto environment = test::PrivateProgramEnvironment(dir_.path());
        environment["TMPDIR"] = (dir_ / "tmp").string();
        environment["QT_QPA_PLATFORM"] = "offscreen";
        for (const auto& [name, value] : changes) environment[name] = value;
        ++starts_;
        return std::make_unique<test::ProgramProcess>(FENWIX_PROGRAM, std::vector<std::string>{}, environment,
                                                      OutputFile());
    }

    // What the last start wrote to standard output and standard error.
    [[nodiscard]] fs::path OutputFile() const { return dir_ / ("fenwix-" + std::to_string(starts_) + ".out"); }
    [[nodiscard]] std::string Output() const { return ReadWholeFile(OutputFile()); }
    [[nodiscard]] fs::path DataDir() const { return dir_ / "data" / "VOLANDRIX"; }
    [[nodiscard]] std::string Log() const { return test::ProgramLog(DataDir()); }

    bool WaitForOutput(const std::string& text) {
        return test::WaitUntil([&] { return Output().find(text) != std::string::npos; }, 60s);
    }

    inline static const std::string kSystemPassword = "StartTestKey-1";
    test::TempDir dir_;
    int starts_ = 0;
};

TEST_F(FenwixStart, NamesTakenInTheSharedTemporaryFolderNeitherStopItNorLetASecondOneRun) {
    TakeTheTemporaryNames();
    const std::map<std::string, std::string> noRuntimeFolder{{"XDG_RUNTIME_DIR", ""}};
    auto first = Start(noRuntimeFolder);
    ASSERT_TRUE(test::WaitUntil([&] { return Log().find("KRV-Fenwix started") != std::string::npos; }, 60s))
        << Output();
    EXPECT_TRUE(first->Running());

    auto second = Start(noRuntimeFolder);
    ASSERT_TRUE(second->WaitForExit(30s));
    EXPECT_EQ(second->ExitCode(), 0) << Output();
    EXPECT_EQ(CountOf(Log(), "KRV-Fenwix started"), 1U);

    // With no folder of its own left either, it says why it cannot start instead of aborting.
    std::ofstream(dir_ / "not-a-folder") << "x";
    auto third = Start({{"XDG_RUNTIME_DIR", ""}, {"XDG_CACHE_HOME", (dir_ / "not-a-folder").string()}});
    ASSERT_TRUE(third->WaitForExit(30s));
    EXPECT_EQ(third->ExitCode(), 1) << Output();
    EXPECT_NE(Output().find("KRV-Fenwix cannot start: "), std::string::npos) << Output();
    EXPECT_NE(Output().find((dir_ / "not-a-folder").string()), std::string::npos) << Output();
    EXPECT_NE(Log().find("KRV-Fenwix cannot start: "), std::string::npos) << Log();
    EXPECT_TRUE(first->Running());
}

// Each is said on standard error, where a terminal or a service manager shows it, and in the log, before the
// message box; none lets the program start with another deployment than the one it was given.
TEST_F(FenwixStart, ADeploymentThatCannotBeUsedIsSaidOnStandardErrorAndInTheLog) {
    struct Case {
        const char* Name;
        std::string Deployment; // written to the named file; empty for none
        std::string KeyFile;    // SystemPassword.key in the data folder; empty for none
        std::string Said;
    };
    const Case cases[] = {
        {"missing", {}, {}, (dir_ / "Deployment.ini").string() + " that FENWIX_DEPLOYMENT names does not exist"},
        {"bad update key", "[Deployment]\nUpdatePublicKey=not a key\n", {}, "is not the Base64 text of a 32-byte key"},
        {"damaged key file", "[Deployment]\nMakerHost=x\n", "damaged", "does not hold a system password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove(dir_ / "Deployment.ini");
        fs::remove_all(DataDir());
        if (!c.Deployment.empty()) WriteDeployment(c.Deployment);
        if (!c.KeyFile.empty()) {
            fs::create_directories(DataDir());
            std::ofstream(DataDir() / "SystemPassword.key") << c.KeyFile;
        }
        auto fenwix = Start();
        EXPECT_TRUE(WaitForOutput("KRV-Fenwix cannot start: ")) << Output();
        EXPECT_NE(Output().find(c.Said), std::string::npos) << Output();
        EXPECT_TRUE(test::WaitUntil([&] { return Log().find(c.Said) != std::string::npos; })) << Log();
        EXPECT_EQ(Log().find("KRV-Fenwix started"), std::string::npos);
        if (c.KeyFile.empty()) {
            EXPECT_FALSE(fs::exists(DataDir() / "SystemPassword.key")) << "no key of its own";
        }
    }
}

// A key made anew cannot decipher what the settings hold: that is said, and nothing deciphered goes anywhere.
TEST_F(FenwixStart, AKeyMadeAtThisStartSaysThatTheStoredPasswordsCannotBeDeciphered) {
    SetSystemPassword(kSystemPassword);
    TSettingsPlace place{DataDir(), FENWIX_PROGRAM, {}};
    fs::create_directories(DataDir());
    TSettings settings;
    settings.InitialSetup = false;
    settings.Database.Password = "Erp-Secret-7";
    settings.Connection.Host = "groupware.invalid";
    settings.Connection.Username = "sync";
    settings.Connection.Password = "Gw-Secret-9";
    SaveSettings(settings, place);
    // The administrator empties SystemPassword.
    WriteDeployment("[Deployment]\nSystemPassword=\n");

    auto fenwix = Start();
    ASSERT_TRUE(
        test::WaitUntil([&] { return Log().find("Connection/Password was enciphered") != std::string::npos; }, 60s))
        << Log() << Output();
    EXPECT_NE(Log().find("Database/Password was enciphered"), std::string::npos) << Log();
    EXPECT_TRUE(fs::exists(DataDir() / "SystemPassword.key"));
    const std::string stored = ReadWholeFile(DataDir() / "Fenwix.ini");
    EXPECT_NE(stored.find("Password=\r\n"), std::string::npos) << stored;
    EXPECT_EQ(stored.find(EncodeWithSystemPassword("Gw-Secret-9")), std::string::npos) << stored;
    EXPECT_EQ(Log().find("Synchronization activated"), std::string::npos) << Log();
    SetSystemPassword({});
}

// A run that is ended forcibly, as the restarter ends the program after an update, leaves its temporary folder with
// the downloaded setup program in it; the next start removes it, and the folder of an older version's run whose
// process is gone, but never the folder of a run that still runs (the same user's in another session).
TEST_F(FenwixStart, AStartRemovesTheTemporaryFoldersOfEndedRunsButNotThoseOfRunningOnes) {
    const fs::path root = dir_ / "tmp" / ("fenwix-" + std::to_string(::geteuid())) / "VOLANDRIX";
    const auto folderOf = [&](int pid) { return root / std::to_string(pid); };
    // Up, with its folder, and ready to end in order.
    const auto waitForStart = [&](int pid, std::size_t starts) {
        return test::WaitUntil(
            [&] { return fs::exists(folderOf(pid)) && CountOf(Log(), "KRV-Fenwix started") == starts; }, 60s);
    };

    auto ended = Start();
    ASSERT_TRUE(waitForStart(ended->Pid(), 1)) << Output();
    std::ofstream(folderOf(ended->Pid()) / "FenwixSetup.exe") << "setup";
    ended->Signal(SIGKILL);
    ASSERT_TRUE(ended->WaitForExit(30s));

    fs::create_directories(dir_ / "run2");
    fs::permissions(dir_ / "run2", fs::perms::owner_all, fs::perm_options::replace);
    auto otherSession = Start({{"XDG_RUNTIME_DIR", (dir_ / "run2").string()}});
    ASSERT_TRUE(waitForStart(otherSession->Pid(), 2)) << Output();

    // Folders without a lock: of a process id that no process can have, of a running process, of no run at all.
    int pidMax = 0;
    std::ifstream("/proc/sys/kernel/pid_max") >> pidMax;
    ASSERT_GT(pidMax, 0);
    for (const fs::path& folder : {folderOf(pidMax), folderOf(::getpid()), root / "Notes"}) {
        fs::create_directories(folder);
        std::ofstream(folder / "FenwixSetup.exe") << "setup";
    }

    auto next = Start();
    ASSERT_TRUE(waitForStart(next->Pid(), 3)) << Output();
    EXPECT_FALSE(fs::exists(folderOf(ended->Pid())));
    EXPECT_FALSE(fs::exists(folderOf(pidMax)));
    EXPECT_TRUE(fs::exists(folderOf(otherSession->Pid())));
    EXPECT_TRUE(fs::exists(folderOf(::getpid()) / "FenwixSetup.exe"));
    EXPECT_TRUE(fs::exists(root / "Notes" / "FenwixSetup.exe"));

    // An orderly end takes its own folder away.
    for (auto* fenwix : {next.get(), otherSession.get()}) {
        fenwix->Signal(SIGTERM);
        ASSERT_TRUE(fenwix->WaitForExit(60s));
        EXPECT_EQ(fenwix->ExitCode(), 0);
        EXPECT_FALSE(fs::exists(folderOf(fenwix->Pid())));
    }
}

} // namespace
