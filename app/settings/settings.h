#pragma once

// Everything that the program is configured with, as one plain value: the settings window edits it, the jobs take
// a copy of it. The defaults are those of a first start. Text is Windows-1252, passwords are held deciphered.

#include <cstdint>
#include <limits>
#include <string>

#include "foundation/zel_integerlist.h"

// The groupware transport, by its index in the protocol list of the settings window.
enum class TProtocolKind : std::int32_t { Rpcp = 0, XmlRpc = 1, JsonRpc = 2 };

// The ERP's SQL Server: a host, optionally with a backslash and the instance name, and SQL Server authentication.
struct TDatabaseSettings {
    std::string Host = "127.0.0.1\\KRVWAWI";
    std::int32_t Port = 1433;
    std::string Database = "quorumledger";
    std::string Username = "sa";
    std::string Password;
    // The settings file holds a password that cannot be used (see TSettingsProblemKind::PasswordUndecipherable)
    // and none has been entered since: it stays in the file, and nothing is sent in its place.
    bool PasswordMustBeEntered = false;

    friend bool operator==(const TDatabaseSettings&, const TDatabaseSettings&) = default;
};

// The groupware server.
struct TConnectionSettings {
    std::string Host;
    std::string Username;
    std::string Password;
    // As for the database.
    bool PasswordMustBeEntered = false;
    TProtocolKind ProtocolKind = TProtocolKind::Rpcp;
    bool UseEncryption = true;
    bool UseCompression = false;
    std::int32_t Port = 9000;
    std::int32_t ConnectTimeout = 10; // seconds
    std::int32_t ReadTimeout = 60;    // seconds
    std::int32_t PoolSize = 4;

    friend bool operator==(const TConnectionSettings&, const TConnectionSettings&) = default;
};

// The ERP customer groups and categories whose customers are synchronised; both ascending.
struct TContactFilterSettings {
    TZelIntegerList CustomerGroups;
    TZelIntegerList CustomerCategories;

    friend bool operator==(const TContactFilterSettings&, const TContactFilterSettings&) = default;
};

// The longest interval in minutes whose seconds the countdown can still count in 32 bits.
inline constexpr std::int32_t kMaxInterval = std::numeric_limits<std::int32_t>::max() / 60;

struct TSettings {
    // Until the initial set-up has finished, the program shows only the set-up page.
    bool InitialSetup = true;
    std::int32_t Interval = 5; // minutes between passes, 1 to kMaxInterval
    bool AutoActivate = true;
    std::int32_t SelectedContactGroup = 1;
    std::int64_t LastCustomerRowVersion = 0;
    std::int64_t LastSupplierRowVersion = 0;
    bool SyncContacts = true;
    std::int32_t BlockSizeContacts = 256; // per kind and pass; 0 means all
    std::string LanguageLocale = "de_DE";
    // An empty skin file name means no skin: the platform's own look.
    std::string SkinFileName = "VOLANDRIX.skinres";
    std::string SkinName = "VOLANDRIX";
    // Not in the settings file: whether the user's autostart entry starts this very program.
    bool AutoStart = false;

    TDatabaseSettings Database;
    TConnectionSettings Connection;
    TContactFilterSettings ContactFilter;

    friend bool operator==(const TSettings&, const TSettings&) = default;
};
