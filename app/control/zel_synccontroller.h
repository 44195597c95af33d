#pragma once

// The synchronisation's switch and its countdown: switching on runs a pass at once, the end of each pass starts a
// countdown of the interval, and its end starts the next pass; switching off aborts a running pass and resets the
// pool. The controller holds what passes hand on to each other (the row versions reached, what a pass carries over,
// the time of the last update check) and configures the pool from the connection settings.
//
// It owns no widget and shows nothing: the tray and the status window show what its signals say, so it runs and is
// tested without a display. Everything here runs in the main thread; the pass itself runs in a worker, which reaches
// the controller only through state under a lock and queued signals.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QTimer>

#include "app/control/zel_countdown.h"
#include "app/settings/deployment.h"
#include "app/settings/settings.h"
#include "foundation/datetime.h"
#include "jobbase/zel_jobprogress.h"

class TZelLogFile;
class TZelRpcClientManager;
class TZelSimpleThread;

// What a pass needs beside the settings: the folders and the deployment of this run, the prefix of the groupware
// login name and the program's log (which may be null).
struct TZelSyncEnvironment {
    // The key maps, and the settings file that the row versions are saved into.
    std::filesystem::path DataDir;
    // The pool's data folder and the updater's downloads.
    std::filesystem::path TempDir;
    // Where an update installs.
    std::filesystem::path ProgramDir;
    TDeployment Deployment;
    // Made once a run; every pooled client logs in as it, "-" and the configured user.
    std::string InstanceId;
    TZelLogFile* Log = nullptr;
};

class TZelSyncController : public QObject {
    Q_OBJECT

public:
    // The settings as the settings window holds them at this moment: the interval, the connection, what a pass
    // exports. The row versions are the controller's own and need not be in them.
    using TSettingsSource = std::function<TSettings()>;

    // pool outlives the controller.
    TZelSyncController(TZelRpcClientManager& pool, TZelSyncEnvironment environment, TSettingsSource settings,
                       QObject* parent = nullptr);
    // Stops for good: no worker of the controller calls back after it has gone.
    ~TZelSyncController() override;
    TZelSyncController(const TZelSyncController&) = delete;
    TZelSyncController& operator=(const TZelSyncController&) = delete;

    // The switch. On: the countdown's timer starts, the pool is configured and, unless the computer has just woken
    // up, a pass runs at once. Off: every worker of the program is aborted and waited for, and the pool is cancelled
    // and reset. Throws when the pool cannot be configured (a client is still lent); the switch then stays on (and
    // says so through Switched), the timer runs and no pass has started.
    void SetActive(bool active);
    [[nodiscard]] bool Active() const { return active_; }
    // A pass runs; at most one does.
    [[nodiscard]] bool Running() const { return running_; }
    [[nodiscard]] int SecondsLeft() const { return secondsLeft_; }
    // The time of the next pass since a countdown last began.
    [[nodiscard]] const std::optional<TDateTime>& NextRun() const { return nextRun_; }

    // The countdown's tick, every second while it runs: at zero the next pass starts.
    void SynchronizeContactsTimer();
    // Runs a pass unless one runs. A pass that cannot start fails as a pass does: logged, shown, and the countdown
    // runs again.
    void StartSyncPass();
    // Cancels, resets and configures the pool from the connection settings. Every groupware job of the program
    // calls it before it borrows a client; throws like the pool while a client is lent.
    void ApplyRpcClientSettings();

    // The row versions that the next pass starts from: the settings file's at the start, then each pass's.
    void StoreRowVersions(const TSettings& settings);
    void TakeRowVersions(TSettings& settings) const;
    // A reset of the synchronisation starts the key maps empty, without what a pass left for the next one.
    void ForgetCarriedOver();
    // The message of the last contact or pass that failed.
    [[nodiscard]] std::string LastSyncError() const;

    // Lets a running pass end after its current contact, for a little while; the events go on meanwhile.
    void FinishPassGently();
    // Sleep and waking up: after a wake-up an active synchronisation makes every connection anew, and the next
    // pass follows a full interval later.
    void Suspend();
    void Resume();
    // Switches off for good, once; the switch stays off afterwards.
    void Stop();
    [[nodiscard]] bool Stopped() const { return stopped_; }

Q_SIGNALS:
    // The switch has turned, after the pool and the first pass.
    void Switched(bool active);
    // Switched on for a pass at once: whatever the status showed is over.
    void Initializing();
    // A countdown begins: the time of the next pass and the seconds until it.
    void CountdownStarted(const TDateTime& nextRun, int secondsLeft, TCountdownMoment moment);
    void CountdownTick(int secondsLeft);
    // The running pass's progress, on the worker manager's ticks.
    void PassProgress(const TZelSimpleThreadProgress& progress);
    // A contact or a whole pass failed while the switch is on: the message to show. Failures after the switch-off
    // are not shown.
    void Failed(const std::string& message);
    // From the pass's worker, after a contact failed; queued to the main thread, so that the worker never waits.
    void ContactFailed();

private:
    struct TPassShared;

    // Sets up the pass's worker and starts it.
    void RunSyncPass();
    void ShowSyncError();
    void SyncPassTerminate(bool success);
    void SyncPassError(const std::exception_ptr& exception);
    void BeginCountdown(TCountdownMoment moment);
    void Log(const std::string& message) const;
    [[nodiscard]] int IntervalSeconds() const;

    TZelRpcClientManager& pool_;
    const TZelSyncEnvironment environment_;
    const TSettingsSource settings_;
    // Shared with the running pass's worker, which may outlive a switch-off by the rest of its step.
    std::shared_ptr<TPassShared> shared_;
    // The running pass's worker, for a request to stop after its current contact.
    std::weak_ptr<TZelSimpleThread> passWorker_;

    QTimer synchronizeContacts_;
    int secondsLeft_ = 0;
    std::optional<TDateTime> nextRun_;
    bool active_ = false;
    bool running_ = false;
    bool suspended_ = false;
    bool stopped_ = false;
};
