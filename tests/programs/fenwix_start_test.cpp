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

// An administrator's file as Notepad saves it: CR LF, and "UTF-8 with BOM" or "Unicode" (UTF-16 LE with BOM). The
// text is ASCII, so that nothing else than the form differs from what the program writes.
enum class Notepad { Utf8, Utf16 };

std::string AsNotepadSaves(std::string_view text, Notepad form) {
    std::string lines;
    for (const char c : text) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
    if (form == Notepad::Utf8) return "\xEF\xBB\xBF" + lines;
    std::string utf16 = "\xFF\xFE";
    for (const char c : lines) utf16 += std::string{c, '\0'};
    return utf16;
}

void WriteFile(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

class FenwixStartWithSettings : public FenwixStart {
protected:
    // An installation past its set-up that activates the synchronisation at the start, with both passwords
    // enciphered under the deployment's key; nobody answers at either server's port.
    [[nodiscard]] std::string Settings(const std::string& connectionPassword = {}) const {
        SetSystemPassword(kSystemPassword);
        std::string text =
            "[Global]\nInitialSetup=0\nAutoActivate=1\nInterval=60\n"
            "[Database]\nHost=127.0.0.1\nPort=" +
            std::to_string(test::FreePort()) +
            "\nDatabase=wawi\nUsername=sa\nPassword=" + EncodeWithSystemPassword("Erp-Secret-7") +
            "\n[Connection]\nHost=127.0.0.1\nPort=" + std::to_string(test::FreePort()) +
            "\nUseEncryption=0\nUsername=sync\nPassword=" +
            (connectionPassword.empty() ? EncodeWithSystemPassword("Gw-Secret-9") : connectionPassword) + "\n";
        SetSystemPassword({});
        return text;
    }

    [[nodiscard]] fs::path SettingsFile() const { return DataDir() / "Fenwix.ini"; }
    void WriteSettings(const std::string& bytes) const {
        fs::create_directories(DataDir());
        WriteFile(SettingsFile(), bytes);
    }

    bool WaitForLog(const std::string& text) {
        return test::WaitUntil([&] { return Log().find(text) != std::string::npos; }, 60s);
    }
};

// Read, not taken for an unfinished set-up and deleted: the synchronisation starts with what the file holds.
TEST_F(FenwixStartWithSettings, ASettingsFileThatNotepadSavedIsReadAndLeftAsItIs) {
    for (const Notepad form : {Notepad::Utf8, Notepad::Utf16}) {
        SCOPED_TRACE(form == Notepad::Utf8 ? "UTF-8 with BOM" : "UTF-16 LE with BOM");
        fs::remove_all(DataDir());
        const std::string saved = AsNotepadSaves(Settings(), form);
        WriteSettings(saved);
        auto fenwix = Start();
        ASSERT_TRUE(WaitForLog("Synchronization activated")) << Log() << Output();
        EXPECT_EQ(Log().find("Settings: "), std::string::npos) << Log();
        EXPECT_EQ(ReadWholeFile(SettingsFile()), saved);
    }
}

// What cannot be the program's settings stops the start with the file's name, and the file stays byte for byte.
TEST_F(FenwixStartWithSettings, ASettingsFileThatCannotBeTheSettingsStopsTheStartAndStaysAsItIs) {
    struct Case {
        const char* Name;
        std::string Bytes;
    };
    std::string misspelt = Settings();
    misspelt.replace(misspelt.find("[Global]"), 8, "[Globl]");
    const Case cases[] = {
        {"garbled", "\x1F\x8B\x08\x01\x9C\xE3\xFA\xCE\r\n\x01\x02[G\xB6" + std::string(200, '\xE9')},
        {"misspelt section", AsNotepadSaves(misspelt, Notepad::Utf8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(DataDir());
        WriteSettings(c.Bytes);
        auto fenwix = Start();
        ASSERT_TRUE(WaitForOutput("KRV-Fenwix cannot start: ")) << Output();
        EXPECT_NE(Output().find(SettingsFile().string()), std::string::npos) << Output();
        EXPECT_TRUE(WaitForLog("holds no InitialSetup in a section [Global]")) << Log();
        EXPECT_EQ(Log().find("KRV-Fenwix started"), std::string::npos) << Log();
        EXPECT_TRUE(fenwix->Running()) << "the message is open";
        EXPECT_EQ(ReadWholeFile(SettingsFile()), c.Bytes);
    }
}

// The deployment's key read from the file as Notepad saved it deciphers the passwords; a file without its section
// stops the start before a key of its own is made or a stored value is touched.
TEST_F(FenwixStartWithSettings, ADeploymentFileIsReadAsNotepadSavesItOrStopsTheStartWithItsName) {
    const std::string deployment = "[Deployment]\nSystemPassword=" + kSystemPassword + "\n";
    for (const Notepad form : {Notepad::Utf8, Notepad::Utf16}) {
        SCOPED_TRACE(form == Notepad::Utf8 ? "UTF-8 with BOM" : "UTF-16 LE with BOM");
        fs::remove_all(DataDir());
        const std::string settings = Settings();
        WriteSettings(settings);
        WriteFile(dir_ / "Deployment.ini", AsNotepadSaves(deployment, form));
        auto fenwix = Start();
        ASSERT_TRUE(WaitForLog("Synchronization activated")) << Log() << Output();
        EXPECT_EQ(Log().find("Settings: "), std::string::npos) << Log();
        EXPECT_FALSE(fs::exists(DataDir() / "SystemPassword.key"));
        EXPECT_EQ(ReadWholeFile(SettingsFile()), settings);
    }

    struct Case {
        const char* Name;
        std::string Bytes;
    };
    const Case cases[] = {
        {"garbled", "\xFE\x01\x9C[\x02\xB6\r\n\xE9\xE9=\x07"},
        {"misspelt section", AsNotepadSaves("[Deploymnet]\nSystemPassword=" + kSystemPassword + "\n", Notepad::Utf8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(DataDir());
        const std::string settings = Settings();
        WriteSettings(settings);
        WriteFile(dir_ / "Deployment.ini", c.Bytes);
        auto fenwix = Start();
        ASSERT_TRUE(WaitForOutput("KRV-Fenwix cannot start: ")) << Output();
        const std::string said = (dir_ / "Deployment.ini").string() + " holds no section [Deployment]";
        EXPECT_NE(Output().find(said), std::string::npos) << Output();
        EXPECT_TRUE(WaitForLog(said)) << Log();
        EXPECT_FALSE(fs::exists(DataDir() / "SystemPassword.key")) << "no key of its own";
        EXPECT_EQ(ReadWholeFile(SettingsFile()), settings);
    }
}

// A key made anew cannot decipher what the settings hold: the start says which must be entered again, and leaves
// them in the file, where the right key brought back finds them.
TEST_F(FenwixStartWithSettings, PasswordsOfAKeyThatDoesNotFitStayForTheRightKeyToComeBack) {
    const std::string settings = Settings();
    WriteSettings(settings);
    // The administrator empties SystemPassword.
    WriteDeployment("[Deployment]\nSystemPassword=\n");
    auto fenwix = Start();
    ASSERT_TRUE(WaitForLog("Connection/Password was enciphered with another one")) << Log() << Output();
    EXPECT_NE(Log().find("Database/Password was enciphered with another one"), std::string::npos) << Log();
    EXPECT_EQ(CountOf(Log(), "must be entered again"), 2U) << Log();
    EXPECT_TRUE(fs::exists(DataDir() / "SystemPassword.key"));
    EXPECT_EQ(ReadWholeFile(SettingsFile()), settings);
    EXPECT_EQ(Log().find("Synchronization activated"), std::string::npos) << Log();
    fenwix.reset();

    // And puts the key back.
    WriteDeployment("[Deployment]\nSystemPassword=" + kSystemPassword + "\n");
    fenwix = Start();
    ASSERT_TRUE(WaitForLog("Synchronization activated")) << Log() << Output();
    EXPECT_EQ(CountOf(Log(), "must be entered again"), 2U) << Log();
}

// A password written into the file in clear text is no enciphered one: nothing is deciphered from it and sent; the
// start says that it must be entered again and leaves it in the file.
TEST_F(FenwixStartWithSettings, APasswordInClearTextIsNeitherSentNorRemoved) {
    const std::string settings = Settings("gw-secret");
    WriteSettings(settings);
    auto fenwix = Start();
    ASSERT_TRUE(WaitForLog("Connection/Password is not a password enciphered with the system password in use"))
        << Log() << Output();
    EXPECT_EQ(CountOf(Log(), "must be entered again"), 1U) << Log();
    EXPECT_EQ(Log().find("gw-secret"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("Synchronization activated"), std::string::npos) << Log();
    EXPECT_EQ(ReadWholeFile(SettingsFile()), settings);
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
