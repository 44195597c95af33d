#include "app/window/zel_tray.h"

#include <chrono>
#include <cstdint>
#include <vector>

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QMenu>
#include <QPixmap>

#include "app/control/zel_synccontroller.h"
#include "app/window/zel_data.h"
#include "app/window/zel_main.h"
#include "app/window/zel_pagetree.h"
#include "foundation/ansi.h"
#include "foundation/zel_logfile.h"
#include "foundation/zel_utils.h"
#include "jobbase/zel_folders.h"
#include "jobbase/zel_lang.h"
#include "ui/zel_imagelist.h"
#include "ui/zel_qstring.h"
#include "ui/zel_skin.h"
#include "ui/zel_status.h"
#include "ui/zel_vclutils.h"

namespace {

// How often the pointer is compared with the icon: the tray tells no enter or leave.
constexpr std::chrono::milliseconds kHoverInterval{100};

constexpr auto kLanguageMask = "Fenwix_*.vxLang";

QAction* NewAction(QObject* parent, const char* name, std::string_view caption) {
    auto* action = new QAction(AnsiToQString(caption), parent);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

std::string InactiveText() {
    return ZelLangText("TZelMain.Inactive", "KRV-Fenwix ist inaktiv.");
}

std::string NextRunText(const TDateTime& nextRun) {
    return FormatText(ZelLangText("TZelMain.NextUpdate", "Nächster Abgleich: %s Uhr."_ansi),
                      DateTimeToDisplayStr(nextRun, false));
}

} // namespace

TZelTray::TZelTray(TZelMain& window, TZelSyncController& sync) : QObject(&window), window_(window), sync_(sync) {
    CreateMenus();
    CreateTrayMenu();

    icon_ = new QSystemTrayIcon(ZelData->TrayIcon(0), this);
    icon_->setToolTip(QStringLiteral("KRV-Fenwix"));
    connect(icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { TrayActivated(reason); });
    icon_->show();

    hoverTimer_.setInterval(kHoverInterval);
    connect(&hoverTimer_, &QTimer::timeout, this, [this] { UpdateTrayHover(); });
    hoverTimer_.start();

    connect(&sync_, &TZelSyncController::Switched, this, [this](bool active) { ShowSwitched(active); });
    connect(&sync_, &TZelSyncController::Initializing, this, [] {
        if (ZelStatus != nullptr) ZelStatus->ResetStatus(ZelLangText("TZelMain.Initializing", "Initialisiere..."));
    });
    connect(&sync_, &TZelSyncController::CountdownStarted, this,
            [this](const TDateTime& nextRun, int secondsLeft, TCountdownMoment moment) {
                ShowCountdown(nextRun, secondsLeft, moment);
            });
    connect(&sync_, &TZelSyncController::CountdownTick, this, [this](int secondsLeft) { ShowTick(secondsLeft); });
    connect(&sync_, &TZelSyncController::PassProgress, this, &TZelTray::ShowProgress);
    connect(&sync_, &TZelSyncController::Failed, this, &TZelTray::ShowFailure);
}

void TZelTray::StopShowing() {
    hoverTimer_.stop();
    disconnect(&sync_, nullptr, this, nullptr);
}

void TZelTray::CreateMenus() {
    languageMenu_ = new QMenu(QStringLiteral("Sprache"), &window_);
    languageMenu_->setObjectName(QStringLiteral("dxBSILanguage"));
    themeMenu_ = new QMenu(QStringLiteral("Design"), &window_);
    themeMenu_->setObjectName(QStringLiteral("dxBSITheme"));
    connect(languageMenu_, &QMenu::aboutToShow, this, [this] { FillLanguageMenu(); });
    connect(themeMenu_, &QMenu::aboutToShow, this, [this] { FillThemeMenu(); });

    infoAction_ = NewAction(&window_, "dxBBInfo", "Info");
    infoAction_->setIcon(ImageList16().Icon(ii16Info));
    connect(infoAction_, &QAction::triggered, this, [this] { window_.ShowInfo(); });
}

void TZelTray::CreateTrayMenu() {
    menu_ = new QMenu(&window_);
    menu_->setObjectName(QStringLiteral("dxBarPopupMenu"));
    active_ = NewAction(menu_, "dxBBActive", "Aktiv");
    active_->setCheckable(true);
    settingsAction_ = NewAction(menu_, "dxBBSettings", "Einstellungen");
    settingsAction_->setIcon(ImageList16().Icon(ii16Settings));
    exitAction_ = NewAction(menu_, "dxBBExit", "Beenden");
    exitAction_->setIcon(ImageList16().Icon(ii16Exit));
    // The menu opens without the logo entry: a hidden widget entry still covers the row below it in Qt's menus.
    menu_->addAction(active_);
    menu_->addSeparator();
    menu_->addAction(settingsAction_);
    menu_->addSeparator();
    menu_->addMenu(languageMenu_);
    menu_->addMenu(themeMenu_);
    menu_->addSeparator();
    menu_->addAction(infoAction_);
    menu_->addSeparator();
    menu_->addAction(exitAction_);

    // The menu toggles the check mark itself; the switch follows it.
    connect(active_, &QAction::triggered, this, [this] { sync_.SetActive(active_->isChecked()); });
    connect(settingsAction_, &QAction::triggered, this, [this] { window_.OpenSettings(); });
    connect(exitAction_, &QAction::triggered, this, [this] {
        window_.LogFile().Log("Exit chosen from the tray menu");
        sync_.FinishPassGently();
        window_.Terminate();
    });
    connect(menu_, &QMenu::aboutToShow, this, [this] { TrayMenuPopup(); });
    connect(menu_, &QMenu::aboutToHide, this, [this] { TrayMenuCloseUp(); });
}

void TZelTray::UpdateTrayHover() {
    const QRect area = icon_->geometry();
    // Where the desktop does not tell the icon's place, the pointer cannot be over it.
    const bool over = area.isValid() && !area.isEmpty() && area.contains(QCursor::pos());
    if (over == mouseOverTray_) return;
    mouseOverTray_ = over;
    if (ZelStatus == nullptr || window_.Terminating()) return;
    if (over) {
        if (!menuOpen_) ZelStatus->FadeIn();
    } else {
        ZelStatus->FadeOut();
    }
}

void TZelTray::TrayActivated(QSystemTrayIcon::ActivationReason reason) {
    if (reason != QSystemTrayIcon::Context) return;
    menuOpen_ = true;
    if (ZelStatus != nullptr) ZelStatus->FadeOut();
    if (window_.isVisible()) window_.activateWindow();
    menu_->popup(QCursor::pos());
}

void TZelTray::TrayMenuPopup() {
    menuOpen_ = true;
    const bool windowShown = window_.isVisible();
    // The switch may have turned without the menu, at the start or on a wake-up.
    active_->setChecked(sync_.Active());
    active_->setEnabled(!windowShown);
    exitAction_->setEnabled(!windowShown);
    settingsAction_->setEnabled(!windowShown && !sync_.Active());
}

void TZelTray::TrayMenuCloseUp() {
    menuOpen_ = false;
    if (mouseOverTray_ && ZelStatus != nullptr && !window_.Terminating()) ZelStatus->FadeIn();
}

void TZelTray::FillThemeMenu() {
    themeMenu_->clear();
    FreeBarItemLinks(themeMenu_, false);
    auto* group = new QActionGroup(themeMenu_);
    group->setExclusive(true);
    QAction* none = themeMenu_->addAction(AnsiToQString(ZelLangText("TZelMain.NoSkin", "Kein Theme")));
    none->setCheckable(true);
    none->setChecked(window_.SkinFileName().empty());
    group->addAction(none);
    connect(none, &QAction::triggered, this, [this, none] { window_.ChooseSkin({}, QStringToAnsi(none->text())); });

    std::vector<std::filesystem::path> files;
    ListFiles(GetSkinsFolder(), "*.skinres", files);
    bool first = true;
    for (const std::filesystem::path& file : files) {
        std::vector<std::string> names;
        try {
            names = TZelSkin::ListSkinNames(file);
        } catch (const std::exception&) {
            // A file that cannot be read offers no skins.
            continue;
        }
        const std::string description = PathToAnsi(file.filename());
        for (const std::string& name : names) {
            if (first) themeMenu_->addSeparator();
            first = false;
            QAction* item = themeMenu_->addAction(AnsiToQString(name));
            item->setToolTip(AnsiToQString(description));
            item->setCheckable(true);
            item->setChecked(window_.SkinName() == name && window_.SkinFileName() == description);
            group->addAction(item);
            connect(item, &QAction::triggered, this,
                    [this, description, name] { window_.ChooseSkin(description, name); });
        }
    }
}

void TZelTray::FillLanguageMenu() {
    languageMenu_->clear();
    auto* group = new QActionGroup(languageMenu_);
    group->setExclusive(true);
    TZelLangEnumerator languages;
    languages.Enumerate(GetLanguagesFolder(), kLanguageMask);
    for (std::int32_t i = 0; i < languages.Count(); ++i) {
        const TZelLangBase& language = languages.GetItem(i);
        if (language.FileName().empty()) continue;
        QAction* item = languageMenu_->addAction(AnsiToQString(language.Global().Language));
        const std::filesystem::path& fileName = language.FileName();
        item->setToolTip(QString::fromStdU16String(fileName.u16string()));
        if (!language.Icon().Empty()) {
            QPixmap picture;
            const std::string& bytes = language.Icon().Bytes();
            picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()), "PNG");
            item->setIcon(QIcon(picture));
        }
        item->setCheckable(true);
        item->setChecked(ZelLang != nullptr && ZelLang->FileName() == fileName);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, fileName] { window_.SwitchLanguage(fileName); });
    }
}

void TZelTray::ShowSwitched(bool active) {
    if (!active && ZelStatus != nullptr) ZelStatus->ResetStatus(InactiveText());
    active_->setChecked(active);
    icon_->setIcon(ZelData->TrayIcon(active ? 1 : 0));
}

void TZelTray::ShowSyncState() const {
    if (ZelStatus == nullptr || sync_.Running()) return;
    if (!sync_.Active()) {
        ZelStatus->ResetStatus(InactiveText());
    } else if (sync_.NextRun()) {
        ZelStatus->SetStatusText(NextRunText(*sync_.NextRun()));
    }
}

void TZelTray::ShowCountdown(const TDateTime& nextRun, int secondsLeft, TCountdownMoment moment) const {
    if (ZelStatus == nullptr) return;
    ZelStatus->SetStatusText(NextRunText(nextRun));
    ZelStatus->SetProgressText(CountdownText(secondsLeft, moment));
    ZelStatus->SetProgressMax(secondsLeft);
    ZelStatus->SetProgressPosition(0);
}

void TZelTray::ShowTick(int secondsLeft) const {
    if (ZelStatus == nullptr) return;
    ZelStatus->SetProgressText(CountdownText(secondsLeft, TCountdownMoment::Tick));
    ZelStatus->SetProgressPosition(ZelStatus->GetProgressMax() - secondsLeft);
}

void TZelTray::ShowProgress(const TZelSimpleThreadProgress& progress) {
    if (ZelStatus == nullptr) return;
    if (progress.Caption.empty() && progress.Detail.empty()) {
        ZelStatus->ResetStatus(ZelLangText("TZelMain.NothingToDo", "Nichts zu tun."));
        return;
    }
    // The bar counts contacts, not bytes (the pass's worker reports no transfer and no rate), so it shows only how
    // far the pass has come.
    const std::string text =
        progress.Max > 0 ? std::to_string(RoundHalfEven(100.0 * progress.Position / progress.Max)) + "%" : "0%";
    ZelStatus->SetProgressText(text);
    ZelStatus->SetStatusText(progress.Caption);
    ZelStatus->SetProgressMax(progress.Max);
    ZelStatus->SetProgressPosition(progress.Position);
}

void TZelTray::ShowFailure(const std::string& message) {
    if (ZelStatus == nullptr) return;
    ZelStatus->ShowNotification(ZelLangText("TZelMain.SynchronizeErrorText", "Es ist ein Fehler aufgetreten:") + " " +
                                message);
}
