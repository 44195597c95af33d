#pragma once

// The main window: the settings window, and the wiring of the program. It gathers the settings from its pages,
// starts the jobs with copies of them, and shows what they report in the status window and the tray. Each page
// lives in a file of its own; the tray and menus (zel_main_tray.cpp) and the synchronisation control
// (zel_main_sync.cpp) are parts of this class kept apart by what they do.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include "app/pagejobs/zel_connectiontests.h"
#include "app/settings/settings.h"
#include "app/settings/settings_file.h"
#include "foundation/datetime.h"
#include "ui/zel_form.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;
class TdxBarButtonEx;
class TZelConnectionPage;
class TZelContactFilter;
class TZelContactGroupPage;
class TZelDatabasePage;
class TZelLogFile;
class TZelPageControl;
class TZelRpcClientManager;
class TZelSession;
class TZelSettingsPage;
class TZelSetupPage;
struct TArchiveSetupOptions;
struct TArchiveSetupResult;
struct TInitialSetupData;
class TZelSimpleThread;
struct TZelSimpleThreadProgress;
enum class TCountdownMoment;

// The updater's part of the groupware connection test. CheckForUpdate runs in the test's worker once the server has
// answered; the window starts with the updater's check of the release list. UpdateApplication runs in the main
// thread after the success dialog when CheckForUpdate named a release: it asks whether to install it, and does;
// without one, the window asks itself.
struct TZelConnectionTestUpdater {
    TZelUpdateCheck CheckForUpdate;
    std::function<void(const std::string& version)> UpdateApplication;
};

class TZelMain : public TZelForm {
    Q_OBJECT

public:
    TZelMain(TZelRpcClientManager& pool, const TSettingsPlace& place);
    // Switches the synchronisation off: every worker has ended before the log goes.
    ~TZelMain() override;
    TZelMain(const TZelMain&) = delete;
    TZelMain& operator=(const TZelMain&) = delete;

    // The set-up page while the initial set-up is pending, else the settings window while a connection field is
    // empty, else the tray, where the synchronisation starts when it is to be activated at once.
    void ShowOrStart();
    // Shows an exception that reached the event loop; the program goes on.
    void ApplicationException(const std::exception_ptr& exception);
    // Ends the program in order: windows closed, the event loop left.
    void Terminate();
    [[nodiscard]] bool Terminating() const { return terminating_; }

    // The settings as the window holds them.
    [[nodiscard]] TSettings GatherSettings() const;
    void LoadSettings();
    void SaveSettings();

    // The synchronisation switch and its countdown.
    void dxBBActiveClick();
    void SynchronizeContactsTimer();
    void ApplyRpcClientSettings();
    void StartSyncPass();
    void ShowSyncError();
    [[nodiscard]] bool SyncActive() const;
    [[nodiscard]] bool SyncRunning() const { return syncRunning_; }

    // The contact pages load their lists when they are opened: the ERP's customer groups and categories, and the
    // groupware's groups.
    void LoadKrvData();
    void UpdateGroups();
    [[nodiscard]] TZelContactFilter& ContactFilter() const { return *contactFilter_; }
    [[nodiscard]] TZelContactGroupPage& ContactGroupPage() const { return *contactGroupPage_; }

    // The connection tests, with the values that the pages hold.
    void CheckDatabase();
    void cxButtonTestConnectionClick();
    void CheckConnection();
    void SetConnectionTestUpdater(TZelConnectionTestUpdater updater) { connectionTestUpdater_ = std::move(updater); }

    // The initial set-up by installation key, and the archive set-up that it ends with or that the settings page
    // starts by hand. Only the archive set-up's success saves the settings.
    void StartInitialSetup();
    void SetupKrvArchive();
    void cxButtonSetup2Click();
    void cxButtonManualSetupClick();
    [[nodiscard]] TZelSetupPage& SetupPage() const { return *setupPage_; }
    [[nodiscard]] TZelSettingsPage& SettingsPage() const { return *settingsPage_; }

    // The tray and the menus.
    void ApplySkin(std::string fileName, std::string skinName);
    void ShowInfo();
    void SwitchLanguage(const std::filesystem::path& fileName);
    void ChooseSkin(const std::string& fileName, const std::string& skinName);
    void FillLanguageMenu();
    void FillThemeMenu();
    void OpenSettings();
    [[nodiscard]] QSystemTrayIcon& TrayIcon() { return *trayIcon_; }
    [[nodiscard]] QMenu* TrayMenu() const { return trayMenu_; }
    [[nodiscard]] bool MenuOpen() const { return menuOpen_; }
    [[nodiscard]] const std::string& SkinFileName() const { return skinFileName_; }
    [[nodiscard]] TZelLogFile& LogFile() const { return *logFile_; }

public Q_SLOTS:
    // Esc goes the way of the close box.
    void reject() override;

Q_SIGNALS:
    // A contact failed in the pass's worker; delivered queued to the main thread, so the worker never waits.
    void WMUser();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct TPassShared;
    static std::shared_ptr<TPassShared> NewPassShared();
    void StoreRowVersions(const TSettings& settings);
    void TakeRowVersions(TSettings& settings) const;
    // A reset of the synchronisation starts the key maps empty, without what a pass left for the next one.
    void ForgetCarriedOver();

    // A worker of the window runs, and the window may not close before it has ended.
    [[nodiscard]] bool WorkerNeedsWindow() const;
    void UpdateCaption();
    void CreateMenus();
    void CreateTray();
    void UpdateTrayHover();
    void TrayActivated(QSystemTrayIcon::ActivationReason reason);
    void TrayMenuPopup();
    void TrayMenuCloseUp();
    void PageChanging(int index);
    void SessionEnd(bool ending);
    // Switches the synchronisation off and waits for every worker; once, whoever asks first: the end of the session
    // or the destructor.
    void StopWork();
    // Lets a running pass end after its current contact, for a little while.
    void FinishPassGently();
    void Suspend();
    void Resume();
    void SetActive(bool active);
    void SyncPassTerminate(bool success);
    void SyncPassError(const std::exception_ptr& exception);
    void SyncPassProgress(const TZelSimpleThreadProgress& progress);
    // The time of the next pass and the countdown to it, in full.
    void ShowNextRun(TCountdownMoment moment);
    // The time of the last ShowNextRun, in the language in force.
    [[nodiscard]] std::string NextRunText() const;
    void ShowProblems(const TLoadedSettings& loaded);
    void CheckConnectionTerminate(bool success, const TZelConnectionTestResult& result);
    // The updater's check of the maker's release list, with the deployment's values.
    [[nodiscard]] TZelUpdateCheck ReleaseCheck() const;
    // After a successful groupware connection test that found a release: asks, then installs it.
    void UpdateApplication(const std::string& version);
    // A failed user-started job: its first line, a line break and the cause.
    static void ShowJobError(const char* titleKey, std::string_view title, const char* firstLineKey,
                             std::string_view firstLine, const char* causeKey, const std::exception_ptr& exception);
    void Log(const std::string& message) const;
    void WireSetup();
    void ConnectionFieldsChanged();
    void InitialSetupTerminate(const TInitialSetupData& setupData);
    void InitialSetupError(const std::exception_ptr& exception);
    [[nodiscard]] TArchiveSetupOptions ArchiveSetupOptions() const;
    void SetupKrvArchiveError(const std::exception_ptr& exception);
    void SetupKrvArchiveTerminate(const TArchiveSetupResult& result);

    TZelRpcClientManager& pool_;
    TSettingsPlace place_;
    std::unique_ptr<TZelLogFile> logFile_;
    std::shared_ptr<TPassShared> passShared_;
    // The running pass's worker, for a request to stop after its current contact.
    std::weak_ptr<TZelSimpleThread> passWorker_;

    // What the window holds beside its controls.
    TSettings settings_;
    std::string instanceId_;
    std::string skinFileName_ = "VOLANDRIX.skinres";
    std::string skinName_ = "VOLANDRIX";
    bool closing_ = false;
    bool terminating_ = false;
    bool destroying_ = false;
    // The synchronisation and every worker have ended for good (StopWork).
    bool stopped_ = false;
    bool syncRunning_ = false;
    bool menuOpen_ = false;
    bool mouseOverTray_ = false;
    bool suspended_ = false;
    std::int64_t lastUpdateCheck_ = 0;
    // The time of the next pass that the status window shows, once it shows one.
    std::optional<TDateTime> nextRun_;
    int secondsLeft_ = 0;

    // The window.
    QMenuBar* menuBar_ = nullptr;
    TZelPageControl* pageControl_ = nullptr;
    QWidget* panelMain_ = nullptr;
    TZelSetupPage* setupPage_ = nullptr;
    TZelSettingsPage* settingsPage_ = nullptr;
    TZelDatabasePage* databasePage_ = nullptr;
    TZelConnectionPage* connectionPage_ = nullptr;
    QWidget* contactFilterPage_ = nullptr;
    TZelContactFilter* contactFilter_ = nullptr;
    TZelContactGroupPage* contactGroupPage_ = nullptr;
    TdxBarButtonEx* saveAndClose_ = nullptr;

    // The tray and its menu.
    QSystemTrayIcon* trayIcon_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    QAction* active_ = nullptr;
    QAction* settingsAction_ = nullptr;
    QMenu* languageMenu_ = nullptr;
    QMenu* themeMenu_ = nullptr;
    QAction* infoAction_ = nullptr;
    QAction* exitAction_ = nullptr;
    QTimer hoverTimer_;

    TZelConnectionTestUpdater connectionTestUpdater_;

    QTimer synchronizeContacts_;
    TZelSession* session_ = nullptr;
};

extern TZelMain* ZelMain;
