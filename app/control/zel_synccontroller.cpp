#include "app/control/zel_synccontroller.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <stop_token>
#include <utility>

#include <QCoreApplication>
#include <QPointer>

#include "app/settings/settings_file.h"
#include "app/sync/zel_sync.h"
#include "app/sync/zel_syncerp.h"
#include "app/update/zel_update.h"
#include "foundation/zel_logfile.h"
#include "foundation/zel_utils.h"
#include "rpc/zel_rpcclientmanager.h"
#include "ui/rpcthread/zel_rpcsimplethread.h"
#include "ui/zel_simplethread.h"
#include "ui/zel_startjob.h"

// What the pass's worker hands to the main thread: the row versions it reached, the message of the last failed
// contact, and what the pass leaves for the next one. The worker may outlive a switch-off by the rest of its step,
// so it holds this, not the controller, and everything here is under the lock.
struct TZelSyncController::TPassShared {
    mutable std::mutex Lock;
    std::int64_t LastCustomerRowVersion = 0;
    std::int64_t LastSupplierRowVersion = 0;
    std::string LastSyncError;
    // Kept by the worker once its pass has ended: an aborted pass ends after its main thread's part has run, and
    // what it does until then belongs to the next pass too.
    TZelSyncState CarriedOver;
    // When the last update check began.
    std::int64_t LastUpdateCheck = 0;

    void Keep(const TZelSyncState& ended) {
        const std::lock_guard lock(Lock);
        CarriedOver = ended;
        LastUpdateCheck = ended.LastUpdateCheck;
    }
};

namespace {

TDateTime NextRunAfter(int intervalMinutes) {
    TDateTime next = Now();
    next.Days += intervalMinutes / (24.0 * 60.0);
    return next;
}

} // namespace

TZelSyncController::TZelSyncController(TZelRpcClientManager& pool, TZelSyncEnvironment environment,
                                       TSettingsSource settings, QObject* parent)
    : QObject(parent),
      pool_(pool),
      environment_(std::move(environment)),
      settings_(std::move(settings)),
      shared_(std::make_shared<TPassShared>()) {
    // The first pass that starts an hour after the program checks for an update.
    shared_->LastUpdateCheck = PerfCounter();
    synchronizeContacts_.setInterval(1000);
    connect(&synchronizeContacts_, &QTimer::timeout, this, [this] { SynchronizeContactsTimer(); });
    // Queued: the worker that reports a contact error goes on at once.
    connect(this, &TZelSyncController::ContactFailed, this, &TZelSyncController::ShowSyncError, Qt::QueuedConnection);
}

TZelSyncController::~TZelSyncController() {
    Stop();
}

void TZelSyncController::Log(const std::string& message) const {
    if (environment_.Log != nullptr) environment_.Log->Log(message);
}

int TZelSyncController::IntervalSeconds() const {
    return settings_().Interval * 60;
}

void TZelSyncController::StoreRowVersions(const TSettings& settings) {
    const std::lock_guard lock(shared_->Lock);
    shared_->LastCustomerRowVersion = settings.LastCustomerRowVersion;
    shared_->LastSupplierRowVersion = settings.LastSupplierRowVersion;
}

void TZelSyncController::TakeRowVersions(TSettings& settings) const {
    const std::lock_guard lock(shared_->Lock);
    settings.LastCustomerRowVersion = shared_->LastCustomerRowVersion;
    settings.LastSupplierRowVersion = shared_->LastSupplierRowVersion;
}

void TZelSyncController::ForgetCarriedOver() {
    const std::lock_guard lock(shared_->Lock);
    shared_->CarriedOver = TZelSyncState();
}

std::string TZelSyncController::LastSyncError() const {
    const std::lock_guard lock(shared_->Lock);
    return shared_->LastSyncError;
}

void TZelSyncController::SetActive(bool active) {
    if (active && stopped_) return;
    active_ = active;
    secondsLeft_ = IntervalSeconds();
    if (active) {
        synchronizeContacts_.start();
        if (suspended_) {
            BeginCountdown(TCountdownMoment::Resume);
        } else {
            Q_EMIT Initializing();
        }
        try {
            ApplyRpcClientSettings();
        } catch (...) {
            // The switch is on and its countdown runs, so the tray shows it on; the caller shows the error.
            Q_EMIT Switched(true);
            throw;
        }
        if (!suspended_) StartSyncPass();
        Q_EMIT Switched(true);
        Log("Synchronization activated");
    } else {
        synchronizeContacts_.stop();
        if (SimpleThreadManager != nullptr) SimpleThreadManager->AbortAll();
        pool_.CancelAll();
        pool_.ResetConnections();
        running_ = false;
        Q_EMIT Switched(false);
        Log("Synchronization deactivated");
    }
}

void TZelSyncController::SynchronizeContactsTimer() {
    if (secondsLeft_ <= 0) {
        StartSyncPass();
        return;
    }
    --secondsLeft_;
    Q_EMIT CountdownTick(secondsLeft_);
}

void TZelSyncController::BeginCountdown(TCountdownMoment moment) {
    nextRun_ = NextRunAfter(settings_().Interval);
    Q_EMIT CountdownStarted(*nextRun_, secondsLeft_, moment);
}

void TZelSyncController::ApplyRpcClientSettings() {
    const TConnectionSettings connection = settings_().Connection;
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
    settings.UserName = environment_.InstanceId + "-" + connection.Username;
    settings.Password = connection.Password;
    settings.ConnectTimeout = connection.ConnectTimeout * 1000;
    settings.ReadTimeout = connection.ReadTimeout * 1000;
    settings.PoolSize = connection.PoolSize;
    settings.Compress = connection.UseCompression;
    settings.DataDirectory = environment_.TempDir;
    settings.CaFile = environment_.Deployment.CaFile;
    pool_.Configure(std::move(settings));
}

void TZelSyncController::ShowSyncError() {
    if (!active_) return;
    Q_EMIT Failed(LastSyncError());
}

void TZelSyncController::StartSyncPass() {
    if (running_) return;
    running_ = true;
    synchronizeContacts_.stop();
    try {
        RunSyncPass();
    } catch (...) {
        // No worker runs that would end the pass: it ends here, as a failed one, so that the countdown runs again
        // and the next pass can start.
        const std::exception_ptr failure = std::current_exception();
        SyncPassTerminate(false);
        SyncPassError(failure);
    }
}

void TZelSyncController::RunSyncPass() {
    TSettings settings = settings_();
    // A stored password that cannot be used is neither sent nor replaced by garbage: the pass fails as any pass
    // fails, and says what to do, again at every pass until the password has been entered.
    CheckPasswordEntered(settings.Database);
    CheckPasswordEntered(settings.Connection);
    TakeRowVersions(settings);
    const std::filesystem::path& dataDir = environment_.DataDir;
    const std::shared_ptr<TPassShared> shared = shared_;
    TZelSyncHooks hooks = ErpSyncHooks(settings.Database, environment_.Deployment.CaFile, dataDir);
    // The row versions reached are the controller's too, for the next pass and for the settings that the window
    // saves.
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
        MakeUpdateOptions(environment_.Deployment, environment_.ProgramDir, environment_.TempDir), environment_.Log);
    hooks.CheckForUpdate = [updater](TZelRpcClient& client) { return updater->CheckForUpdate(client); };
    hooks.InstallUpdate = [updater](const std::string& version) { updater->InstallUpdate(version); };
    hooks.AbortUpdate = [updater] { updater->Abort(); };
    QPointer<TZelSyncController> self(this);
    hooks.ContactFailed = [shared, self](const std::string& message) {
        {
            const std::lock_guard lock(shared->Lock);
            shared->LastSyncError = message;
        }
        // The controller lives until every worker has ended; the signal is queued to the main thread.
        if (self) Q_EMIT self->ContactFailed();
    };

    std::shared_ptr<TZelSyncPass> pass;
    {
        const std::lock_guard lock(shared->Lock);
        pass = std::make_shared<TZelSyncPass>(std::move(settings), dataDir, shared->LastUpdateCheck, std::move(hooks),
                                              environment_.Log);
        pass->CarryOver(shared->CarriedOver);
    }
    auto thread = TZelRpcSimpleThread::Create(this, nullptr, pool_);
    // The bar shows the position among the contacts; the bytes of each call would overwrite it.
    thread->SetTransferProgress(false);
    thread->SetOnProgress([this](TZelSimpleThread& /*worker*/, const TZelSimpleThreadProgress& progress) {
        Q_EMIT PassProgress(progress);
    });
    passWorker_ = StartJob(std::move(thread),
                           TZelJob<>{
                               .Position = 0,
                               .OnDone = [this](bool success) { SyncPassTerminate(success); },
                               .OnFailed = [this](const std::exception_ptr& exception) { SyncPassError(exception); },
                           },
                           [pass, shared](TZelJobProgress& job, TZelRpcClient& client) {
                               // The database and the update are aborted as soon as the job is, whatever they wait on.
                               const std::stop_callback abortWaits(job.CancelToken(), [&pass] { pass->Abort(); });
                               // Kept here, not in OnDone: after an abort OnDone runs while the pass still goes on.
                               // The next pass checks for an update an hour after this one's check.
                               try {
                                   pass->SyncPassExecute(job, client);
                               } catch (...) {
                                   shared->Keep(pass->State());
                                   throw;
                               }
                               shared->Keep(pass->State());
                           });
}

void TZelSyncController::SyncPassTerminate(bool /*success*/) {
    const int interval = settings_().Interval;
    secondsLeft_ = interval * 60;
    if (active_) {
        Log("Next synchronization in " + std::to_string(interval) + " minutes");
        synchronizeContacts_.start();
    }
    running_ = false;
    BeginCountdown(TCountdownMoment::Tick);
}

void TZelSyncController::SyncPassError(const std::exception_ptr& exception) {
    const std::string message = ExceptionText(exception);
    if (environment_.Log != nullptr) environment_.Log->LogWithLevel("Synchronization failed: " + message, llError);
    {
        const std::lock_guard lock(shared_->Lock);
        shared_->LastSyncError = message;
    }
    ShowSyncError();
    secondsLeft_ = IntervalSeconds();
    if (active_) synchronizeContacts_.start();
}

void TZelSyncController::FinishPassGently() {
    if (!running_) return;
    if (const auto worker = passWorker_.lock()) worker->State().StopAfterStep();
    // Long enough for one contact; a pass that hangs is aborted by the switch-off that follows.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (running_ && std::chrono::steady_clock::now() < deadline) {
        if (SimpleThreadManager != nullptr) SimpleThreadManager->WaitStep(20);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

void TZelSyncController::Suspend() {
    suspended_ = true;
}

void TZelSyncController::Resume() {
    if (!suspended_) return;
    if (active_) {
        // Every connection is made anew after sleep; the next pass follows after a full interval.
        SetActive(false);
        QCoreApplication::processEvents();
        SetActive(true);
    }
    suspended_ = false;
}

void TZelSyncController::Stop() {
    if (stopped_) return;
    if (active_) SetActive(false);
    stopped_ = true;
}
