#pragma once

// The settings file "Fenwix.ini" of the data folder and the user's autostart entry. Every function opens the file
// anew; every change is a read-modify-write of the file's current content under one lock of the process, and writes
// only its own keys, so that the pass's worker thread and the main thread never lose each other's keys. A file that
// exists but cannot be read is never deleted or overwritten: loading reports it, saving throws.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/settings.h"

struct TSettingsPlace {
    // Holds Fenwix.ini, its predecessor Trovanta.ini and the key maps.
    std::filesystem::path DataDir;
    // The program that the autostart entry must start for TSettings::AutoStart to be ticked, and that ticking it
    // enters.
    std::filesystem::path ProgramFile;
    // Where the skin file must lie; empty when the skins are not looked at.
    std::filesystem::path SkinsDir;
    // The system password was made at this start: a password that the file holds enciphered was enciphered with
    // another key. The cipher cannot always tell, so loading reports such a password as one to be entered again and
    // leaves it in the file, where the right key brought back finds it.
    bool SystemPasswordIsNew = false;
};

// The running program's data folder and file, with the given skins folder.
TSettingsPlace DefaultSettingsPlace(const std::filesystem::path& skinsDir, bool systemPasswordIsNew = false);

std::filesystem::path SettingsFileName(const std::filesystem::path& dataDir);

enum class TSettingsProblemKind {
    // The file exists but cannot be read: every key has its default, and the file stays as it is.
    FileUnreadable,
    // The file could be read but not written (the take-over of the older file could not mark it as set up).
    FileUnwritable,
    // Key names the password, which cannot be used: enciphered with another key, or not enciphered at all. It
    // reads as empty and must be entered again; until then it stays in the file as it is.
    PasswordUndecipherable,
    // Neither the stored skin nor the default skin lies in the skins folder: no skin (the platform's own look).
    SkinMissing,
};

// Detail is the reason in English, for the log; it never holds a password.
struct TSettingsProblem {
    TSettingsProblemKind Kind;
    std::string Key;
    std::string Detail;
};

struct TLoadedSettings {
    TSettings Settings;
    std::vector<TSettingsProblem> Problems;
};

// The settings file holds something that cannot be the program's settings: it is left as it is, and the program
// does not start until someone has looked at it.
class TSettingsFileRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Once at start-up. Takes over an older Trovanta.ini; a file that says that its initial set-up has not finished
// (Global/InitialSetup other than 0), or is empty, is deleted, so that the set-up always starts from the defaults.
// Throws TSettingsFileRefused for a file without a Global/InitialSetup that reads as a number. Every key that can be
// read is read, whatever failed before it; numbers are kept within the bounds of the settings window, and the filter
// lists are sorted.
TLoadedSettings LoadSettings(const TSettingsPlace& place);

// Writes every key of the file but the skin and the language, leaves the initial set-up (InitialSetup becomes
// false), and enters or removes the autostart entry. A password that must be entered again and has not been keeps
// its stored text. Throws when a password cannot be enciphered (the file is then not touched), when the file cannot
// be read or written, and when the autostart entry cannot be changed.
void SaveSettings(TSettings& settings, const TSettingsPlace& place);

// Throw std::runtime_error saying that the password must be entered again in the settings window, when it must:
// before anything is sent to the server.
void CheckPasswordEntered(const TDatabaseSettings& database);
void CheckPasswordEntered(const TConnectionSettings& connection);
// Their messages, each naming the page of the settings window that holds the password.
std::string DatabasePasswordToEnterAgain();
std::string ConnectionPasswordToEnterAgain();

// The partial saves: the pass's row versions, the language and the skin chosen from the menus.
void SaveRowVersions(const std::filesystem::path& dataDir, std::int64_t lastCustomerRowVersion,
                     std::int64_t lastSupplierRowVersion);
void SaveLanguage(const std::filesystem::path& dataDir, std::string_view languageLocale);
void SaveSkin(const std::filesystem::path& dataDir, std::string_view skinFileName, std::string_view skinName);

// The key maps of the pass, in the data folder.
inline constexpr std::string_view kCustomerKeyMapFileName = "CustomerSync.log";
inline constexpr std::string_view kSupplierKeyMapFileName = "SupplierSync.log";
// Beside them, what a pass leaves for the next: the creations under way and the contacts that ended passes.
inline constexpr std::string_view kSyncStateFileName = "SyncState.log";

// Makes the next pass read every supplier and customer again and create new contacts for them: deletes both key
// maps and the state that passes hand on, and sets both row versions to 0 (the caller saves them). Throws when a
// key map exists and cannot be deleted; that kind keeps its row version.
void ResetSynchronisation(TSettings& settings, const std::filesystem::path& dataDir);
