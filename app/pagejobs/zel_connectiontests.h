#pragma once

// The two connection tests of the settings window. Each takes the values that the window's pages hold at the
// moment of the click, not the saved settings, and throws what went wrong with the real cause in its message.

#include <functional>
#include <optional>
#include <string>

#include "app/erp/erp_connection.h"
#include "jobbase/zel_jobprogress.h"

class TZelRpcClient;

// Logs in to the ERP's SQL Server and counts the customers, so that a database without the ERP's tables fails too.
void CheckDatabaseExecute(const TErpConnectionSettings& settings, TZelJobProgress& job);

// The updater's part of the groupware test: after the server has answered, the version of a newer release that fits
// the server, or none. Throws when the release list cannot be read or is not valid; may poll job to stop early.
using TZelUpdateCheck = std::function<std::optional<std::string>(TZelJobProgress& job, TZelRpcClient& client)>;

struct TZelConnectionTestResult {
    bool UpdateAvailable = false;
    std::string UpdateVersion;
};

// Asks the server for its information, which makes the client connect and log in, then runs checkForUpdate when
// there is one. Throws the client's error, or the update check's.
TZelConnectionTestResult CheckConnectionExecute(TZelJobProgress& job, TZelRpcClient& client,
                                                const TZelUpdateCheck& checkForUpdate);
