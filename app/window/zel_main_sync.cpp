// The synchronisation switch, its countdown, the pool's configuration and the pass's worker.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <utility>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include "app/sync/zel_sync.h"
#include "app/sync/zel_syncerp.h"
#include "app/update/zel_update.h"
#include "app/window/zel_countdown.h"
#include "app/window/zel_data.h"
#include "app/window/zel_main.h"
#include "app/window/zel_page_helpers.h"
#include "foundation/ansi.h"
#include "foundation/datetime.h"
#include "foundation/zel_logfile.h"
#include "foundation/zel_utils.h"
#include "jobbase/zel_lang.h"
#include "rpc/zel_rpcclientmanager.h"
#include "ui/rpcthread/zel_rpcsimplethread.h"
#include "ui/zel_startjob.h"
#include "ui/zel_status.h"

// What the pass's worker hands to the main thread: the row versions it reached and the message of the last failed
// contact. The worker may outlive a switch-off by the rest of its step, so it holds this, not the window.
struct TZelMain::TPassShared {
    std::mutex Lock;
    std::int64_t LastCustomerRowVersion = 0;
    std::int64_t LastSupplierRowVersion = 0;
    std::string LastSyncError;
    // What a pass leaves for the next one; the main thread reads it when a pass starts and writes it when one ends.
    TZelSyncState CarriedOver;
};

namespace {

TDateTime NextRun(int intervalMinutes) {
    TDateTime next = Now();
    next.Days += intervalMinutes / (24.0 * 60.0);
    return next;
}

} // namespace

std::shared_ptr<TZelMain::TPassShared> TZelMain::NewPassShared() {
    return std::make_shared<TPassShared>();
}

void TZelMain::StoreRowVersions(const TSettings& settings) {
    const std::lock_guard lock(passShared_->Lock);
    passShared_->LastCustomerRowVersion = settings.LastCustomerRowVersion;
    passShared_->LastSupplierRowVersion = settings.LastSupplierRowVersion;
}

void TZelMain::ForgetCarriedOver() {
    passShared_->CarriedOver = TZelSyncState();
}

void TZelMain::TakeRowVersions(TSettings& settings) const {
    const std::lock_guard lock(passShared_->Lock);
    settings.LastCustomerRowVersion = passShared_->LastCustomerRowVersion;
    settings.LastSupplierRowVersion = passShared_->LastSupplierRowVersion;
}

void TZelMain::FinishPassGently() {
    if (!syncRunning_) return;
    if (const auto worker = passWorker_.lock()) worker->State().StopAfterStep();
    // Long enough for one contact; a pass that hangs is aborted by the switch-off that follows.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (syncRunning_ && std::chrono::steady_clock::now() < deadline) {
        if (SimpleThreadManager != nullptr) SimpleThreadManager->WaitStep(20);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

bool TZelMain::SyncActive() const {
    return active_ != nullptr && active_->isChecked();
}

void TZelMain::dxBBActiveClick() {
    const int interval = GatherSettings().Interval;
    secondsLeft_ = interval * 60;
    if (SyncActive()) {
        synchronizeContacts_.start();
        if (suspended_) {
            ShowNextRun(TCountdownMoment::Resume);
        } else {
            ZelStatus->ResetStatus(ZelLangText("TZelMain.Initializing", "Initialisiere..."));
        }
        ApplyRpcClientSettings();
        if (!suspended_) StartSyncPass();
        trayIcon_->setIcon(ZelData->TrayIcon(1));
        Log("Synchronization activated");
    } else {
        synchronizeContacts_.stop();
        if (SimpleThreadManager != nullptr) SimpleThreadManager->AbortAll();
        pool_.CancelAll();
        pool_.ResetConnections();
        syncRunning_ = false;
        if (!destroying_ && ZelStatus != nullptr) {
            ZelStatus->ResetStatus(ZelLangText("TZelMain.Inactive", "KRV-Fenwix ist inaktiv."));
        }
        trayIcon_->setIcon(ZelData->TrayIcon(0));
        Log("Synchronization deactivated");
    }
}

void TZelMain::SynchronizeContactsTimer() {
    if (secondsLeft_ <= 0) {
        StartSyncPass();
        return;
    }
    --secondsLeft_;
    ZelStatus->SetProgressText(CountdownText(secondsLeft_, TCountdownMoment::Tick));
    ZelStatus->SetProgressPosition(ZelStatus->GetProgressMax() - secondsLeft_);
}

void TZelMain::ApplyRpcClientSettings() {
    const TConnectionSettings connection = GatherSettings().Connection;
    TZelRpcPoolSettings settings;
    switch (connection.ProtocolKind) {
        case TProtocolKind::Rpcp: settings.ProtocolKind = pkRpcp; break;
        case TProtocolKind::XmlRpc: settings.ProtocolKind = pkXmlRpc; break;
        case TProtocolKind::JsonRpc: settings.ProtocolKind = pkJsonRpc; break;
    }
    const std::string version = GetFileVersionStr(GetProgramFile(), false);
    if (!version.empty()) settings.ClientVersion = version;
    settings.Host = connection.Host;
    settings.Port = static_cast<std::uint16_t>(connection.Port);
    settings.UseTlsForRpcp = connection.UseEncryption;
    settings.UseTlsForHttp = connection.UseEncryption;
    settings.UseCredentials = true;
    settings.UserName = instanceId_ + "-" + connection.Username;
    settings.Password = connection.Password;
    settings.ConnectTimeout = connection.ConnectTimeout * 1000;
    settings.ReadTimeout = connection.ReadTimeout * 1000;
    settings.PoolSize = connection.PoolSize;
    settings.Compress = connection.UseCompression;
    settings.DataDirectory = ZelData->TempDir();
    settings.CaFile = ZelData->Deployment().CaFile;
    pool_.Configure(std::move(settings));
}

void TZelMain::ShowSyncError() {
    if (!SyncActive() || ZelStatus == nullptr) return;
    std::string message;
    {
        const std::lock_guard lock(passShared_->Lock);
        message = passShared_->LastSyncError;
    }
    ZelStatus->ShowNotification(ZelLangText("TZelMain.SynchronizeErrorText", "Es ist ein Fehler aufgetreten:") + " " +
                                message);
}

void TZelMain::StartSyncPass() {
    if (syncRunning_) return;
    syncRunning_ = true;
    synchronizeContacts_.stop();

    TSettings settings = GatherSettings();
    const std::filesystem::path dataDir = place_.DataDir;
    const std::shared_ptr<TPassShared> shared = passShared_;
    TZelSyncHooks hooks = ErpSyncHooks(settings.Database, ZelData->Deployment().CaFile, dataDir);
    // The row versions reached are the window's too, for the next pass and for "Speichern und schließen".
    hooks.SaveRowVersions = [shared, save = std::move(hooks.SaveRowVersions)](const TZelSyncState& reached) {
        {
            const std::lock_guard lock(shared->Lock);
            shared->LastCustomerRowVersion = reached.LastCustomerRowVersion;
            shared->LastSupplierRowVersion = reached.LastSupplierRowVersion;
        }
        save(reached);
    };
    // One updater for the pass's check and installation, so that cancelling the pass ends either at once.
    const auto updater = std::make_shared<TZelUpdater>(
        MakeUpdateOptions(ZelData->Deployment(), ZelData->ProgramDir(), ZelData->TempDir()), logFile_.get());
    hooks.CheckForUpdate = [updater](TZelRpcClient& client) { return updater->CheckForUpdate(client); };
    hooks.InstallUpdate = [updater](const std::string& version) { updater->InstallUpdate(version); };
    hooks.AbortUpdate = [updater] { updater->Abort(); };
    QPointer<TZelMain> self(this);
    hooks.ContactFailed = [shared, self](const std::string& message) {
        {
            const std::lock_guard lock(shared->Lock);
            shared->LastSyncError = message;
        }
        // The window lives until every worker has ended; the signal is queued to the main thread.
        if (self) Q_EMIT self->WMUser();
    };

    auto pass = std::make_shared<TZelSyncPass>(std::move(settings), dataDir, lastUpdateCheck_, std::move(hooks),
                                               logFile_.get());
    pass->CarryOver(shared->CarriedOver);
    auto thread = TZelRpcSimpleThread::Create(this, nullptr, pool_);
    // The bar shows the position among the contacts; the bytes of each call would overwrite it.
    thread->SetTransferProgress(false);
    thread->SetOnProgress(
        [this](TZelSimpleThread& /*worker*/, const TZelSimpleThreadProgress& progress) { SyncPassProgress(progress); });
    passWorker_ = StartJob(std::move(thread),
                           TZelJob<>{
                               .Position = 0,
                               .OnDone =
                                   [this, pass, shared](bool success) {
                                       // The next pass checks for an update an hour after this one's check.
                                       lastUpdateCheck_ = pass->State().LastUpdateCheck;
                                       shared->CarriedOver = pass->State();
                                       SyncPassTerminate(success);
                                   },
                               .OnFailed =
                                   [this, pass](const std::exception_ptr& exception) {
                                       lastUpdateCheck_ = pass->State().LastUpdateCheck;
                                       SyncPassError(exception);
                                   },
                           },
                           [pass](TZelJobProgress& job, TZelRpcClient& client) {
                               // The database and the update are aborted as soon as the job is, whatever they wait on.
                               const std::stop_callback abortWaits(job.CancelToken(), [&pass] { pass->Abort(); });
                               pass->SyncPassExecute(job, client);
                           });
}

std::string TZelMain::NextRunText() const {
    return FormatText(ZelLangText("TZelMain.NextUpdate", "Nächster Abgleich: %s Uhr."_ansi),
                      DateTimeToDisplayStr(*nextRun_, false));
}

void TZelMain::ShowNextRun(TCountdownMoment moment) {
    nextRun_ = NextRun(GatherSettings().Interval);
    ZelStatus->SetStatusText(NextRunText());
    ZelStatus->SetProgressText(CountdownText(secondsLeft_, moment));
    ZelStatus->SetProgressMax(secondsLeft_);
    ZelStatus->SetProgressPosition(0);
}

void TZelMain::SyncPassTerminate(bool /*success*/) {
    const int interval = GatherSettings().Interval;
    secondsLeft_ = interval * 60;
    if (SyncActive()) Log("Next synchronization in " + std::to_string(interval) + " minutes");
    if (SyncActive()) synchronizeContacts_.start();
    syncRunning_ = false;
    if (!closing_ && !destroying_ && ZelStatus != nullptr) ShowNextRun(TCountdownMoment::Tick);
}

void TZelMain::SyncPassError(const std::exception_ptr& exception) {
    const std::string message = ExceptionText(exception);
    logFile_->LogWithLevel("Synchronization failed: " + message, llError);
    {
        const std::lock_guard lock(passShared_->Lock);
        passShared_->LastSyncError = message;
    }
    ShowSyncError();
    secondsLeft_ = GatherSettings().Interval * 60;
    if (SyncActive()) synchronizeContacts_.start();
}

void TZelMain::SyncPassProgress(const TZelSimpleThreadProgress& progress) {
    if (ZelStatus == nullptr) return;
    if (progress.Caption.empty() && progress.Detail.empty()) {
        ZelStatus->ResetStatus(ZelLangText("TZelMain.NothingToDo", "Nichts zu tun."));
        return;
    }
    std::string text = "0%";
    if (progress.Max > 0) {
        text = std::to_string(RoundHalfEven(100.0 * progress.Position / progress.Max)) + "%";
    }
    if (progress.Max > 262143 && progress.Position > 0 && progress.RateStartCounter > 0 && progress.RateCounter > 0 &&
        progress.RateStartCounter != progress.RateCounter) {
        const double seconds = PerfSecondsBetween(progress.RateStartCounter, progress.RateCounter);
        if (seconds > 0) {
            const auto rate = static_cast<std::int64_t>(std::llround(progress.Position / seconds));
            const auto eta =
                static_cast<std::uint32_t>(std::llround(seconds * progress.Max / progress.Position - seconds));
            text += " (" + FormatByteSize(rate) + "/s " + FormatDuration(eta, false, false) + " ETA)";
        } else {
            text += " (" + FormatByteSize(0) + "/s " + FormatDuration(0, false, false) + " ETA)";
        }
    }
    ZelStatus->SetProgressText(text);
    ZelStatus->SetStatusText(progress.Caption);
    ZelStatus->SetProgressMax(progress.Max);
    ZelStatus->SetProgressPosition(progress.Position);
}
