#pragma once

// The program's face in the tray: the icon, what the pointer does over it, the tray menu with the switch of the
// synchronisation, and the language and skin menus that the main window's menu bar shows too. It shows the
// synchronisation's state as the controller signals it: the icon's picture, the check mark of "Aktiv", and the texts
// and bar of the status window beside the icon. Its menus and actions are children of the main window, since the
// language files and the skins address them there by name.

#include <filesystem>
#include <string>

#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include "app/control/zel_countdown.h"
#include "foundation/datetime.h"

class QAction;
class QMenu;
class TZelMain;
class TZelSyncController;
struct TZelSimpleThreadProgress;

class TZelTray : public QObject {
    Q_OBJECT

public:
    // Builds the menus and shows the icon; window and sync outlive the tray.
    TZelTray(TZelMain& window, TZelSyncController& sync);
    TZelTray(const TZelTray&) = delete;
    TZelTray& operator=(const TZelTray&) = delete;

    [[nodiscard]] QSystemTrayIcon& Icon() const { return *icon_; }
    [[nodiscard]] QMenu* Menu() const { return menu_; }
    [[nodiscard]] QMenu* LanguageMenu() const { return languageMenu_; }
    [[nodiscard]] QMenu* ThemeMenu() const { return themeMenu_; }
    [[nodiscard]] QAction* InfoAction() const { return infoAction_; }
    [[nodiscard]] bool MenuOpen() const { return menuOpen_; }

    // The status window shows the synchronisation's state again, in the language in force.
    void ShowSyncState() const;
    // The window is going: the tray follows neither the pointer nor the synchronisation any more.
    void StopShowing();

private:
    void CreateMenus();
    void CreateTrayMenu();
    void FillLanguageMenu();
    void FillThemeMenu();
    void UpdateTrayHover();
    void TrayActivated(QSystemTrayIcon::ActivationReason reason);
    void TrayMenuPopup();
    void TrayMenuCloseUp();

    void ShowSwitched(bool active);
    void ShowCountdown(const TDateTime& nextRun, int secondsLeft, TCountdownMoment moment) const;
    void ShowTick(int secondsLeft) const;
    static void ShowProgress(const TZelSimpleThreadProgress& progress);
    static void ShowFailure(const std::string& message);

    TZelMain& window_;
    TZelSyncController& sync_;

    QSystemTrayIcon* icon_ = nullptr;
    QMenu* menu_ = nullptr;
    QAction* active_ = nullptr;
    QAction* settingsAction_ = nullptr;
    QAction* exitAction_ = nullptr;
    QMenu* languageMenu_ = nullptr;
    QMenu* themeMenu_ = nullptr;
    QAction* infoAction_ = nullptr;
    QTimer hoverTimer_;
    bool menuOpen_ = false;
    bool mouseOverTray_ = false;
};
