// The connection tests of the two connection pages. Each runs in a worker under the wait overlay of the window's
// content, with the values that the page holds at the click, and reports in the message dialog.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/control/zel_countdown.h"
#include "app/control/zel_synccontroller.h"
#include "app/erp/erp_settings.h"
#include "app/pagejobs/zel_connectiontests.h"
#include "app/settings/settings_file.h"
#include "app/update/zel_update.h"
#include "app/window/zel_data.h"
#include "app/window/zel_main.h"
#include "app/window/zel_page_helpers.h"
#include "foundation/ansi.h"
#include "jobbase/zel_lang.h"
#include "ui/rpcthread/zel_rpcsimplethread.h"
#include "ui/zel_messagedlg.h"
#include "ui/zel_startjob.h"

namespace {

void ShowTestSucceeded(const char* titleKey, const char* okKey) {
    ShowMessageDlg(ZelLangText(titleKey, "Verbindung testen"),
                   ZelLangText(okKey, "Der Verbindungstest wurde erfolgreich durchgeführt."_ansi), mkInformation,
                   {mrOk});
}

} // namespace

void TZelMain::ShowJobError(const char* titleKey, std::string_view title, const char* firstLineKey,
                            std::string_view firstLine, const char* causeKey, const std::exception_ptr& exception) {
    const std::string cause = FormatText(ZelLangText(causeKey, "Fehlermeldung: %s"), ExceptionText(exception));
    ShowMessageDlg(ZelLangText(titleKey, title), ZelLangText(firstLineKey, firstLine) + "\r\n" + cause, mkError,
                   {mrOk});
}

TZelUpdateCheck TZelMain::ReleaseCheck() const {
    const TZelUpdateOptions update =
        MakeUpdateOptions(ZelData->Deployment(), ZelData->ProgramDir(), ZelData->TempDir());
    TZelLogFile* log = logFile_.get();
    return [update, log](TZelJobProgress& job, TZelRpcClient& client) {
        return TZelUpdater(update, log, &job).CheckForUpdate(client);
    };
}

void TZelMain::CheckDatabase() {
    const TErpConnectionSettings erp = ErpConnectionSettings(GatherSettings().Database, ZelData->Deployment().CaFile);
    // Like every job of the window it borrows a groupware client, which this one leaves alone.
    StartJob(TZelRpcSimpleThread::Create(this, panelMain_, pool_),
             TZelJob<>{
                 .Caption = ZelLangText("TZelMain.CheckDatabaseCaption", "Verbindung testen"),
                 .Detail = ZelLangText("TZelMain.CheckDatabaseStatus",
                                       "Die Verbindung zum KRV MS-SQL Server wird hergestellt, bitte warten..."),
                 .OnDone =
                     [](bool success) {
                         if (success) ShowTestSucceeded("TZelMain.CheckDatabaseCaption", "TZelMain.CheckDatabaseOk");
                     },
                 .OnFailed =
                     [](const std::exception_ptr& exception) {
                         ShowJobError("TZelMain.CheckDatabaseCaption", "Verbindung testen",
                                      "TZelMain.CheckDatabaseError1",
                                      "Es konnte keine Verbindung zum KRV MS-SQL Server hergestellt werden!",
                                      "TZelMain.CheckDatabaseError2", exception);
                     },
             },
             [erp](TZelJobProgress& job, TZelRpcClient& /*client*/) { CheckDatabaseExecute(erp, job); });
}

void TZelMain::cxButtonTestConnectionClick() {
    sync_->ApplyRpcClientSettings();
    CheckConnection();
}

void TZelMain::CheckConnection() {
    StartJob(TZelRpcSimpleThread::Create(this, panelMain_, pool_),
             TZelJob<TZelConnectionTestResult>{
                 .Caption = ZelLangText("TZelMain.CheckConnectionCaption", "Verbindung testen"),
                 .Detail = ZelLangText("TZelMain.CheckConnectionStatus",
                                       "Die Verbindung zum VOLANDRIX Server wird hergestellt, bitte warten..."),
                 .OnDone =
                     [this](bool success, const std::optional<TZelConnectionTestResult>& result) {
                         CheckConnectionTerminate(success && result, result.value_or(TZelConnectionTestResult{}));
                     },
                 .OnFailed =
                     [](const std::exception_ptr& exception) {
                         ShowJobError("TZelMain.CheckConnectionCaption", "Verbindung testen",
                                      "TZelMain.CheckConnectionError1",
                                      "Es konnte keine Verbindung zum VOLANDRIX Server hergestellt werden!",
                                      "TZelMain.CheckConnectionError2", exception);
                     },
             },
             [check = connectionTestUpdater_.CheckForUpdate, connection = GatherSettings().Connection](
                 TZelJobProgress& job, TZelRpcClient& client) {
                 CheckPasswordEntered(connection);
                 return CheckConnectionExecute(job, client, check);
             });
}

void TZelMain::CheckConnectionTerminate(bool success, const TZelConnectionTestResult& result) {
    if (!success) return;
    ShowTestSucceeded("TZelMain.CheckConnectionCaption", "TZelMain.CheckConnectionOk");
    if (!result.UpdateAvailable) return;
    if (connectionTestUpdater_.UpdateApplication) {
        connectionTestUpdater_.UpdateApplication(result.UpdateVersion);
    } else {
        UpdateApplication(result.UpdateVersion);
    }
}
