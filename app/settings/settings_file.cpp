#include "app/settings/settings_file.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "foundation/ansi.h"
#include "foundation/zel_inifile.h"
#include "foundation/zel_inttext.h"
#include "foundation/zel_systempassword.h"
#include "foundation/zel_utils.h"
#include "platform/autostart.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kGlobal = "Global";
constexpr std::string_view kSkin = "Skin";
constexpr std::string_view kDatabase = "Database";
constexpr std::string_view kConnection = "Connection";
constexpr std::string_view kContactFilter = "ContactFilter";

constexpr std::string_view kAutostartName = "KRVFenwix";
constexpr std::string_view kAutostartTitle = "KRV-Fenwix";

// Every read-modify-write of the settings file in this process, whichever thread and whichever keys.
std::mutex settingsFileLock;

// The ini layer takes a name that it cannot even look up (a link loop, a folder it may not enter) for a missing
// file, and a save would then replace whatever lies there. Only a name that is truly absent counts as missing.
void CheckReadable(const fs::path& file) {
    std::error_code error;
    const auto entry = fs::symlink_status(file, error);
    if (entry.type() == fs::file_type::not_found) return;
    if (!error) {
        const auto target = fs::status(file, error);
        if (!error && !fs::is_regular_file(target)) error = std::make_error_code(std::errc::invalid_argument);
    }
    if (error) throw fs::filesystem_error("Cannot read the settings file", file, error);
}

TZelIniFile OpenSettingsFile(const fs::path& file) {
    CheckReadable(file);
    return TZelIniFile(file);
}

bool HoldsKey(const TZelIniFile& ini, std::string_view section, std::string_view key) {
    const auto* items = ini.GetSection(section);
    std::int32_t index = 0;
    return items != nullptr && items->Find(key, index) != nullptr;
}

// What change writes reaches the file whole, or the file stays as it was.
template <class Change>
void ChangeSettingsFile(const fs::path& dataDir, Change change) {
    const auto file = SettingsFileName(dataDir);
    const std::lock_guard lock(settingsFileLock);
    auto ini = OpenSettingsFile(file);
    try {
        // A language or a skin chosen during the set-up makes the file: it says that the set-up goes on, so that the
        // next start recognises it as the program's own unfinished set-up.
        if (!HoldsKey(ini, kGlobal, "InitialSetup")) ini.WriteBool(kGlobal, "InitialSetup", true);
        change(ini);
        if (ini.Modified() && !ini.Save()) throw std::runtime_error("Cannot write the settings file " + file.string());
    } catch (...) {
        // Forget the change, or the ini object would write half of it when it goes.
        try {
            ini.Load();
        } catch (...) { // NOLINT(bugprone-empty-catch): the first error is the one to report
        }
        throw;
    }
}

std::int32_t ReadBounded(const TZelIniFile& ini, std::string_view section, std::string_view key,
                         std::int32_t defaultValue, std::int32_t low, std::int32_t high) {
    return std::clamp(ini.ReadInteger(section, key, defaultValue), low, high);
}

TZelIntegerList ReadSortedList(const TZelIniFile& ini, std::string_view key) {
    TZelIntegerList stored;
    stored.SetCommaText(ini.ReadString(kContactFilter, key, {}));
    TZelIntegerList sorted;
    for (const auto id : stored) sorted.AddSorted(id);
    return sorted;
}

void ReadPassword(const TZelIniFile& ini, std::string_view section, std::string& password, bool& mustBeEntered,
                  std::vector<TSettingsProblem>& problems, bool systemPasswordIsNew) {
    password.clear();
    mustBeEntered = false;
    const auto stored = ini.ReadString(section, "Password", {});
    if (stored.empty()) return;
    const std::string key = std::string(section) + "/Password";
    std::string reason;
    if (systemPasswordIsNew) {
        reason =
            "The deployment file names no SystemPassword and SystemPassword.key was missing, so a new key was "
            "made; " +
            key + " was enciphered with another one";
    } else {
        try {
            if (auto entered = DecodeEnteredWithSystemPassword(stored)) {
                password = std::move(*entered);
                return;
            }
            reason = key +
                     " is not a password enciphered with the system password in use: written in clear text, "
                     "or enciphered with another key";
        } catch (const std::exception& e) {
            reason = key + ": " + e.what();
        }
    }
    // Never sent and never removed: the right key brought back makes it usable again.
    mustBeEntered = true;
    problems.push_back({TSettingsProblemKind::PasswordUndecipherable, key,
                        reason + "; it must be entered again, and stays in the settings file until it is"});
}

void ReadKeys(const TZelIniFile& ini, TSettings& s, std::vector<TSettingsProblem>& problems, bool systemPasswordIsNew) {
    s.SkinFileName = ini.ReadString(kSkin, "FileName", s.SkinFileName);
    s.SkinName = ini.ReadString(kSkin, "Name", s.SkinName);
    s.LanguageLocale = ini.ReadString(kGlobal, "LanguageLocale", s.LanguageLocale);

    s.Interval = ReadBounded(ini, kGlobal, "Interval", s.Interval, 1, kMaxInterval);
    s.AutoActivate = ini.ReadBool(kGlobal, "AutoActivate", s.AutoActivate);
    s.SelectedContactGroup = ini.ReadInteger(kGlobal, "SelectedContactGroup", s.SelectedContactGroup);
    s.LastCustomerRowVersion = ini.ReadInt64(kGlobal, "LastCustomerRowVersion", s.LastCustomerRowVersion);
    s.LastSupplierRowVersion = ini.ReadInt64(kGlobal, "LastSupplierRowVersion", s.LastSupplierRowVersion);
    s.SyncContacts = ini.ReadBool(kGlobal, "SyncContacts", s.SyncContacts);
    s.BlockSizeContacts = ReadBounded(ini, kGlobal, "BlockSizeContacts", s.BlockSizeContacts, 0, INT32_MAX);

    auto& db = s.Database;
    db.Host = ini.ReadString(kDatabase, "Host", db.Host);
    db.Port = ReadBounded(ini, kDatabase, "Port", db.Port, 1, 65535);
    db.Database = ini.ReadString(kDatabase, "Database", db.Database);
    db.Username = ini.ReadString(kDatabase, "Username", db.Username);
    ReadPassword(ini, kDatabase, db.Password, db.PasswordMustBeEntered, problems, systemPasswordIsNew);

    auto& rpc = s.Connection;
    rpc.Host = ini.ReadString(kConnection, "Host", rpc.Host);
    rpc.Username = ini.ReadString(kConnection, "Username", rpc.Username);
    ReadPassword(ini, kConnection, rpc.Password, rpc.PasswordMustBeEntered, problems, systemPasswordIsNew);
    const auto protocol = ini.ReadInteger(kConnection, "ProtocolKind", static_cast<std::int32_t>(rpc.ProtocolKind));
    rpc.ProtocolKind = protocol >= 0 && protocol <= 2 ? static_cast<TProtocolKind>(protocol) : TProtocolKind::Rpcp;
    rpc.UseEncryption = ini.ReadBool(kConnection, "UseEncryption", rpc.UseEncryption);
    rpc.UseCompression = ini.ReadBool(kConnection, "UseCompression", rpc.UseCompression);
    rpc.Port = ReadBounded(ini, kConnection, "Port", rpc.Port, 0, 65535);
    rpc.ConnectTimeout = ReadBounded(ini, kConnection, "ConnectTimeout", rpc.ConnectTimeout, 0, 86400);
    rpc.ReadTimeout = ReadBounded(ini, kConnection, "ReadTimeout", rpc.ReadTimeout, 0, 86400);
    rpc.PoolSize = ReadBounded(ini, kConnection, "PoolSize", rpc.PoolSize, 1, 64);

    s.ContactFilter.CustomerGroups = ReadSortedList(ini, "CustomerGroups");
    s.ContactFilter.CustomerCategories = ReadSortedList(ini, "CustomerCategories");
}

// A stored skin that has gone falls back to the default one; without that too, no skin.
void CheckSkin(const fs::path& skinsDir, TSettings& s, std::vector<TSettingsProblem>& problems) {
    if (skinsDir.empty() || s.SkinFileName.empty()) return;
    std::error_code ignored;
    if (fs::is_regular_file(skinsDir / AnsiToPath(s.SkinFileName), ignored)) return;
    const TSettings defaults;
    const auto missing = s.SkinFileName;
    s.SkinFileName = defaults.SkinFileName;
    s.SkinName = defaults.SkinName;
    if (fs::is_regular_file(skinsDir / AnsiToPath(s.SkinFileName), ignored)) return;
    problems.push_back({TSettingsProblemKind::SkinMissing, "Skin/FileName",
                        "Neither " + AnsiToUtf8(missing) + " nor " + s.SkinFileName + " is in " + skinsDir.string()});
    s.SkinFileName.clear();
}

// Only a file that says that its set-up has not finished goes for a new set-up; one that says nothing may be an
// administrator's file in a form or with a mistake that the program cannot read, and is refused as it is. An empty
// file holds nothing to lose.
bool SetupUnfinished(const TZelIniFile& ini, const fs::path& file) {
    std::error_code error;
    if (fs::file_size(file, error) == 0 && !error) return true;
    std::int32_t initialSetup = 0;
    if (!TryStrToInt(ini.ReadString(kGlobal, "InitialSetup", {}), initialSetup))
        throw TSettingsFileRefused("The settings file " + PathToAnsi(file) +
                                   " holds no InitialSetup in a section [Global] and may not be the settings of "
                                   "KRV-Fenwix; it was left as it is. Repair it (InitialSetup=0 for settings whose "
                                   "set-up has finished) or move it away.");
    return initialSetup != 0;
}

bool AutostartStarts(const fs::path& program) {
    try {
        const auto started = platform::AutostartProgram(kAutostartName);
        return started && !program.empty() && *started == program;
    } catch (const std::exception&) {
        return false; // no place for an entry: there is none
    }
}

} // namespace

TSettingsPlace DefaultSettingsPlace(const fs::path& skinsDir, bool systemPasswordIsNew) {
    return {GetDataDir(), GetProgramFile(), skinsDir, systemPasswordIsNew};
}

fs::path SettingsFileName(const fs::path& dataDir) {
    return dataDir / "Fenwix.ini";
}

TLoadedSettings LoadSettings(const TSettingsPlace& place) {
    TLoadedSettings loaded;
    auto& s = loaded.Settings;
    auto& problems = loaded.Problems;
    const auto file = SettingsFileName(place.DataDir);
    const auto olderFile = place.DataDir / "Trovanta.ini";
    {
        const std::lock_guard lock(settingsFileLock);
        std::error_code ignored;
        const bool takeOver = fs::exists(olderFile, ignored);
        // The settings file exists from here on whenever the set-up has finished, so an unreadable one must not
        // start the set-up again, which would end by overwriting it.
        s.InitialSetup = false;
        try {
            if (takeOver && fs::symlink_status(file, ignored).type() == fs::file_type::not_found)
                fs::rename(olderFile, file, ignored); // the older file stays when this fails; next start tries again
            auto ini = OpenSettingsFile(file);
            if (takeOver) {
                ini.WriteBool(kGlobal, "InitialSetup", false);
                try {
                    if (!ini.Save()) throw std::runtime_error("Cannot write the settings file " + file.string());
                } catch (const std::exception& e) {
                    problems.push_back({TSettingsProblemKind::FileUnwritable, {}, e.what()});
                    ini.Load();
                }
            } else if (fs::exists(file, ignored)) {
                s.InitialSetup = SetupUnfinished(ini, file);
                if (s.InitialSetup && DeleteFileSafe(file)) ini.Load();
            } else {
                s.InitialSetup = true;
            }
            ReadKeys(ini, s, problems, place.SystemPasswordIsNew);
        } catch (const TSettingsFileRefused&) {
            throw;
        } catch (const std::exception& e) {
            problems.push_back({TSettingsProblemKind::FileUnreadable, {}, e.what()});
        }
    }
    CheckSkin(place.SkinsDir, s, problems);
    s.AutoStart = AutostartStarts(place.ProgramFile);
    return loaded;
}

void SaveSettings(TSettings& settings, const TSettingsPlace& place) {
    const auto& s = settings;
    // Enciphered before the file is touched, so that a failure changes nothing.
    const auto databasePassword = EncodeWithSystemPassword(s.Database.Password);
    const auto connectionPassword = EncodeWithSystemPassword(s.Connection.Password);
    ChangeSettingsFile(place.DataDir, [&](TZelIniFile& ini) {
        ini.WriteBool(kGlobal, "InitialSetup", false);
        ini.WriteInteger(kGlobal, "Interval", s.Interval);
        ini.WriteBool(kGlobal, "AutoActivate", s.AutoActivate);
        ini.WriteInteger(kGlobal, "SelectedContactGroup", s.SelectedContactGroup);
        ini.WriteInt64(kGlobal, "LastCustomerRowVersion", s.LastCustomerRowVersion);
        ini.WriteInt64(kGlobal, "LastSupplierRowVersion", s.LastSupplierRowVersion);
        ini.WriteBool(kGlobal, "SyncContacts", s.SyncContacts);
        ini.WriteInteger(kGlobal, "BlockSizeContacts", s.BlockSizeContacts);

        ini.WriteString(kDatabase, "Host", s.Database.Host);
        ini.WriteInteger(kDatabase, "Port", s.Database.Port);
        ini.WriteString(kDatabase, "Database", s.Database.Database);
        ini.WriteString(kDatabase, "Username", s.Database.Username);
        if (!s.Database.PasswordMustBeEntered) ini.WriteString(kDatabase, "Password", databasePassword);

        const auto& rpc = s.Connection;
        ini.WriteString(kConnection, "Host", rpc.Host);
        ini.WriteString(kConnection, "Username", rpc.Username);
        if (!rpc.PasswordMustBeEntered) ini.WriteString(kConnection, "Password", connectionPassword);
        ini.WriteInteger(kConnection, "ProtocolKind", static_cast<std::int32_t>(rpc.ProtocolKind));
        ini.WriteInteger(kConnection, "Port", rpc.Port);
        ini.WriteInteger(kConnection, "ConnectTimeout", rpc.ConnectTimeout);
        ini.WriteInteger(kConnection, "ReadTimeout", rpc.ReadTimeout);
        ini.WriteInteger(kConnection, "PoolSize", rpc.PoolSize);
        ini.WriteBool(kConnection, "UseEncryption", rpc.UseEncryption);
        ini.WriteBool(kConnection, "UseCompression", rpc.UseCompression);

        ini.WriteString(kContactFilter, "CustomerGroups", s.ContactFilter.CustomerGroups.GetCommaText());
        ini.WriteString(kContactFilter, "CustomerCategories", s.ContactFilter.CustomerCategories.GetCommaText());
    });
    settings.InitialSetup = false;
    if (s.AutoStart)
        platform::SetAutostartProgram(kAutostartName, kAutostartTitle, place.ProgramFile);
    else
        platform::RemoveAutostart(kAutostartName);
}

void SaveRowVersions(const fs::path& dataDir, std::int64_t lastCustomerRowVersion,
                     std::int64_t lastSupplierRowVersion) {
    ChangeSettingsFile(dataDir, [&](TZelIniFile& ini) {
        // Every pass saves them: one that changed nothing leaves the file alone, so that it needs no room on a full
        // disk. Any write, even of the same value, would rewrite the whole file.
        const auto holds = [&](std::string_view key, std::int64_t value) {
            return ini.ReadString(kGlobal, key, {}) == std::to_string(value);
        };
        if (holds("LastCustomerRowVersion", lastCustomerRowVersion) &&
            holds("LastSupplierRowVersion", lastSupplierRowVersion))
            return;
        ini.WriteInt64(kGlobal, "LastCustomerRowVersion", lastCustomerRowVersion);
        ini.WriteInt64(kGlobal, "LastSupplierRowVersion", lastSupplierRowVersion);
    });
}

void SaveLanguage(const fs::path& dataDir, std::string_view languageLocale) {
    ChangeSettingsFile(dataDir, [&](TZelIniFile& ini) { ini.WriteString(kGlobal, "LanguageLocale", languageLocale); });
}

void SaveSkin(const fs::path& dataDir, std::string_view skinFileName, std::string_view skinName) {
    ChangeSettingsFile(dataDir, [&](TZelIniFile& ini) {
        ini.WriteString(kSkin, "FileName", skinFileName);
        ini.WriteString(kSkin, "Name", skinName);
    });
}

namespace {

std::string PasswordToEnterAgain(std::string_view page) {
    return "The stored password of \"" + std::string(page) +
           "\" cannot be used and was not sent; enter it again in the settings window";
}

} // namespace

std::string DatabasePasswordToEnterAgain() {
    return PasswordToEnterAgain("KRV MS-SQL Verbindung");
}

std::string ConnectionPasswordToEnterAgain() {
    return PasswordToEnterAgain("VOLANDRIX Verbindung");
}

void CheckPasswordEntered(const TDatabaseSettings& database) {
    if (database.PasswordMustBeEntered) throw std::runtime_error(DatabasePasswordToEnterAgain());
}

void CheckPasswordEntered(const TConnectionSettings& connection) {
    if (connection.PasswordMustBeEntered) throw std::runtime_error(ConnectionPasswordToEnterAgain());
}

void ResetSynchronisation(TSettings& settings, const fs::path& dataDir) {
    // Per kind, the row version goes to 0 only once its map is gone: a version kept beside a deleted map would
    // import just the changed contacts anew, a version of 0 beside a kept map would only update them.
    const std::pair<std::string_view, std::int64_t*> kinds[] = {
        {kCustomerKeyMapFileName, &settings.LastCustomerRowVersion},
        {kSupplierKeyMapFileName, &settings.LastSupplierRowVersion}};
    for (const auto& [name, version] : kinds) {
        const auto map = dataDir / name;
        std::error_code error;
        fs::remove(map, error);
        if (error) throw fs::filesystem_error("Cannot delete the key map", map, error);
        *version = 0;
    }
    // The creations that it records belong to the maps just deleted: looked up, they would bring back the old items.
    const auto state = dataDir / kSyncStateFileName;
    std::error_code error;
    fs::remove(state, error);
    if (error) throw fs::filesystem_error("Cannot delete the synchronisation state", state, error);
}
