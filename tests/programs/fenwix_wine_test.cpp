// The Windows program (scripts/build-windows) under Wine, against the same stand-in database and groupware server as
// the Linux program, each over TLS: contacts synchronised, no connection to a server whose certificate is not
// trusted, one instance per user, an orderly end when the session ends, and a restart after an update that leaves
// nothing behind. Run by scripts/test-windows, which names Wine and the program folder of the cross build. The cases
// run in a Wine prefix of their own, made once per run, whose user has the folders that a German user's profile
// gives: the temporary and application-data folders and the program folder are named with an umlaut and with a
// letter outside the code page. The cases share the prefix and its single-instance lock, so they run one after the
// other.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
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

// An umlaut, which the system's code page has, and a letter that it lacks.
const fs::path kProfile = fs::path(u8"Profil für Jürgen Ωmega");

// The prefix of this run, with the user's folders moved where the registry says, as a profile of that name has
// them, and the program folder installed under such a name too.
class WinePrefix : public ::testing::Environment {
public:
    void SetUp() override {
        // Wine takes file names and arguments in the locale's character set.
        setenv("LC_ALL", "C.UTF-8", 1);          // NOLINT(concurrency-mt-unsafe): before any thread
        setenv("WINEPREFIX", Root().c_str(), 1); // NOLINT(concurrency-mt-unsafe)
        ASSERT_TRUE(RunWine({"wineboot", "--init"}));
        // The program refuses an older system than the prefix would stand for.
        ASSERT_TRUE(RunWine({"winecfg", "-v", "win10"}));
        for (const auto& folder : {Temp(), AppData(), LocalAppData()}) fs::create_directories(folder);

        // Read as UTF-16, so that no code page stands between the names and the registry.
        const auto value = [](const char* name, const fs::path& folder) {
            std::string text = WindowsName(folder);
            std::string escaped;
            for (const char c : text) {
                if (c == '\\') escaped += '\\';
                escaped += c;
            }
            return "\"" + std::string(name) + "\"=\"" + escaped + "\"\r\n";
        };
        std::string reg = "Windows Registry Editor Version 5.00\r\n\r\n";
        reg += "[HKEY_CURRENT_USER\\Environment]\r\n" + value("TEMP", Temp()) + value("TMP", Temp()) + "\r\n";
        for (const char* key : {"User Shell Folders", "Shell Folders"}) {
            reg += "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\" + std::string(key) +
                   "]\r\n" + value("AppData", AppData()) + value("Local AppData", LocalAppData()) + "\r\n";
        }
        // The programs' dialogs ask for Tahoma, which Wine does not ship; hidden windows need the display-less
        // driver.
        reg += "[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n\"Tahoma\"=\"DejaVu Sans\"\r\n\r\n";
        reg += "[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]\r\n\"Graphics\"=\"x11,null\"\r\n";
        std::ofstream file(Root() / "profile.reg", std::ios::binary);
        file << "\xFF\xFE";
        for (const char16_t c : Utf16(reg)) file.put(static_cast<char>(c & 0xFF)).put(static_cast<char>(c >> 8));
        file.close();
        ASSERT_TRUE(RunWine({"reg", "import", WindowsPath(Root() / "profile.reg")}));

        const fs::path bin = Required("FENWIX_WINDOWS_BIN");
        fs::create_directories(ProgramDir());
        for (const char* name : {"Fenwix.exe", "FenwixRestart.exe"}) fs::copy_file(bin / name, ProgramDir() / name);
        for (const char* name : {"Languages", "Skins", "Resources"})
            fs::copy(bin / name, ProgramDir() / name, fs::copy_options::recursive);
    }

    void TearDown() override {
        // This prefix's server, and with it whatever still runs in it; no other prefix's. It may have ended.
        RunWine({"wineserver", "-k"});
        fs::remove_all(Root());
    }

    static fs::path Root() { return Base() / "prefix"; }
    static fs::path Temp() { return DriveC() / kProfile / fs::path(u8"Temp für Jürgen Ωmega"); }
    static fs::path AppData() { return DriveC() / kProfile / fs::path(u8"Anwendungsdaten Ωmega"); }
    static fs::path LocalAppData() { return DriveC() / kProfile / fs::path(u8"Lokale Daten Ωmega"); }
    static fs::path ProgramDir() { return DriveC() / fs::path(u8"Programme für Jürgen Ωmega") / "KRV-Fenwix"; }

private:
    static fs::path Base() {
        static const test::TempDir base;
        return base.path();
    }
    static fs::path DriveC() { return Root() / "drive_c"; }

    // The name of a file of drive C as the programs in the prefix see it.
    static std::string WindowsName(const fs::path& file) {
        const auto utf8 = file.lexically_relative(DriveC()).u8string();
        std::string text = "C:\\" + std::string(utf8.begin(), utf8.end());
        for (char& c : text) {
            if (c == '/') c = '\\';
        }
        return text;
    }

    static std::u16string Utf16(const std::string& utf8) {
        std::u16string out;
        for (std::size_t i = 0; i < utf8.size();) {
            const auto c = static_cast<unsigned char>(utf8[i]);
            const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
            char32_t code = length == 1 ? c : length == 2 ? c & 0x1FU : c & 0x0FU;
            for (int k = 1; k < length; ++k) code = (code << 6U) | (static_cast<unsigned char>(utf8[i + k]) & 0x3FU);
            out += static_cast<char16_t>(code);
            i += static_cast<std::size_t>(length);
        }
        return out;
    }

    // Runs wine (or, named first, wineserver) with the arguments; true when it ended with 0.
    static bool RunWine(std::vector<std::string> arguments) {
        const fs::path wine = Required("FENWIX_WINE");
        fs::path program = wine;
        if (arguments.front() == "wineserver") {
            program = wine.parent_path() / "wineserver";
            arguments.erase(arguments.begin());
        }
        test::ProgramProcess run(program, arguments, {}, Base() / "wine-setup.out");
        const bool ended = run.WaitForExit(std::chrono::minutes(5)) && run.ExitCode() == 0;
        if (!ended) std::cerr << "wine " << arguments.front() << ": " << ReadWholeFile(Base() / "wine-setup.out");
        return ended;
    }
};

const auto* const kWinePrefix = ::testing::AddGlobalTestEnvironment(new WinePrefix); // NOLINT: gtest owns it

class FenwixUnderWine : public ::testing::Test {
protected:
    void SetUp() override {
        // The program's data folder of the prefix's user; each case starts without one.
        place_.DataDir = WinePrefix::AppData() / "VOLANDRIX";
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

    // In a folder with an umlaut and a letter outside the code page, which the variable names in UTF-8: the
    // program must still read it, or it would run without the deployment's system password and certificates.
    [[nodiscard]] fs::path DeploymentFile() const { return dir_ / fs::path(u8"Ordner für Ωmega") / "Deployment.ini"; }

    // Runs a program of the program folder (or of another folder) under Wine.
    [[nodiscard]] std::unique_ptr<test::ProgramProcess> StartWindowsProgram(const fs::path& program,
                                                                            const std::string& output) const {
        return std::make_unique<test::ProgramProcess>(
            Required("FENWIX_WINE"), std::vector<std::string>{program.string()},
            std::map<std::string, std::string>{{"FENWIX_DEPLOYMENT", WindowsPath(DeploymentFile())}}, dir_ / output);
    }

    [[nodiscard]] std::unique_ptr<test::ProgramProcess> StartFenwix(const std::string& output) const {
        return StartWindowsProgram(WinePrefix::ProgramDir() / "Fenwix.exe", output);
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

    // The temporary folders of the program's runs.
    static std::vector<fs::path> RunFolders() {
        std::vector<fs::path> folders;
        std::error_code error;
        for (fs::directory_iterator it(WinePrefix::Temp() / "VOLANDRIX", error), end; !error && it != end;
             it.increment(error))
            folders.push_back(it->path());
        return folders;
    }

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
// program again, from a folder whose name has a blank and an umlaut; the new program removes the temporary folder of
// the one that was ended, with the downloaded setup program in it.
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
    // The program's process id is Windows's, not this machine's: its folder is the one named by a number (beside
    // the database library's).
    const std::vector<fs::path> before = RunFolders();
    const auto own = std::find_if(before.begin(), before.end(), [](const fs::path& run) {
        const std::string name = run.filename().string();
        return std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
    });
    ASSERT_NE(own, before.end());
    std::ofstream(*own / "FenwixSetup.exe") << "the downloaded setup program";

    auto restarter = StartWindowsProgram(folder / "FenwixRestart.exe", "restart.out");
    ASSERT_TRUE(restarter->WaitForExit(120s));
    EXPECT_EQ(restarter->ExitCode(), 0);
    ASSERT_TRUE(first_->WaitForExit(120s));
    EXPECT_TRUE(test::WaitUntil([&] { return !fs::exists(folder / "Fenwix.old"); }, 120s));
    // The new program is the restarter's child, not this test's: it is known by its log.
    EXPECT_TRUE(test::WaitUntil([&] { return CountOf(Log(), "KRV-Fenwix started") == 2; }, kPassTime)) << Log();
    EXPECT_TRUE(test::WaitUntil(
        [&] {
            return !RunFolders().empty() &&
                   std::none_of(before.begin(), before.end(), [](const fs::path& old) { return fs::exists(old); });
        },
        120s))
        << "still there: " << own->string();

    EndSessionOfAll();
    EXPECT_TRUE(test::WaitUntil([&] { return CountOf(Log(), "KRV-Fenwix stopped") == 1; }, 120s)) << Log();
    EXPECT_TRUE(test::WaitUntil([&] { return RunFolders().empty(); }, 120s)) << [&] {
        std::string left;
        for (const auto& run : RunFolders()) {
            left += " " + run.filename().string() + ":";
            for (const auto& entry : fs::directory_iterator(run)) left += " " + entry.path().filename().string();
        }
        return left;
    }();
}

} // namespace
