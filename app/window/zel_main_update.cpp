// The question after a successful groupware connection test whether to install the release it found, and the
// installation in a worker behind the wait overlay.

#include <exception>
#include <string>

#include "app/update/zel_update.h"
#include "app/window/zel_data.h"
#include "app/window/zel_main.h"
#include "foundation/ansi.h"
#include "jobbase/zel_lang.h"
#include "ui/rpcthread/zel_rpcsimplethread.h"
#include "ui/zel_messagedlg.h"
#include "ui/zel_startjob.h"

void TZelMain::UpdateApplication(const std::string& version) {
    const TModalResult answer = ShowCustomMessageDlg(
        ZelLangText("TZelMain.UpdateAvailableTitle", "Aktualisierung verfügbar"_ansi),
        ZelLangText(
            "TZelMain.UpdateAvailableMessage",
            "Es ist eine Aktualisierung für die Anwendung verfügbar. Soll diese heruntergeladen und installiert "
            "werden?"_ansi),
        mkConfirmation, {ZelLangText("TZelMain.YesContinue", "Ja, fortfahren"), ZelLangText("TZelMain.No", "Nein")});
    if (answer != 100) return;
    // The restarted program must find what was entered by hand, and not start in the set-up mode again.
    if (settings_.InitialSetup) SaveSettings();

    const TZelUpdateOptions options =
        MakeUpdateOptions(ZelData->Deployment(), ZelData->ProgramDir(), ZelData->TempDir());
    TZelLogFile* log = logFile_.get();
    StartJob(TZelRpcSimpleThread::Create(this, panelMain_, pool_),
             TZelJob<>{
                 .Caption = ZelLangText("TZelMain.UpdateApplicationAction", "Anwendung aktualisieren"),
                 .Detail = ZelLangText(
                     "TZelMain.UpdateApplicationStatus",
                     "Ein neuere Version wird heruntergeladen und die Anwendung aktualisiert, bitte warten..."),
                 .ShowCancel = false,
                 .OnFailed =
                     [](const std::exception_ptr& exception) {
                         ShowJobError("TZelMain.UpdateApplicationCaption", "Anwendung aktualisieren",
                                      "TZelMain.UpdateApplicationError1",
                                      "Fehler beim Herunterladen und Aktualisieren der Anwendung!",
                                      "TZelMain.UpdateApplicationError2", exception);
                     },
             },
             [options, log, version](TZelJobProgress& job, TZelRpcClient& /*client*/) {
                 TZelUpdater(options, log, &job).UpdateApplicationExecute(version);
             });
}
