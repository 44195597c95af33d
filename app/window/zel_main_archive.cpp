// The initial set-up by installation key and the archive set-up. Both run in workers under the wait overlay of the
// window's content; the download hands back only the connection data, and the archive job only what its result
// dialog shows. Nothing is saved until the archive set-up has succeeded, so a failed set-up starts anew next time.

#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>

#include "app/archive/archive_setup.h"
#include "app/archive/initial_setup.h"
#include "app/control/zel_synccontroller.h"
#include "app/erp/erp_settings.h"
#include "app/window/zel_data.h"
#include "app/window/zel_main.h"
#include "app/window/zel_page_helpers.h"
#include "app/window/zel_pages.h"
#include "foundation/ansi.h"
#include "foundation/zel_logfile.h"
#include "foundation/zel_utils.h"
#include "jobbase/zel_folders.h"
#include "jobbase/zel_lang.h"
#include "rpc/zel_rpcclientmanager.h"
#include "ui/rpcthread/zel_rpcsimplethread.h"
#include "ui/zel_baritem.h"
#include "ui/zel_messagedlg.h"
#include "ui/zel_pagecontrol.h"
#include "ui/zel_qstring.h"
#include "ui/zel_simplethread.h"
#include "ui/zel_startjob.h"

void TZelMain::WireSetup() {
    connect(setupPage_->Setup(), &QPushButton::clicked, this, [this] { StartInitialSetup(); });
    connect(setupPage_->SetupByHand(), &QPushButton::clicked, this, [this] { cxButtonSetup2Click(); });
    connect(settingsPage_->ManualSetup(), &QPushButton::clicked, this, [this] { cxButtonManualSetupClick(); });
    for (QLineEdit* field :
         {databasePage_->Host(), databasePage_->Database(), databasePage_->Username(), databasePage_->Password(),
          connectionPage_->Host(), connectionPage_->Username(), connectionPage_->Password()}) {
        connect(field, &QLineEdit::textChanged, this, [this] { ConnectionFieldsChanged(); });
    }
    ConnectionFieldsChanged();
}

void TZelMain::ConnectionFieldsChanged() {
    const bool complete = !databasePage_->Host()->text().isEmpty() && !databasePage_->Database()->text().isEmpty() &&
                          !databasePage_->Username()->text().isEmpty() &&
                          !databasePage_->Password()->text().isEmpty() && !connectionPage_->Host()->text().isEmpty() &&
                          !connectionPage_->Username()->text().isEmpty() &&
                          !connectionPage_->Password()->text().isEmpty();
    settingsPage_->ManualSetup()->setEnabled(complete);
}

void TZelMain::cxButtonSetup2Click() {
    for (int i = 0; i < pageControl_->count(); ++i) {
        pageControl_->setTabVisible(i, pageControl_->widget(i) != setupPage_);
    }
    saveAndClose_->setVisible(true);
    UpdateCaption();
    pageControl_->setCurrentWidget(settingsPage_);
}

void TZelMain::cxButtonManualSetupClick() {
    const std::string text =
        ZelLangText("TZelMain.ManualSetupMessage1",
                    "ACHTUNG: Die manuelle/nachträgliche Einrichtung von KRV-Archive verändert die bestehende "
                    "VOLANDRIX und KRV-Wawi Konfiguration. "_ansi) +
        "\r\n" +
        ZelLangText("TZelMain.ManualSetupMessage2",
                    "Evtl. funktioniert das System anschließend ohne händische Nachkorrektur nur noch eingeschränkt. "
                    "Möchtest Du trotzdem fortfahren?"_ansi);
    const TModalResult answer = ShowCustomMessageDlg(
        ZelLangText("TZelMain.ManualSetupTitle", "KRV-Archive manuell einrichten"), text, mkConfirmation,
        {ZelLangText("TZelMain.YesContinue", "Ja, fortfahren"), ZelLangText("TZelMain.No", "Nein, abbrechen")});
    if (answer == 100) SetupKrvArchive();
}

void TZelMain::StartInitialSetup() {
    const std::string installationKey = setupPage_->InstallationKey();
    const TDeployment& deployment = ZelData->Deployment();
    TStorageServiceOptions options;
    options.MakerHost = deployment.MakerHost;
    options.StorageUser = deployment.StorageUser;
    options.StoragePassword = deployment.StoragePassword;
    options.CaFile = deployment.CaFile;

    Log("Initial set-up started");
    StartJob(
        TZelSimpleThread::Create(this, panelMain_),
        TZelJob<TInitialSetupData>{
            .Caption = ZelLangText("TZelMain.InitialSetupCaption", "Ersteinrichtung KRV-Fenwix"),
            .Detail = ZelLangText("TZelMain.InitialSetupStatus",
                                  "Die automatische Ersteinrichtung wird durchgeführt, bitte warten..."_ansi),
            .OnDone =
                [this](bool success, const std::optional<TInitialSetupData>& setupData) {
                    if (success && setupData) InitialSetupTerminate(*setupData);
                },
            .OnFailed = [this](const std::exception_ptr& exception) { InitialSetupError(exception); },
        },
        [options, installationKey](TZelJobProgress& job) { return DownloadSetupData(options, installationKey, job); });
}

void TZelMain::InitialSetupTerminate(const TInitialSetupData& setupData) {
    TSettings settings = GatherSettings();
    ApplyInitialSetupData(settings, setupData);
    settingsPage_->ShowSettings(settings);
    settingsPage_->ResetSync()->setChecked(true);
    databasePage_->ShowSettings(settings.Database);
    connectionPage_->ShowSettings(settings.Connection);
    Log("Initial set-up: connection data received, the archive set-up starts");
    SetupKrvArchive();
}

void TZelMain::InitialSetupError(const std::exception_ptr& exception) {
    // The user can only start again with a new key, so the dialog says that much; the cause is for the log.
    LogFile().LogWithLevel("Initial set-up failed: " + ExceptionText(exception), llError);
    ShowMessageDlg(ZelLangText("TZelMain.InitialSetupCaption", "Ersteinrichtung KRV-Archive"), InitialSetupErrorText(),
                   mkError, {mrOk});
}

TArchiveSetupOptions TZelMain::ArchiveSetupOptions() const {
    const TSettings settings = GatherSettings();
    const TDeployment& deployment = ZelData->Deployment();
    TArchiveSetupOptions options;
    options.Database = ErpConnectionSettings(settings.Database, deployment.CaFile);
    options.SelectedContactGroup = settings.SelectedContactGroup;
    options.ClientInstallDir = ZelData->ClientInstallDir();
    options.ResourcesDir = FindFolderUpwards(ZelData->ProgramDir(), "Resources");
    options.ErpMailPassword = deployment.ErpMailPassword;
    options.ErpMailSalt = deployment.ErpMailSalt;
    return options;
}

void TZelMain::SetupKrvArchive() {
    sync_->ApplyRpcClientSettings();
    const TArchiveSetupOptions options = ArchiveSetupOptions();
    Log("Archive set-up started");
    StartJob(
        TZelRpcSimpleThread::Create(this, panelMain_, pool_),
        TZelJob<TArchiveSetupResult>{
            .Caption = ZelLangText("TZelMain.ManualSetupCaption", "KRV-Archive/Workflows einrichten"),
            .Detail = ZelLangText("TZelMain.ManualSetupStatus1",
                                  "Die KRV-Archive Konfiguration wird durchgeführt, bitte warten..."_ansi),
            .Position = 0,
            .ShowCancel = false,
            .OnDone =
                [this](bool success, const std::optional<TArchiveSetupResult>& result) {
                    if (success && result) SetupKrvArchiveTerminate(*result);
                },
            .OnFailed = [this](const std::exception_ptr& exception) { SetupKrvArchiveError(exception); },
        },
        [options](TZelJobProgress& job, TZelRpcClient& client) { return ::SetupKrvArchive(options, client, job); });
}

void TZelMain::SetupKrvArchiveError(const std::exception_ptr& exception) {
    std::string text;
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& error) {
        text = ArchiveSetupErrorText(error);
    } catch (...) {
        text = ArchiveSetupErrorText(std::runtime_error("Unknown exception"));
    }
    LogFile().LogWithLevel("Archive set-up failed: " + ExceptionText(exception), llError);
    ShowMessageDlg(ZelLangText("TZelMain.SetupKrvCaption", "KRV-Archive einrichten"), text, mkError, {mrOk});
}

void TZelMain::SetupKrvArchiveTerminate(const TArchiveSetupResult& result) {
    SaveSettings();
    // The user name may go to the log; the password and the auto-login address that holds it never do.
    Log("Archive set-up finished, archive login " + result.ArchiveUserName);
    const TModalResult answer = ShowCustomMessageDlg(
        ZelLangText("TZelMain.SetupKrvCaption", "KRV-Archive einrichten"), ArchiveSetupResultText(result),
        mkInformation,
        {ZelLangText("TZelMain.OpenKrvArchive", "KRV-Archive jetzt öffnen"_ansi),
         ZelLangText("TZelMain.CopyPassword", "Kennwort kopieren"), ZelLangText("TZelMain.CloseSetup", "Schliessen")});
    if (answer == 100) {
        if (IsOpenableArchiveUrl(result.ArchiveUrl)) {
            if (!StartViaShell(result.ArchiveUrl, TShowWindow::Hidden))
                Log("The archive's address could not be opened");
        } else {
            Log("The archive's address was not opened: it is no web address");
        }
    } else if (answer == 101) {
        QApplication::clipboard()->setText(AnsiToQString(result.ArchivePassword));
    }
    if (pageControl_->currentWidget() == setupPage_) {
        // The set-up is done: the window gives way to normal operation.
        if (isVisible()) done(mrOk);
        ShowOrStart();
    }
}
