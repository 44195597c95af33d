#pragma once

// The one-time download of the initial set-up: with the installation key that the administrator made in the
// groupware's web client, the maker's storage service hands out the connection data of the ERP database and of the
// groupware server once and deletes them. The job sees no widget; the window fills its fields from the result.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "app/settings/settings.h"

class TZelJobProgress;

struct TStorageServiceOptions {
    // host[:port] of the maker's web services.
    std::string MakerHost;
    // The service's Basic authentication, enciphered with the system password as the deployment file holds it.
    std::string StorageUser;
    std::string StoragePassword;
    std::filesystem::path CaFile;
};

struct TInitialSetupData {
    TDatabaseSettings Database;     // host, port, database, user name, password; the rest stays as it is
    TConnectionSettings Connection; // host, user name, password
};

// A failure of the set-up that the user cannot mend by anything but a new key. Its message names the cause and
// never a key, a password or a token, so it may go to the log.
class EInitialSetupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The storage service's address of the key's data; the key is percent-encoded.
std::string StorageDataUrl(const std::string& makerHost, const std::string& installationKey);

// Reads the service's answer (UTF-8 JSON). Throws EInitialSetupError "Invalid config data payload" when it is no
// object, lacks one of its two parts or holds an object or a list where a value belongs; a member left out reads
// as empty, a number or truth value where text belongs as its text.
TInitialSetupData ParseSetupData(const std::string& answer);

// Fetches and spends the key's data. Throws EInitialSetupError when the service is not configured, cannot be
// reached or answers otherwise than with the data; its message may go to the log.
TInitialSetupData DownloadSetupData(const TStorageServiceOptions& options, const std::string& installationKey,
                                    TZelJobProgress& progress);

// The text of the failure dialog, whatever the failure: the user can only start again with a new key, and the
// cause goes to the log.
std::string InitialSetupErrorText();

// The settings that a completed initial set-up starts with: the downloaded connections and the fixed defaults. The
// row versions stay: they start anew only together with the key maps, through the window's reset of the
// synchronisation.
void ApplyInitialSetupData(TSettings& settings, const TInitialSetupData& data);
