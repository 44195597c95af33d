#include "app/settings/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "foundation/ansi.h"
#include "foundation/zel_inifile.h"
#include "foundation/zel_systempassword.h"
#include "foundation/zel_utils.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& file, std::string_view text) {
    ASSERT_TRUE(SaveStringToFile(file, text));
}

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override { SetSystemPassword("0123456789ABCDEF0123456789ABCDEF"); }

    [[nodiscard]] TSettingsPlace Place() const { return {data_.path(), data_ / "bin" / "Fenwix", {}}; }
    [[nodiscard]] fs::path File() const { return SettingsFileName(data_.path()); }
    [[nodiscard]] std::string Stored(std::string_view section, std::string_view key) const {
        return TZelIniFile(File()).ReadString(section, key, "<missing>");
    }

    test::TempDir data_;
    test::TempDir config_;
    test::ScopedEnv xdg_{"XDG_CONFIG_HOME", config_.path().string()};
};

// A complete, set-up configuration with values away from every default.
TSettings Configured() {
    TSettings s;
    s.InitialSetup = false;
    s.Interval = 15;
    s.AutoActivate = false;
    s.SelectedContactGroup = 42;
    s.LastCustomerRowVersion = 5'000'000'000;
    s.LastSupplierRowVersion = -1;
    s.SyncContacts = false;
    s.BlockSizeContacts = 0;
    s.Database = {"db.example\\WAWI", 14330, "wawi", "fenwix", "gehe!m=;\"x"};
    s.Connection.Host = "groupware.example";
    s.Connection.Username = "admin";
    s.Connection.Password = "Kennwort 1";
    s.Connection.ProtocolKind = TProtocolKind::JsonRpc;
    s.Connection.UseEncryption = false;
    s.Connection.UseCompression = true;
    s.Connection.Port = 8080;
    s.Connection.ConnectTimeout = 0;
    s.Connection.ReadTimeout = 86400;
    s.Connection.PoolSize = 64;
    s.ContactFilter.CustomerGroups.SetCommaText("2,7,19");
    s.ContactFilter.CustomerCategories.SetCommaText("1");
    return s;
}

TEST_F(SettingsFileTest, FirstStartHasDefaultsAndWritesNothing) {
    const auto loaded = LoadSettings(Place());
    EXPECT_TRUE(loaded.Problems.empty());
    EXPECT_EQ(loaded.Settings, TSettings{});
    EXPECT_TRUE(loaded.Settings.InitialSetup);
    EXPECT_FALSE(fs::exists(File()));
}

TEST_F(SettingsFileTest, SavedSettingsLoadBackWithPasswordsEnciphered) {
    auto saved = Configured();
    saved.InitialSetup = true;
    SaveSettings(saved, Place());
    EXPECT_FALSE(saved.InitialSetup);

    const auto loaded = LoadSettings(Place());
    EXPECT_TRUE(loaded.Problems.empty());
    EXPECT_EQ(loaded.Settings, Configured());

    const auto text = LoadFileToString(File());
    EXPECT_EQ(text.find("gehe!m"), std::string::npos);
    EXPECT_EQ(text.find("Kennwort"), std::string::npos);
    EXPECT_NE(text.find("LastCustomerRowVersion=5000000000\r\n"), std::string::npos);
    EXPECT_NE(text.find("BlockSizeContacts=0\r\n"), std::string::npos);
    EXPECT_NE(text.find("CustomerGroups=2,7,19\r\n"), std::string::npos);
    EXPECT_EQ(Stored("Global", "InitialSetup"), "0");
}

TEST_F(SettingsFileTest, UnfinishedInitialSetupIsDeletedAndFinishedOneStays) {
    Write(File(), "[Global]\r\nInitialSetup=1\r\nInterval=30\r\n");
    auto loaded = LoadSettings(Place());
    EXPECT_TRUE(loaded.Settings.InitialSetup);
    EXPECT_EQ(loaded.Settings.Interval, 5);
    EXPECT_FALSE(fs::exists(File()));

    Write(File(), "[Global]\r\nInitialSetup=0\r\nInterval=30\r\n");
    loaded = LoadSettings(Place());
    EXPECT_FALSE(loaded.Settings.InitialSetup);
    EXPECT_EQ(loaded.Settings.Interval, 30);
    EXPECT_TRUE(fs::exists(File()));
}

TEST_F(SettingsFileTest, OlderFileIsTakenOverOnce) {
    const auto older = data_ / "Trovanta.ini";
    Write(older, "[Global]\r\nInitialSetup=1\r\nInterval=7\r\n[Database]\r\nHost=alt\\SQL\r\n");
    const auto loaded = LoadSettings(Place());
    EXPECT_FALSE(loaded.Settings.InitialSetup);
    EXPECT_EQ(loaded.Settings.Interval, 7);
    EXPECT_EQ(loaded.Settings.Database.Host, "alt\\SQL");
    EXPECT_FALSE(fs::exists(older));
    EXPECT_EQ(Stored("Global", "InitialSetup"), "0");
    EXPECT_EQ(Stored("Global", "Interval"), "7");
}

TEST_F(SettingsFileTest, OlderFileNeverReplacesTheSettingsFile) {
    const auto older = data_ / "Trovanta.ini";
    Write(older, "[Global]\r\nInterval=7\r\n");
    Write(File(), "[Global]\r\nInitialSetup=1\r\nInterval=9\r\n");
    const auto loaded = LoadSettings(Place());
    EXPECT_FALSE(loaded.Settings.InitialSetup);
    EXPECT_EQ(loaded.Settings.Interval, 9);
    EXPECT_TRUE(fs::exists(older));
    EXPECT_EQ(Stored("Global", "InitialSetup"), "0");
}

TEST_F(SettingsFileTest, UnreadableFileIsReportedNeverDeletedNorOverwritten) {
    // Both cannot be read even by root; a link loop is what the ini layer alone takes for a missing file.
    struct Case {
        const char* name;
        void (*make)(const fs::path&);
    };
    const Case cases[] = {
        {"link loop", [](const fs::path& f) { fs::create_symlink(f.filename(), f); }},
        {"folder", [](const fs::path& f) { fs::create_directory(f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto name : {"Fenwix.ini", "Trovanta.ini"}) fs::remove_all(data_ / name);
        c.make(File());
        const auto type = fs::symlink_status(File()).type();

        for (const bool withOlderFile : {false, true}) {
            if (withOlderFile) Write(data_ / "Trovanta.ini", "[Global]\r\nInterval=7\r\n");
            const auto loaded = LoadSettings(Place());
            ASSERT_EQ(loaded.Problems.size(), 1U);
            EXPECT_EQ(loaded.Problems[0].Kind, TSettingsProblemKind::FileUnreadable);
            EXPECT_NE(loaded.Problems[0].Detail.find("Fenwix.ini"), std::string::npos);
            EXPECT_FALSE(loaded.Settings.InitialSetup);
            EXPECT_EQ(loaded.Settings.Interval, 5);
            EXPECT_EQ(fs::symlink_status(File()).type(), type);
        }

        auto settings = Configured();
        EXPECT_ANY_THROW(SaveSettings(settings, Place()));
        EXPECT_ANY_THROW(SaveRowVersions(data_.path(), 1, 2));
        EXPECT_ANY_THROW(SaveLanguage(data_.path(), "en_GB"));
        EXPECT_ANY_THROW(SaveSkin(data_.path(), "", "Kein Theme"));
        EXPECT_EQ(fs::symlink_status(File()).type(), type);
    }
}

TEST_F(SettingsFileTest, UndecipherablePasswordIsReportedAndLaterKeysLoad) {
    const auto good = EncodeWithSystemPassword("Kennwort");
    Write(File(),
          "[Global]\r\nInitialSetup=0\r\n[Database]\r\nPassword=%%%not-base64\r\nUsername=u\r\n"
          "[Connection]\r\nHost=gw\r\nPassword=" +
              good + "\r\nPoolSize=9\r\n[ContactFilter]\r\nCustomerGroups=4\r\n");
    const auto loaded = LoadSettings(Place());
    ASSERT_EQ(loaded.Problems.size(), 1U);
    EXPECT_EQ(loaded.Problems[0].Kind, TSettingsProblemKind::PasswordUndecipherable);
    EXPECT_EQ(loaded.Problems[0].Key, "Database/Password");
    EXPECT_EQ(loaded.Problems[0].Detail.find("not-base64"), std::string::npos);
    const auto& s = loaded.Settings;
    EXPECT_EQ(s.Database.Password, "");
    EXPECT_EQ(s.Database.Username, "u");
    EXPECT_EQ(s.Connection.Host, "gw");
    EXPECT_EQ(s.Connection.Password, "Kennwort");
    EXPECT_EQ(s.Connection.PoolSize, 9);
    EXPECT_EQ(s.ContactFilter.CustomerGroups.GetCommaText(), "4");
}

// A password that cannot be used is said, never sent and never removed: the right key brought back makes it usable,
// and only one entered in the window replaces it.
TEST_F(SettingsFileTest, PasswordsThatCannotBeUsedStayInTheFileUntilOnesAreEntered) {
    auto saved = Configured();
    SaveSettings(saved, Place());
    const auto storedDatabase = Stored("Database", "Password");
    // The gateway's password was written in clear text by hand.
    {
        TZelIniFile ini(File());
        ini.WriteString("Connection", "Password", "gw-secret");
    }
    SetSystemPassword("FEDCBA9876543210FEDCBA9876543210");
    auto newKey = Place();
    newKey.SystemPasswordIsNew = true;

    auto loaded = LoadSettings(newKey);
    ASSERT_EQ(loaded.Problems.size(), 2U);
    for (const auto& problem : loaded.Problems) EXPECT_EQ(problem.Kind, TSettingsProblemKind::PasswordUndecipherable);
    EXPECT_EQ(loaded.Problems[0].Key, "Database/Password");
    EXPECT_EQ(loaded.Problems[1].Key, "Connection/Password");
    EXPECT_EQ(loaded.Problems[1].Detail.find("gw-secret"), std::string::npos) << "no password in the log";
    EXPECT_EQ(loaded.Settings.Database.Password, "");
    EXPECT_TRUE(loaded.Settings.Database.PasswordMustBeEntered);
    EXPECT_TRUE(loaded.Settings.Connection.PasswordMustBeEntered);
    EXPECT_EQ(loaded.Settings.Connection.Username, "admin") << "everything else loads";
    EXPECT_EQ(Stored("Database", "Password"), storedDatabase);
    EXPECT_EQ(Stored("Connection", "Password"), "gw-secret");
    EXPECT_THROW(CheckPasswordEntered(loaded.Settings.Database), std::runtime_error);

    // The key that the file was written with comes back: the stored one is the password again; the clear text is not
    // one under any key, and saving leaves it as it is.
    SetSystemPassword("0123456789ABCDEF0123456789ABCDEF");
    loaded = LoadSettings(Place());
    ASSERT_EQ(loaded.Problems.size(), 1U);
    EXPECT_EQ(loaded.Problems[0].Key, "Connection/Password");
    EXPECT_EQ(loaded.Settings.Database.Password, Configured().Database.Password);
    EXPECT_FALSE(loaded.Settings.Database.PasswordMustBeEntered);
    SaveSettings(loaded.Settings, Place());
    EXPECT_EQ(Stored("Connection", "Password"), "gw-secret");

    // One entered replaces it.
    loaded.Settings.Connection.Password = "Kennwort 2";
    loaded.Settings.Connection.PasswordMustBeEntered = false;
    SaveSettings(loaded.Settings, Place());
    loaded = LoadSettings(Place());
    EXPECT_TRUE(loaded.Problems.empty());
    EXPECT_EQ(loaded.Settings.Connection.Password, "Kennwort 2");
    EXPECT_NO_THROW(CheckPasswordEntered(loaded.Settings.Connection));

    // A file without passwords has nothing to report.
    loaded.Settings.Database.Password.clear();
    loaded.Settings.Connection.Password.clear();
    SaveSettings(loaded.Settings, Place());
    EXPECT_TRUE(LoadSettings(newKey).Problems.empty());
}

// Only a file that says that its set-up has not finished is deleted for a new one. What cannot be the program's
// settings is refused with the file's name and left byte for byte; what an editor saved with a mark is read.
TEST_F(SettingsFileTest, AFileThatCannotBeTheSettingsIsRefusedAsItIs) {
    const std::string refused[] = {
        std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16),
        "[Globl]\r\nInitialSetup=0\r\n[Database]\r\nHost=erp\r\n",
        "[Global]\r\nInitialSetup=nein\r\n",
        "[Database]\r\nHost=erp\r\n",
    };
    for (const auto& text : refused) {
        SCOPED_TRACE(text);
        Write(File(), text);
        try {
            (void)LoadSettings(Place());
            ADD_FAILURE() << "not refused";
        } catch (const TSettingsFileRefused& e) {
            EXPECT_NE(std::string(e.what()).find(PathToAnsi(File())), std::string::npos) << e.what();
        }
        EXPECT_EQ(LoadFileToString(File()), text);
    }

    Write(File(),
          "\xEF\xBB\xBF[Global]\r\nInitialSetup=0\r\nInterval=30\r\n[Database]\r\nHost=Gr\xC3\xB6\xC3\x9F"
          "e\r\n");
    auto loaded = LoadSettings(Place());
    EXPECT_FALSE(loaded.Settings.InitialSetup);
    EXPECT_EQ(loaded.Settings.Interval, 30);
    EXPECT_EQ(loaded.Settings.Database.Host,
              "Gr\xF6\xDF"
              "e");

    // An empty file holds nothing to lose; a language chosen during the set-up makes a file that says it is one.
    Write(File(), "");
    EXPECT_TRUE(LoadSettings(Place()).Settings.InitialSetup);
    EXPECT_FALSE(fs::exists(File()));
    SaveLanguage(data_.path(), "en_GB");
    loaded = LoadSettings(Place());
    EXPECT_TRUE(loaded.Settings.InitialSetup);
    EXPECT_EQ(loaded.Settings.LanguageLocale, "de_DE");
    EXPECT_FALSE(fs::exists(File()));
}

TEST_F(SettingsFileTest, MissingSkinFallsBackThenIsReported) {
    const test::TempDir skins;
    auto place = Place();
    place.SkinsDir = skins.path();
    Write(File(),
          "[Global]\r\nInitialSetup=0\r\n[Skin]\r\nFileName=Weg.skinres\r\nName=Weg\r\n"
          "[Connection]\r\nHost=gw\r\n");

    auto loaded = LoadSettings(place);
    ASSERT_EQ(loaded.Problems.size(), 1U);
    EXPECT_EQ(loaded.Problems[0].Kind, TSettingsProblemKind::SkinMissing);
    EXPECT_EQ(loaded.Settings.SkinFileName, "");
    EXPECT_EQ(loaded.Settings.Connection.Host, "gw");

    Write(skins / "VOLANDRIX.skinres", "[VOLANDRIX]\r\n");
    loaded = LoadSettings(place);
    EXPECT_TRUE(loaded.Problems.empty());
    EXPECT_EQ(loaded.Settings.SkinFileName, "VOLANDRIX.skinres");
    EXPECT_EQ(loaded.Settings.SkinName, "VOLANDRIX");

    Write(skins / "Weg.skinres", "[Weg]\r\n");
    loaded = LoadSettings(place);
    EXPECT_EQ(loaded.Settings.SkinName, "Weg");
    // No skin at all is a choice, not a missing file.
    Write(File(), "[Global]\r\nInitialSetup=0\r\n[Skin]\r\nFileName=\r\nName=Kein Theme\r\n");
    loaded = LoadSettings(place);
    EXPECT_TRUE(loaded.Problems.empty());
    EXPECT_EQ(loaded.Settings.SkinFileName, "");
}

TEST_F(SettingsFileTest, ValuesAreSortedAndKeptWithinBounds) {
    Write(File(),
          "[Global]\r\nInitialSetup=0\r\nInterval=0\r\nBlockSizeContacts=-5\r\nSelectedContactGroup=x\r\n"
          "[Database]\r\nPort=0\r\n[Connection]\r\nPort=70000\r\nProtocolKind=3\r\nPoolSize=100\r\n"
          "ReadTimeout=0x10\r\n[ContactFilter]\r\nCustomerGroups=9,3,12,3\r\nCustomerCategories=-2,-7\r\n");
    const auto s = LoadSettings(Place()).Settings;
    EXPECT_EQ(s.Interval, 1);
    EXPECT_EQ(s.BlockSizeContacts, 0);
    EXPECT_EQ(s.SelectedContactGroup, 1);
    EXPECT_EQ(s.Database.Port, 1);
    EXPECT_EQ(s.Connection.Port, 65535);
    EXPECT_EQ(s.Connection.ProtocolKind, TProtocolKind::Rpcp);
    EXPECT_EQ(s.Connection.PoolSize, 64);
    EXPECT_EQ(s.Connection.ReadTimeout, 16);
    EXPECT_EQ(s.ContactFilter.CustomerGroups.GetCommaText(), "3,9,12");
    EXPECT_EQ(s.ContactFilter.CustomerCategories.GetCommaText(), "-7,-2");
    EXPECT_TRUE(s.ContactFilter.CustomerGroups.Contains(12));

    // Any longer, and the countdown's seconds would overflow into a pass every second.
    for (const char* interval : {"35791395", "2147483647"}) {
        Write(File(), std::string("[Global]\r\nInitialSetup=0\r\nInterval=") + interval + "\r\n");
        EXPECT_EQ(LoadSettings(Place()).Settings.Interval, 35'791'394) << interval;
    }
}

TEST_F(SettingsFileTest, EachSaveKeepsTheKeysOfTheOthers) {
    auto s = Configured();
    SaveSettings(s, Place());
    SaveLanguage(data_.path(), "en_GB");
    SaveSkin(data_.path(), "", "Kein Theme");
    SaveRowVersions(data_.path(), 7, 8);
    s.Interval = 20;
    SaveSettings(s, Place());

    const auto loaded = LoadSettings(Place()).Settings;
    EXPECT_EQ(loaded.LanguageLocale, "en_GB");
    EXPECT_EQ(loaded.SkinFileName, "");
    EXPECT_EQ(loaded.SkinName, "Kein Theme");
    EXPECT_EQ(loaded.Interval, 20);
    EXPECT_EQ(loaded.Database.Password, s.Database.Password);
    // The full save writes the row versions that it holds.
    EXPECT_EQ(loaded.LastCustomerRowVersion, s.LastCustomerRowVersion);
    SaveRowVersions(data_.path(), 7, 8);
    EXPECT_EQ(LoadSettings(Place()).Settings.LastSupplierRowVersion, 8);
    EXPECT_EQ(Stored("Skin", "Name"), "Kein Theme");
}

// Every pass saves its row versions; one that reached no further must not need room for a new file on a full disk.
TEST_F(SettingsFileTest, RowVersionsThatDidNotChangeLeaveTheFileAlone) {
    auto s = Configured();
    s.LastCustomerRowVersion = 7;
    s.LastSupplierRowVersion = 8;
    SaveSettings(s, Place());
    const auto identity = [this] {
        struct stat info {};
        EXPECT_EQ(0, ::stat(File().c_str(), &info));
        return info.st_ino;
    };
    const auto before = identity();
    SaveRowVersions(data_.path(), 7, 8);
    EXPECT_EQ(before, identity()) << "the file was replaced";
    SaveRowVersions(data_.path(), 7, 9);
    EXPECT_EQ(LoadSettings(Place()).Settings.LastSupplierRowVersion, 9);
}

TEST_F(SettingsFileTest, WorkerAndMainThreadSavesNeverLoseEachOthersKeys) {
    auto s = Configured();
    s.LastCustomerRowVersion = 0;
    SaveSettings(s, Place());
    constexpr int kRounds = 100;
    // The worker publishes each row version once its save has returned; any later save must keep it.
    std::atomic<int> savedVersion{0};
    std::jthread worker([&] {
        for (int i = 1; i <= kRounds; ++i) {
            SaveRowVersions(data_.path(), i, i);
            savedVersion = i;
        }
    });
    int lost = 0;
    for (int i = 1; i <= kRounds; ++i) {
        const int before = savedVersion;
        SaveLanguage(data_.path(), "l" + std::to_string(i));
        SaveSkin(data_.path(), "s" + std::to_string(i), "n");
        if (std::stoll(Stored("Global", "LastCustomerRowVersion")) < before) ++lost;
    }
    worker.join();
    EXPECT_EQ(lost, 0);
    const auto loaded = LoadSettings(Place()).Settings;
    EXPECT_EQ(loaded.LastCustomerRowVersion, kRounds);
    EXPECT_EQ(loaded.LanguageLocale, "l" + std::to_string(kRounds));
    EXPECT_EQ(loaded.SkinFileName, "s" + std::to_string(kRounds));
    EXPECT_EQ(loaded.Connection.Password, s.Connection.Password);
}

TEST_F(SettingsFileTest, FailedEncipheringLeavesTheFileAlone) {
    auto s = Configured();
    SaveSettings(s, Place());
    const auto before = LoadFileToString(File());
    SetSystemPassword("");
    s.Interval = 99;
    EXPECT_THROW(SaveSettings(s, Place()), std::runtime_error);
    EXPECT_EQ(LoadFileToString(File()), before);
}

TEST_F(SettingsFileTest, ResetDeletesKeyMapsAndWhatPassesHandOnAndZeroesRowVersions) {
    auto s = Configured();
    Write(data_ / std::string(kCustomerKeyMapFileName), "1=2\r\n");
    Write(data_ / std::string(kSupplierKeyMapFileName), "3=4\r\n");
    Write(data_ / std::string(kSyncStateFileName), "CustomerNew=1\r\n");
    ResetSynchronisation(s, data_.path());
    EXPECT_FALSE(fs::exists(data_ / std::string(kCustomerKeyMapFileName)));
    EXPECT_FALSE(fs::exists(data_ / std::string(kSupplierKeyMapFileName)));
    EXPECT_FALSE(fs::exists(data_ / std::string(kSyncStateFileName)));
    SaveSettings(s, Place());
    EXPECT_EQ(Stored("Global", "LastCustomerRowVersion"), "0");
    EXPECT_EQ(Stored("Global", "LastSupplierRowVersion"), "0");
    ResetSynchronisation(s, data_.path()); // missing maps are no error

    // A map that cannot be deleted keeps its kind's row version, so that map and version still belong together.
    fs::create_directory(data_ / std::string(kSupplierKeyMapFileName));
    Write(data_ / std::string(kSupplierKeyMapFileName) / "x", "");
    s.LastCustomerRowVersion = 4;
    s.LastSupplierRowVersion = 5;
    EXPECT_ANY_THROW(ResetSynchronisation(s, data_.path()));
    EXPECT_EQ(s.LastCustomerRowVersion, 0);
    EXPECT_EQ(s.LastSupplierRowVersion, 5);
}

TEST_F(SettingsFileTest, AutostartEntryStartsExactlyThisProgram) {
    const auto entry = config_ / "autostart" / "KRVFenwix.desktop";
    auto place = Place();
    place.ProgramFile = data_ / "Pro gramme" / "K\"R$V`\\x%d" / "Fenwix";
    auto s = Configured();
    s.AutoStart = true;
    SaveSettings(s, place);
    ASSERT_TRUE(fs::exists(entry));
    const auto text = LoadFileToString(entry);
    EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
    // Quoted as an Exec argument, then escaped as a desktop-entry value.
    EXPECT_NE(text.find("\nExec=\"" + (data_ / "Pro gramme").string() + "/K\\\\\"R\\\\$V\\\\`\\\\\\\\x%%d/Fenwix\"\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(LoadSettings(place).Settings.AutoStart);

    // Another installation's entry is not ticked.
    auto other = place;
    other.ProgramFile = data_ / "Fenwix";
    EXPECT_FALSE(LoadSettings(other).Settings.AutoStart);

    // An entry that the desktop switched off, or one with arguments, is not ticked either.
    for (const auto* lines : {"Exec=/usr/bin/Fenwix\nHidden=true\n", "Exec=/usr/bin/Fenwix --x\n",
                              "X-GNOME-Autostart-enabled=false\nExec=/usr/bin/Fenwix\n"}) {
        Write(entry, std::string("[Desktop Entry]\n") + lines);
        other.ProgramFile = "/usr/bin/Fenwix";
        EXPECT_FALSE(LoadSettings(other).Settings.AutoStart) << lines;
    }
    Write(entry, "[Desktop Entry]\nExec=/usr/bin/Fenwix\n");
    EXPECT_TRUE(LoadSettings(other).Settings.AutoStart);

    s.AutoStart = false;
    SaveSettings(s, place);
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(LoadSettings(place).Settings.AutoStart);
}

} // namespace
