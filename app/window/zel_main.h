#pragma once

// The main window: the settings window, and the wiring of the program. It gathers the settings from its pages,
// starts the jobs with copies of them, and shows what they report. Each page lives in a file of its own. The
// synchronisation's switch and countdown are the controller's (app/control), which reads the settings through the
// window; the tray and the status window beside it show the controller's state (zel_tray.h). The window keeps the
// program's order of ending: the synchronisation stopped, every worker ended, then the log.

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/pagejobs/zel_connectiontests.h"
#include "app/settings/settings.h"
#include "app/settings/settings_file.h"
#include "ui/zel_form.h"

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
class TZelSyncController;
class TZelTray;
struct TArchiveSetupOptions;
struct TArchiveSetupResult;
struct TInitialSetupData;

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

    // The synchronisation's switch and countdown, and the tray that shows them.
    [[nodiscard]] TZelSyncController& Sync() const { return *sync_; }
    [[nodiscard]] TZelTray& Tray() const { return *tray_; }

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

    // What the menus choose: the skin and the language, which take effect and are stored at once, the "Info" box,
    // and the settings window, which opens only while the synchronisation is off.
    void ApplySkin(std::string fileName, std::string skinName);
    void ChooseSkin(const std::string& fileName, const std::string& skinName);
    void SwitchLanguage(const std::filesystem::path& fileName);
    void ShowInfo();
    void OpenSettings();
    [[nodiscard]] const std::string& SkinFileName() const { return skinFileName_; }
    [[nodiscard]] const std::string& SkinName() const { return skinName_; }
    [[nodiscard]] TZelLogFile& LogFile() const { return *logFile_; }

public Q_SLOTS:
    // Esc goes the way of the close box.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // A worker of the window runs, and the window may not close before it has ended.
    [[nodiscard]] bool WorkerNeedsWindow() const;
    void UpdateCaption();
    void CreateMenuBar();
    void PageChanging(int index);
    void SessionEnd(bool ending);
    // Switches the synchronisation off for good and waits for every worker; the first call logs the program's
    // stop: the end of the session or the destructor, whichever comes first.
    void StopWork();
    // Fills the window, the skin and the language from what was loaded, and shows what went wrong.
    void ShowSettings(const TLoadedSettings& loaded);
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
    std::unique_ptr<TZelSyncController> sync_;

    // What the window holds beside its controls.
    TSettings settings_;
    std::string skinFileName_ = "VOLANDRIX.skinres";
    std::string skinName_ = "VOLANDRIX";
    // The program ends: every close is let through, and nothing opens any more.
    bool terminating_ = false;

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
    TZelTray* tray_ = nullptr;

    TZelConnectionTestUpdater connectionTestUpdater_;

    TZelSession* session_ = nullptr;
};

extern TZelMain* ZelMain;
