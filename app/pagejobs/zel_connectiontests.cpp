#include "app/pagejobs/zel_connectiontests.h"

#include <stdexcept>

#include "app/pagejobs/zel_joberpconnection.h"
#include "foundation/ansi.h"
#include "jobbase/zel_lang.h"
#include "rpc/api/rpc_infolib_intf.h"

void CheckDatabaseExecute(const TErpConnectionSettings& settings, TZelJobProgress& job) {
    TZelJobErpConnection connection(settings, job);
    const TErpQueryResult result = connection->Query(R"(SELECT COUNT(*) FROM "dbo"."tKunde";)");
    if (result.RowCount() != 1) throw std::runtime_error(R"(Error reading row count from table "dbo.tKunde".)");
}

TZelConnectionTestResult CheckConnectionExecute(TZelJobProgress& job, TZelRpcClient& client,
                                                const TZelUpdateCheck& checkForUpdate) {
    job.SetCaption(ZelLangText("TZelMain.CheckConnectionAction", "Verbindung testen"));
    job.SetDetail(ZelLangText("TZelMain.CheckConnectionStatus",
                              "Die Verbindung zum VOLANDRIX Server wird überprüft, bitte warten..."_ansi));
    job.SetMax(100);
    job.SetPosition(50);

    // Whatever the update check does, the test has reached the server and logged in only after a call of its own.
    TRpcInfo info(client);
    static_cast<void>(info.GetServerInfo(false));

    TZelConnectionTestResult result;
    if (checkForUpdate) {
        if (std::optional<std::string> version = checkForUpdate(job, client)) {
            result.UpdateAvailable = true;
            result.UpdateVersion = std::move(*version);
        }
    }
    return result;
}
