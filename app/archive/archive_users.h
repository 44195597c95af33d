#pragma once

// The users of the archive set-up: the administrator and the SMTP relay user that every groupware server has, and
// the archive login through which the web client shows the filed documents. Both the relay user and the archive
// login get a new password in every run.

#include <cstdint>
#include <string>

class TZelRpcClient;
struct TRpcServerInfo;

// Ten digits and upper-case letters from the system's cryptographic random source.
std::string GeneratePassword();

// The profile "Standard", else the first whose name begins with "Mitarbeiter"; 0 when there is neither.
std::int32_t GetDefaultProfileId(TZelRpcClient& client);

struct TArchiveUsers {
    std::int32_t AdminId = 0;
    std::int32_t RelayId = 0;
    std::string RelayPassword;
    std::int32_t ArchiveUserId = 0;
    std::string ArchiveUserName;
    std::string ArchivePassword;
};

// Throws EArchiveSetupError when the profile, the administrator or the relay user is missing.
TArchiveUsers EnsureArchiveUsers(TZelRpcClient& client);

// The web client's address that logs the archive login in at once.
std::string ArchiveAutoLoginUrl(const TRpcServerInfo& server, const std::string& userName, const std::string& password);
