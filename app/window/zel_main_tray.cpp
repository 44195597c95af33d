// The tray icon and what the pointer does over it, the tray menu and the window's menu bar, the skin and language
// menus, and the "Info" box.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QDate>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QToolButton>

#include "app/window/zel_contactfilter.h"
#include "app/window/zel_countdown.h"
#include "app/window/zel_data.h"
#include "app/window/zel_main.h"
#include "app/window/zel_pages.h"
#include "app/window/zel_pagetree.h"
#include "foundation/ansi.h"
#include "foundation/zel_utils.h"
#include "jobbase/zel_folders.h"
#include "jobbase/zel_lang.h"
#include "jobbase/zel_setresstrings.h"
#include "ui/zel_baritem.h"
#include "ui/zel_imagelist.h"
#include "ui/zel_messagedlg.h"
#include "ui/zel_pagecontrol.h"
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

QToolButton* NewBarButton(QWidget* parent, const char* name, QAction* action) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

// Redraw resumes however the change ends.
class TRedrawSuspension {
public:
    explicit TRedrawSuspension(QWidget* widget) : widget_(widget) { SuspendRedraw(widget_); }
    ~TRedrawSuspension() { ResumeRedraw(widget_, true); }
    TRedrawSuspension(const TRedrawSuspension&) = delete;
    TRedrawSuspension& operator=(const TRedrawSuspension&) = delete;

private:
    QWidget* widget_;
};

} // namespace

void TZelMain::CreateMenus() {
    languageMenu_ = new QMenu(QStringLiteral("Sprache"), this);
    languageMenu_->setObjectName(QStringLiteral("dxBSILanguage"));
    themeMenu_ = new QMenu(QStringLiteral("Design"), this);
    themeMenu_->setObjectName(QStringLiteral("dxBSITheme"));
    connect(languageMenu_, &QMenu::aboutToShow, this, [this] { FillLanguageMenu(); });
    connect(themeMenu_, &QMenu::aboutToShow, this, [this] { FillThemeMenu(); });

    infoAction_ = NewAction(this, "dxBBInfo", "Info");
    infoAction_->setIcon(ImageList16().Icon(ii16Info));
    connect(infoAction_, &QAction::triggered, this, [this] { ShowInfo(); });

    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("dxBMBMainMenu"));
    saveAndClose_ = new TdxBarButtonEx(this);
    saveAndClose_->setObjectName(QStringLiteral("dxBBSaveAndClose"));
    saveAndClose_->SetCaption(AnsiToQString("Speichern und schließen"_ansi));
    saveAndClose_->setIcon(ImageList16().Icon(ii16SaveAndClose));
    connect(saveAndClose_, &QAction::triggered, this, [this] {
        // Every way of closing takes the close box's path, refusal included.
        if (WorkerNeedsWindow()) return;
        SaveSettings();
        close();
    });
    // A menu bar shows an entry's picture instead of its caption; these two buttons show both.
    QToolButton* save = NewBarButton(menuBar_, "dxBBSaveAndCloseButton", saveAndClose_);
    connect(saveAndClose_, &QAction::visibleChanged, save,
            [this, save] { save->setVisible(saveAndClose_->isVisible()); });
    menuBar_->setCornerWidget(save, Qt::TopLeftCorner);
    menuBar_->addMenu(languageMenu_);
    menuBar_->addMenu(themeMenu_);
    menuBar_->setCornerWidget(NewBarButton(menuBar_, "dxBBInfoButton", infoAction_), Qt::TopRightCorner);
}

void TZelMain::CreateTray() {
    trayMenu_ = new QMenu(this);
    trayMenu_->setObjectName(QStringLiteral("dxBarPopupMenu"));
    active_ = NewAction(trayMenu_, "dxBBActive", "Aktiv");
    active_->setCheckable(true);
    settingsAction_ = NewAction(trayMenu_, "dxBBSettings", "Einstellungen");
    settingsAction_->setIcon(ImageList16().Icon(ii16Settings));
    exitAction_ = NewAction(trayMenu_, "dxBBExit", "Beenden");
    exitAction_->setIcon(ImageList16().Icon(ii16Exit));
    // The menu opens without the logo entry: a hidden widget entry still covers the row below it in Qt's menus.
    trayMenu_->addAction(active_);
    trayMenu_->addSeparator();
    trayMenu_->addAction(settingsAction_);
    trayMenu_->addSeparator();
    trayMenu_->addMenu(languageMenu_);
    trayMenu_->addMenu(themeMenu_);
    trayMenu_->addSeparator();
    trayMenu_->addAction(infoAction_);
    trayMenu_->addSeparator();
    trayMenu_->addAction(exitAction_);

    // The menu toggles the check mark itself; the switch follows it.
    connect(active_, &QAction::triggered, this, [this] { dxBBActiveClick(); });
    connect(settingsAction_, &QAction::triggered, this, [this] { OpenSettings(); });
    connect(exitAction_, &QAction::triggered, this, [this] {
        Log("Exit chosen from the tray menu");
        FinishPassGently();
        Terminate();
    });
    connect(trayMenu_, &QMenu::aboutToShow, this, [this] { TrayMenuPopup(); });
    connect(trayMenu_, &QMenu::aboutToHide, this, [this] { TrayMenuCloseUp(); });

    trayIcon_ = new QSystemTrayIcon(ZelData->TrayIcon(0), this);
    trayIcon_->setToolTip(QStringLiteral("KRV-Fenwix"));
    connect(trayIcon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { TrayActivated(reason); });
    trayIcon_->show();

    hoverTimer_.setInterval(kHoverInterval);
    connect(&hoverTimer_, &QTimer::timeout, this, [this] { UpdateTrayHover(); });
    hoverTimer_.start();
}

void TZelMain::UpdateTrayHover() {
    const QRect area = trayIcon_->geometry();
    // Where the desktop does not tell the icon's place, the pointer cannot be over it.
    const bool over = area.isValid() && !area.isEmpty() && area.contains(QCursor::pos());
    if (over == mouseOverTray_) return;
    mouseOverTray_ = over;
    if (ZelStatus == nullptr || closing_ || terminating_) return;
    if (over) {
        if (!menuOpen_) ZelStatus->FadeIn();
    } else {
        ZelStatus->FadeOut();
    }
}

void TZelMain::TrayActivated(QSystemTrayIcon::ActivationReason reason) {
    if (reason != QSystemTrayIcon::Context) return;
    menuOpen_ = true;
    if (ZelStatus != nullptr) ZelStatus->FadeOut();
    QWidget* foreground = isVisible() ? static_cast<QWidget*>(this) : nullptr;
    if (foreground != nullptr) foreground->activateWindow();
    trayMenu_->popup(QCursor::pos());
}

void TZelMain::TrayMenuPopup() {
    menuOpen_ = true;
    const bool windowShown = isVisible();
    active_->setEnabled(!windowShown);
    exitAction_->setEnabled(!windowShown);
    settingsAction_->setEnabled(!windowShown && !SyncActive());
}

void TZelMain::TrayMenuCloseUp() {
    menuOpen_ = false;
    if (mouseOverTray_ && ZelStatus != nullptr && !closing_) ZelStatus->FadeIn();
}

void TZelMain::OpenSettings() {
    if (isVisible() || SyncActive()) return;
    pageControl_->setCurrentWidget(settingsPage_);
    exec();
}

void TZelMain::ShowInfo() {
    TZelMessageDlg dialog(QApplication::activeWindow());
    dialog.setWindowTitle(AnsiToQString(ZelLangText("TZelMain.AboutCaption", "Info")));
    dialog.SetKind(mkInformation);
    dialog.SetTitle("KRV-Fenwix");
    const std::string notice =
        FormatText(ZelLangText("TZelMain.AboutNotice1", "Copyright © %d VOLANDRIX. Alle Rechte vorbehalten."_ansi),
                   QDate::currentDate().year());
    const std::string message =
        ZelLangText("TZelMain.AboutVersion", "Version") + " " + GetFileVersionStr(GetProgramFile(), false) +
        "\r\n\r\n" + notice + "\r\n" +
        ZelLangText("TZelMain.AboutNotice2", "Abgleich von KRV-Wawi Kontakten mit dem VOLANDRIX Server.") + "\r\n" +
        ZelLangText("TZelMain.AboutNotice3", "Dieses Programm wird ohne jede Gewährleistung bereitgestellt."_ansi);
    dialog.SetMessageText(message);
    dialog.AddButton(mrOk, true);
    dialog.exec();
}

void TZelMain::FillThemeMenu() {
    themeMenu_->clear();
    FreeBarItemLinks(themeMenu_, false);
    auto* group = new QActionGroup(themeMenu_);
    group->setExclusive(true);
    QAction* none = themeMenu_->addAction(AnsiToQString(ZelLangText("TZelMain.NoSkin", "Kein Theme")));
    none->setCheckable(true);
    none->setChecked(skinFileName_.empty());
    group->addAction(none);
    connect(none, &QAction::triggered, this, [this, none] { ChooseSkin({}, QStringToAnsi(none->text())); });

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
            item->setChecked(skinName_ == name && skinFileName_ == description);
            group->addAction(item);
            connect(item, &QAction::triggered, this, [this, description, name] { ChooseSkin(description, name); });
        }
    }
}

void TZelMain::ChooseSkin(const std::string& fileName, const std::string& skinName) {
    const TRedrawSuspension redraw(this);
    ApplySkin(fileName, skinName);
    SaveSkin(place_.DataDir, skinFileName_, skinName_);
}

void TZelMain::ApplySkin(std::string fileName, std::string skinName) {
    const std::filesystem::path folder = GetSkinsFolder();
    if (!fileName.empty() && !std::filesystem::exists(folder / AnsiToPath(fileName))) {
        fileName = "VOLANDRIX.skinres";
        skinName = "VOLANDRIX";
    }
    TZelSkinController& controller = TZelSkinController::Instance();
    const QColor window = QApplication::palette().color(QPalette::Base);
    if (!fileName.empty()) {
        controller.LoadSkin(folder / AnsiToPath(fileName), skinName);
        ZelData->ContentOddColor = GetSkinColor(QStringLiteral("ContentOddColor"), ShadeColor(window, 3));
        ZelData->ContentEvenColor =
            GetSkinColor(QStringLiteral("ContentEvenColor"), ShadeColor(ZelData->ContentOddColor, 8));
    } else {
        controller.SetSkinsOff();
        ZelData->ContentOddColor = ShadeColor(window, 3);
        ZelData->ContentEvenColor = ShadeColor(ZelData->ContentOddColor, 8);
    }
    skinFileName_ = std::move(fileName);
    skinName_ = std::move(skinName);
}

void TZelMain::FillLanguageMenu() {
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
        connect(item, &QAction::triggered, this, [this, fileName] { SwitchLanguage(fileName); });
    }
}

void TZelMain::SwitchLanguage(const std::filesystem::path& fileName) {
    const TRedrawSuspension redraw(this);
    if (ZelLang == nullptr || !std::filesystem::exists(fileName)) return;
    ZelLang->LoadFromFile(fileName);
    ZelLang->Apply();
    SetResStrings();
    // The texts that the window sets itself follow the language too.
    UpdateCaption();
    contactFilter_->RetranslateRoots();
    if (!SyncActive() && !syncRunning_ && ZelStatus != nullptr) {
        ZelStatus->ResetStatus(ZelLangText("TZelMain.Inactive", "KRV-Fenwix ist inaktiv."));
    } else if (SyncActive() && !syncRunning_ && nextRun_ && ZelStatus != nullptr) {
        ZelStatus->SetStatusText(NextRunText());
    }
    // The menu bar places its corner buttons only when it is laid out; their texts have just changed length.
    for (const Qt::Corner corner : {Qt::TopLeftCorner, Qt::TopRightCorner}) {
        if (QWidget* button = menuBar_->cornerWidget(corner)) {
            button->adjustSize();
            menuBar_->setCornerWidget(button, corner);
        }
    }
    SaveLanguage(place_.DataDir, ZelLang->Global().Locale);
}
