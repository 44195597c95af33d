// The window's menu bar, and what the menus choose: the skin, the language, the settings window and the "Info" box.

#include <filesystem>
#include <string>

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include "app/control/zel_countdown.h"
#include "app/control/zel_synccontroller.h"
#include "app/window/zel_contactfilter.h"
#include "app/window/zel_data.h"
#include "app/window/zel_main.h"
#include "app/window/zel_pages.h"
#include "app/window/zel_pagetree.h"
#include "app/window/zel_tray.h"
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
#include "ui/zel_vclutils.h"

namespace {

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

void TZelMain::CreateMenuBar() {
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
    // The tray menu shares the language and skin menus and the "Info" entry.
    menuBar_->addMenu(tray_->LanguageMenu());
    menuBar_->addMenu(tray_->ThemeMenu());
    menuBar_->setCornerWidget(NewBarButton(menuBar_, "dxBBInfoButton", tray_->InfoAction()), Qt::TopRightCorner);
}

void TZelMain::OpenSettings() {
    if (isVisible() || sync_->Active()) return;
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

void TZelMain::SwitchLanguage(const std::filesystem::path& fileName) {
    const TRedrawSuspension redraw(this);
    if (ZelLang == nullptr || !std::filesystem::exists(fileName)) return;
    ZelLang->LoadFromFile(fileName);
    ZelLang->Apply();
    SetResStrings();
    // The texts that the window sets itself follow the language too.
    UpdateCaption();
    contactFilter_->RetranslateRoots();
    tray_->ShowSyncState();
    // The menu bar places its corner buttons only when it is laid out; their texts have just changed length.
    for (const Qt::Corner corner : {Qt::TopLeftCorner, Qt::TopRightCorner}) {
        if (QWidget* button = menuBar_->cornerWidget(corner)) {
            button->adjustSize();
            menuBar_->setCornerWidget(button, corner);
        }
    }
    SaveLanguage(place_.DataDir, ZelLang->Global().Locale);
}
