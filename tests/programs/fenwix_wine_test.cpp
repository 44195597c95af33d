// The Windows program (scripts/build-windows) under Wine, against the same stand-in database and groupware server as
// the Linux program, each over TLS: contacts synchronised, no connection to a server whose certificate is not
// trusted, one instance per user, and an orderly end when the session ends. Run by scripts/test-windows, which
// names the program folder, the Wine prefix and its user's application-data folder. The cases share the prefix and
// its single-instance lock, so they run one after the other.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/settings/settings_file.h"
#include "foundation/ansi.h"
#include "foundation/zel_systempassword.h"
#include "tests/programs/program_process.h"
#include "tests/programs/program_state.h"
#include "tests/support/peer_process.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Wine starts slowly, and a pass under it is slower than at home.
constexpr auto kPassTime = std::chrono::minutes(4);

using test::CountOf;
using test::ReadWholeFile;

fs::path Required(const char* variable) {
    const char* value = std::getenv(variable); // NOLINT(concurrency-mt-unsafe): read before any thread
    if (value == nullptr || *value == '\0') throw std::runtime_error(std::string(variable) + " is not set");
    return value;
}

// The name by which a Windows program under Wine reaches a file of this machine: Wine's drive Z is the root.
std::string WindowsPath(const fs::path& file) {
    std::string text = "Z:" + fs::absolute(file).string();
    for (char& c : text) {
        if (c == '/') c = '\\';
    }
    return text;
}

class FenwixUnderWine : public ::testing::Test {
protected:
    void SetUp() override {
        // The program's data folder of the prefix's user; each case starts without one.
        place_.DataDir = Required("FENWIX_WINE_APPDATA") / "VOLANDRIX";
        fs::remove_all(place_.DataDir);
        fs::create_directories(place_.DataDir);
        fs::create_directories(dir_ / "certs");
        certificates_ = test::MakeTestCertificates(dir_ / "certs");
        SetSystemPassword(kSystemPassword);
    }

    void TearDown() override {
        // A case that failed half-way leaves nothing running for the next one, not even a program that a program
        // of it started.
        EndSessionOfAll();
        for (auto* fenwix : {&first_, &second_}) {
            if (*fenwix) {
                EXPECT_TRUE((*fenwix)->WaitForExit(120s));
            }
        }
        fs::remove_all(place_.DataDir);
    }

    void StartPeers() {
        database_ = std::make_unique<test::PeerProcess>(
            "tds_peer.py",
            std::vector<std::string>{"--data", (dir_ / "db").string(), "--login", "sa:" + kDatabasePassword, "--port",
                                     "0", "--cert", certificates_.CertFile.string(), "--key",
                                     certificates_.KeyFile.string(), "--customers", "0"});
        groupware_ = std::make_unique<test::PeerProcess>(
            "groupware_peer.py",
            std::vector<std::string>{"--rpcps", "0", "--cert", certificates_.CertFile.string(), "--key",
                                     certificates_.KeyFile.string(), "--user", "sync:" + kGroupwarePassword, "--state",
                                     StateFile().string()});
    }

    // Settings past the initial set-up with both logins, activated at start; the deployment trusts the test's
    // certificate authority unless told otherwise.
    void WriteSettings(bool trustCertificates) {
        fs::create_directories(DeploymentFile().parent_path());
        std::ofstream deployment(DeploymentFile());
        deployment << "[Deployment]\r\nSystemPassword=" << kSystemPassword << "\r\n";
        if (trustCertificates) {
            // In a folder whose name is not plain ASCII, as a user's profile often is: both TLS libraries must
            // still find it.
            const fs::path folder = dir_ / "Vertrauen Prüfung";
            fs::create_directories(folder);
            fs::copy_file(certificates_.CaFile, folder / "ca.pem", fs::copy_options::overwrite_existing);
            deployment << "CaFile=" << Utf8ToAnsi(WindowsPath(folder / "ca.pem")) << "\r\n";
        }
        deployment.close();

        TSettings settings = test::ReadyToSynchronise(LoadSettings(place_).Settings, database_->Port("tds"),
                                                      kDatabasePassword, kGroupwarePassword);
        settings.Connection.ProtocolKind = TProtocolKind::Rpcp;
        settings.Connection.Port = groupware_->Port("rpcps");
        SaveSettings(settings, place_);
    }

    // In a folder with an umlaut, which the variable names in UTF-8: the program must still read it, or it would
    // run without the deployment's system password and certificates.
    [[nodiscard]] fs::path DeploymentFile() const { return dir_ / "Ordner für" / "Deployment.ini"; }

    // Runs a program of the program folder (or of another folder) under Wine.
    [[nodiscard]] std::unique_ptr<test::ProgramProcess> StartWindowsProgram(const fs::path& program,
                                                                            const std::string& output) const {
        return std::make_unique<test::ProgramProcess>(
            Required("FENWIX_WINE"), std::vector<std::string>{program.string()},
            std::map<std::string, std::string>{{"FENWIX_DEPLOYMENT", WindowsPath(DeploymentFile())}}, dir_ / output);
    }

    [[nodiscard]] std::unique_ptr<test::ProgramProcess> StartFenwix(const std::string& output) const {
        return StartWindowsProgram(Required("FENWIX_WINDOWS_BIN") / "Fenwix.exe", output);
    }

    // Ends the session for whatever runs, also programs that this test did not start itself.
    void EndSessionOfAll() const {
        test::ProgramProcess wineboot(Required("FENWIX_WINE"), {"wineboot", "--end-session"}, {},
                                      dir_ / "wineboot.out");
        ASSERT_TRUE(wineboot.WaitForExit(120s));
    }

    // Ends the session as a log-off does: the program is asked, then told that the session ends, and ends in
    // order with exit code 0.
    void EndSession(test::ProgramProcess& fenwix) const {
        EndSessionOfAll();
        ASSERT_TRUE(fenwix.WaitForExit(120s));
        EXPECT_EQ(fenwix.ExitCode(), 0);
    }

    [[nodiscard]] std::string Log() const { return test::ProgramLog(place_.DataDir); }

    bool WaitForLog(const std::string& line) {
        return test::WaitUntil([&] { return Log().find(line) != std::string::npos; }, kPassTime);
    }

    [[nodiscard]] fs::path StateFile() const { return dir_ / "groupware.json"; }

    // The kind and ERP key of each contact that the groupware stand-in holds.
    [[nodiscard]] std::vector<std::string> ContactKeysNow() const {
        std::vector<std::string> keys;
        for (const auto& contact : test::StoredContactsNow(StateFile()))
            keys.push_back((contact.Customer ? "K" : "L") + contact.Key);
        return keys;
    }

    // Two suppliers and six customers in the sample data.
    static constexpr std::size_t kSampleContacts = 8;
    inline static const std::string kSystemPassword = "WineSystemKey-1";
    inline static const std::string kDatabasePassword = "Erp-Secret-7";
    inline static const std::string kGroupwarePassword = "Gw-Secret-9";

    test::TempDir dir_;
    test::TestCertificates certificates_;
    TSettingsPlace place_;
    std::unique_ptr<test::PeerProcess> database_;
    std::unique_ptr<test::PeerProcess> groupware_;
    std::unique_ptr<test::ProgramProcess> first_;
    std::unique_ptr<test::ProgramProcess> second_;
};

TEST_F(FenwixUnderWine, SynchronisesTheContactsOverTlsAndEndsWithTheSession) {
    StartPeers();
    WriteSettings(true);
    first_ = StartFenwix("fenwix.out");
    ASSERT_TRUE(WaitForLog("Next synchronization in")) << Log() << ReadWholeFile(dir_ / "fenwix.out");
    EndSession(*first_);

    std::vector<std::string> keys = ContactKeysNow();
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys.size(), kSampleContacts) << Log();
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << "a contact came twice";
    const std::string log = Log();
    EXPECT_NE(log.find("The session ends"), std::string::npos) << log;
    EXPECT_NE(log.find("KRV-Fenwix stopped"), std::string::npos) << log;
    EXPECT_EQ(log.find(kGroupwarePassword), std::string::npos);
    EXPECT_EQ(log.find(kDatabasePassword), std::string::npos);
}

// An administrator opened both files in Notepad and saved them as "Unicode" (UTF-16 LE with its mark): the program
// reads them as before, and what it writes back is its own form again.
TEST_F(FenwixUnderWine, ReadsTheSettingsAndTheDeploymentThatNotepadSavedAsUnicode) {
    StartPeers();
    WriteSettings(true);
    const fs::path settings = SettingsFileName(place_.DataDir);
    for (const fs::path& file : {DeploymentFile(), settings}) {
        // Both are Windows-1252 with CR LF already.
        std::string unicode = "\xFF\xFE";
        for (const char c : ReadWholeFile(file)) {
            const char32_t code = AnsiCharToUnicode(c);
            unicode += static_cast<char>(code & 0xFF);
            unicode += static_cast<char>(code >> 8);
        }
        std::ofstream(file, std::ios::binary | std::ios::trunc) << unicode;
    }
    first_ = StartFenwix("fenwix.out");
    ASSERT_TRUE(WaitForLog("Next synchronization in")) << Log() << ReadWholeFile(dir_ / "fenwix.out");
    EndSession(*first_);
    EXPECT_EQ(ContactKeysNow().size(), kSampleContacts) << Log();
    EXPECT_FALSE(fs::exists(place_.DataDir / "SystemPassword.key")) << "the deployment's key was read";
    const std::string written = ReadWholeFile(settings);
    EXPECT_TRUE(written.starts_with("[Global]\r\n") && written.find('\0') == std::string::npos)
        << "the row versions were saved in Windows-1252";
}

TEST_F(FenwixUnderWine, RefusesAGroupwareServerWhoseCertificateIsNotTrusted) {
    StartPeers();
    WriteSettings(false);
    first_ = StartFenwix("fenwix.out");
    ASSERT_TRUE(WaitForLog("Synchronization failed")) << Log() << ReadWholeFile(dir_ / "fenwix.out");
    EndSession(*first_);
    EXPECT_TRUE(ContactKeysNow().empty()) << Log();
}

TEST_F(FenwixUnderWine, ASecondStartEndsSilentlyWhileTheFirstRuns) {
    StartPeers();
    WriteSettings(true);
    first_ = StartFenwix("first.out");
    ASSERT_TRUE(WaitForLog("Next synchronization in")) << Log() << ReadWholeFile(dir_ / "first.out");

    second_ = StartFenwix("second.out");
    ASSERT_TRUE(second_->WaitForExit(120s));
    EXPECT_EQ(second_->ExitCode(), 0);
    EXPECT_EQ(ReadWholeFile(dir_ / "second.out"), "");
    EXPECT_EQ(CountOf(Log(), "KRV-Fenwix started"), 1U);
    EXPECT_TRUE(first_->Running());
    EndSession(*first_);
}

// After an update: the restarter ends the running program, removes what the update left behind and starts the
// program again, from a folder whose name has a blank and an umlaut.
TEST_F(FenwixUnderWine, TheRestarterEndsTheProgramRemovesTheLeftoverAndStartsItAgain) {
    const fs::path folder = dir_ / fs::path(u8"Programme für Fenwix");
    fs::create_directories(folder);
    const fs::path bin = Required("FENWIX_WINDOWS_BIN");
    for (const char* name : {"Fenwix.exe", "FenwixRestart.exe"}) fs::copy_file(bin / name, folder / name);
    for (const char* name : {"Languages", "Skins", "Resources"}) {
        fs::copy(bin / name, folder / name, fs::copy_options::recursive);
    }
    std::ofstream(folder / "Fenwix.old") << "the program before the update";
    StartPeers();
    WriteSettings(true);
    first_ = StartWindowsProgram(folder / "Fenwix.exe", "first.out");
    ASSERT_TRUE(WaitForLog("Next synchronization in")) << Log() << ReadWholeFile(dir_ / "first.out");

    auto restarter = StartWindowsProgram(folder / "FenwixRestart.exe", "restart.out");
    ASSERT_TRUE(restarter->WaitForExit(120s));
    EXPECT_EQ(restarter->ExitCode(), 0);
    ASSERT_TRUE(first_->WaitForExit(120s));
    EXPECT_TRUE(test::WaitUntil([&] { return !fs::exists(folder / "Fenwix.old"); }, 120s));
    // The new program is the restarter's child, not this test's: it is known by its log.
    EXPECT_TRUE(test::WaitUntil([&] { return CountOf(Log(), "KRV-Fenwix started") == 2; }, kPassTime)) << Log();

    EndSessionOfAll();
    EXPECT_TRUE(test::WaitUntil([&] { return CountOf(Log(), "KRV-Fenwix stopped") == 1; }, 120s)) << Log();
}

} // namespace
