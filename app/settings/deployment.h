#pragma once

// The values that belong to whoever ships the program: the section [Deployment] of Deployment.ini beside the
// program, or of the file that the environment variable FENWIX_DEPLOYMENT names. Every key is optional; an absent
// key is the empty value. No secret is compiled in.

#include <filesystem>
#include <optional>
#include <string>

struct TDeployment {
    // The key of the enciphered settings; when the file has none, the installation's own (LocalSystemPassword).
    std::string SystemPassword;
    // PEM certificates that every TLS connection trusts beside the system's. A relative path counts from the folder
    // of the deployment file.
    std::filesystem::path CaFile;
    // host[:port] of the release list, the setup download and the storage service.
    std::string MakerHost;
    // Enciphered with the system password; DecipheredDeploymentValue gives them when they are used.
    std::string StorageUser;
    std::string StoragePassword;
    std::string ErpMailPassword;
    std::string ErpMailSalt;
    // The Base64 text of a 32-byte Ed25519 key; checked for that form when read.
    std::string UpdatePublicKey;
    std::filesystem::path ClientInstallDir;
    // Not a key of the file: the installation's own system password was made at this start, so any password that
    // the settings hold enciphered was enciphered with another key and would decipher to garbage.
    bool SystemPasswordIsNew = false;

    friend bool operator==(const TDeployment&, const TDeployment&) = default;
};

// The file that FENWIX_DEPLOYMENT names, when it is set and not empty.
std::optional<std::filesystem::path> NamedDeploymentFile();

// NamedDeploymentFile(), else Deployment.ini in programDir.
std::filesystem::path DeploymentFileName(const std::filesystem::path& programDir);

// The values of the file; a missing file gives every value empty unless it mustExist. Throws std::runtime_error for
// a missing file that must exist, a name that is no readable file, a file without a line [Deployment] (in any form
// that the ini layer reads), and an UpdatePublicKey that is not the Base64 text of 32 bytes, and the file layer's
// error for a file that cannot be read.
TDeployment ReadDeployment(const std::filesystem::path& fileName, bool mustExist = false);

// The installation's own system password, kept private to the user in dataDir. The first call makes a random one
// (and sets *made); later calls read it. Throws when it cannot be kept, or when the file kept there is not one (it
// is never replaced: the settings were enciphered with it).
std::string LocalSystemPassword(const std::filesystem::path& dataDir, bool* made = nullptr);

// Reads the deployment file (the named one must exist), takes the installation's own system password when the file
// has none, and makes it the system password of EncodeWithSystemPassword and DecodeWithSystemPassword.
TDeployment LoadDeployment();

// The plain text of one of the enciphered values; empty when the value is absent or was not enciphered with the
// system password in use, which its user then reports as a value that is not configured.
std::string DecipheredDeploymentValue(const std::string& enciphered);
