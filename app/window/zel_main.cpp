#include "app/window/zel_main.h"

#include <exception>
#include <stdexcept>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "app/control/zel_synccontroller.h"
#include "app/window/zel_contactfilter.h"
#include "app/window/zel_contactgroups.h"
#include "app/window/zel_data.h"
#include "app/window/zel_page_helpers.h"
#include "app/window/zel_pages.h"
#include "app/window/zel_session.h"
#include "app/window/zel_tray.h"
#include "foundation/ansi.h"
#include "foundation/zel_logfile.h"
#include "foundation/zel_utils.h"
#include "jobbase/zel_folders.h"
#include "jobbase/zel_lang.h"
#include "jobbase/zel_setresstrings.h"
#include "rpc/zel_rpcclientmanager.h"
#include "ui/zel_baritem.h"
#include "ui/zel_messagedlg.h"
#include "ui/zel_pagecontrol.h"
#include "ui/zel_qstring.h"
#include "ui/zel_simplethread.h"
#include "ui/zel_status.h"

TZelMain* ZelMain = nullptr;

namespace {

QWidget* NewEmptyPage(const char* name, QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(QString::fromLatin1(name));
    return page;
}

} // namespace

TZelMain::TZelMain(TZelRpcClientManager& pool, const TSettingsPlace& place)
    : TZelForm(nullptr), pool_(pool), place_(place), logFile_(std::make_unique<TZelLogFile>()) {
    // First: a settings file that is refused stops the start before anything of the window exists.
    TLoadedSettings loaded = ::LoadSettings(place_);
    ZelMain = this;
    setObjectName(QStringLiteral("ZelMain"));
    setWindowTitle(AnsiToQString("Einstellungen für KRV-Fenwix"_ansi));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    logFile_->SetDirectory(place_.DataDir / "Logs");
    logFile_->SetMinLevel(llMessage);
    logFile_->SetActive(true);
    // Asked for the settings only once the pages below exist.
    sync_ = std::make_unique<TZelSyncController>(pool_,
                                                 TZelSyncEnvironment{
                                                     .DataDir = place_.DataDir,
                                                     .TempDir = ZelData->TempDir(),
                                                     .ProgramDir = ZelData->ProgramDir(),
                                                     .Deployment = ZelData->Deployment(),
                                                     .InstanceId = GenerateUniqueHash(),
                                                     .Log = logFile_.get(),
                                                 },
                                                 [this] { return GatherSettings(); });
    tray_ = new TZelTray(*this, *sync_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CreateMenuBar();
    layout->setMenuBar(menuBar_);

    panelMain_ = new QWidget(this);
    panelMain_->setObjectName(QStringLiteral("PanelMain"));
    auto* panelLayout = new QVBoxLayout(panelMain_);
    panelLayout->setContentsMargins(8, 8, 8, 8);
    pageControl_ = new TZelPageControl(panelMain_);
    pageControl_->setObjectName(QStringLiteral("ZelPageControl"));
    setupPage_ = new TZelSetupPage(pageControl_);
    settingsPage_ = new TZelSettingsPage(pageControl_);
    databasePage_ = new TZelDatabasePage(pageControl_);
    connectionPage_ = new TZelConnectionPage(pageControl_);
    contactFilterPage_ = NewEmptyPage("cxTSContactFilter", pageControl_);
    contactFilter_ = new TZelContactFilter(contactFilterPage_);
    auto* filterLayout = new QVBoxLayout(contactFilterPage_);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    filterLayout->addWidget(contactFilter_);
    contactGroupPage_ = new TZelContactGroupPage(pageControl_);
    pageControl_->addTab(setupPage_, QStringLiteral("Ersteinrichtung"));
    pageControl_->addTab(settingsPage_, QStringLiteral("Einstellungen"));
    pageControl_->addTab(databasePage_, QStringLiteral("KRV MS-SQL Verbindung"));
    pageControl_->addTab(connectionPage_, QStringLiteral("VOLANDRIX Verbindung"));
    pageControl_->addTab(contactFilterPage_, QStringLiteral("Kontaktfilter"));
    pageControl_->addTab(contactGroupPage_, QStringLiteral("Kontaktgruppe"));
    panelLayout->addWidget(pageControl_);
    layout->addWidget(panelMain_);
    connect(pageControl_, &QTabWidget::currentChanged, this, [this](int index) { PageChanging(index); });
    connect(contactGroupPage_, &TZelContactGroupPage::ReloadGroups, this, [this] { UpdateGroups(); });
    connect(databasePage_->CheckConnection(), &QPushButton::clicked, this, [this] { CheckDatabase(); });
    connect(connectionPage_->TestConnection(), &QPushButton::clicked, this, [this] { cxButtonTestConnectionClick(); });
    WireSetup();

    setFixedSize(800, 600);
    // Shown modally, yet the tray and its menu stay usable beside it.
    setWindowModality(Qt::WindowModal);

    session_ = new TZelSession(this);
    connect(session_, &TZelSession::EndSession, this, [this](bool ending) { SessionEnd(ending); });
    connect(session_, &TZelSession::Suspend, sync_.get(), &TZelSyncController::Suspend);
    connect(session_, &TZelSession::Resume, sync_.get(), &TZelSyncController::Resume);

    Log("KRV-Fenwix started");
    connectionTestUpdater_.CheckForUpdate = ReleaseCheck();

    ShowSettings(loaded);
}

TZelMain::~TZelMain() {
    // The status window has gone before the window: what the switch-off says is for nobody.
    tray_->StopShowing();
    StopWork();
    ZelMain = nullptr;
}

void TZelMain::StopWork() {
    const bool first = !sync_->Stopped();
    sync_->Stop();
    // Workers of the connection tests and the other jobs end here too, before what they use goes. Again at the
    // destruction: a worker whose message was open when the session ended could only end once that had closed.
    if (SimpleThreadManager != nullptr) SimpleThreadManager->AbortAll();
    if (first) Log("KRV-Fenwix stopped");
}

void TZelMain::Log(const std::string& message) const {
    if (logFile_) logFile_->Log(message);
}

TSettings TZelMain::GatherSettings() const {
    TSettings settings = settings_;
    settingsPage_->TakeSettings(settings);
    databasePage_->TakeSettings(settings.Database);
    connectionPage_->TakeSettings(settings.Connection);
    contactFilter_->TakeSettings(settings.ContactFilter);
    settings.SelectedContactGroup = contactGroupPage_->SelectedContactGroup();
    sync_->TakeRowVersions(settings);
    settings.SkinFileName = skinFileName_;
    settings.SkinName = skinName_;
    return settings;
}

void TZelMain::LoadSettings() {
    ShowSettings(::LoadSettings(place_));
}

void TZelMain::ShowSettings(const TLoadedSettings& loaded) {
    settings_ = loaded.Settings;
    sync_->StoreRowVersions(settings_);

    try {
        ApplySkin(settings_.SkinFileName, settings_.SkinName);
    } catch (const std::exception& e) {
        logFile_->LogWithLevel(std::string("The skin could not be applied: ") + e.what(), llWarning);
    }
    try {
        if (ZelLang != nullptr &&
            ZelLangSelectLocale(GetLanguagesFolder(), "Fenwix_*.vxLang", settings_.LanguageLocale, *ZelLang)) {
            ZelLang->Apply();
            SetResStrings();
        }
    } catch (const std::exception& e) {
        logFile_->LogWithLevel(std::string("The language could not be loaded: ") + e.what(), llWarning);
    }

    settingsPage_->ShowSettings(settings_);
    databasePage_->ShowSettings(settings_.Database);
    connectionPage_->ShowSettings(settings_.Connection);
    contactFilter_->ShowSettings(settings_.ContactFilter);
    contactGroupPage_->SetSelectedContactGroup(settings_.SelectedContactGroup);
    ShowProblems(loaded);
}

void TZelMain::ShowProblems(const TLoadedSettings& loaded) {
    if (loaded.Problems.empty()) return;
    std::string text;
    for (const TSettingsProblem& problem : loaded.Problems) {
        logFile_->LogWithLevel("Settings: " + problem.Detail, llError);
        std::string line;
        switch (problem.Kind) {
            case TSettingsProblemKind::FileUnreadable:
                line = ZelLangText("TZelMain.SettingsUnreadable",
                                   "Die Einstellungsdatei kann nicht gelesen werden. Sie bleibt unverändert, bis "
                                   "der Fehler behoben ist."_ansi);
                break;
            case TSettingsProblemKind::FileUnwritable:
                line =
                    ZelLangText("TZelMain.SettingsUnwritable", "Die Einstellungsdatei kann nicht geschrieben werden.");
                break;
            case TSettingsProblemKind::PasswordUndecipherable:
                line = ZelLangText("TZelMain.PasswordUndecipherable",
                                   "Ein gespeichertes Kennwort kann nicht entschlüsselt werden. Bitte geben Sie es "
                                   "erneut ein."_ansi);
                break;
            case TSettingsProblemKind::SkinMissing:
                line = ZelLangText("TZelMain.SkinMissing", "Das gespeicherte Design wurde nicht gefunden.");
                break;
        }
        if (!text.empty()) text += "\r\n";
        text += line + " (" + problem.Detail + ")";
    }
    const std::string title = ZelLangText("TZelMain.SettingsProblemTitle", "Einstellungen");
    TZelMessageDlg dialog(nullptr);
    dialog.SetKind(mkWarning);
    dialog.setWindowTitle(AnsiToQString(title));
    dialog.SetTitle(title);
    dialog.SetMessageText(text);
    dialog.AddButton(mrOk, true);
    dialog.exec();
}

void TZelMain::SaveSettings() {
    TSettings settings = GatherSettings();
    if (settingsPage_->ResetSync()->isChecked()) {
        settingsPage_->ResetSync()->setChecked(false);
        ResetSynchronisation(settings, place_.DataDir);
        sync_->ForgetCarriedOver();
    }
    ::SaveSettings(settings, place_);
    settings_ = settings;
    sync_->StoreRowVersions(settings_);
}

void TZelMain::UpdateCaption() {
    // The set-up mode lasts until the settings are saved, also once the settings pages have been opened by hand.
    if (settings_.InitialSetup && pageControl_->isTabVisible(pageControl_->indexOf(setupPage_))) {
        setWindowTitle(AnsiToQString(ZelLangText("TZelMain.CaptionInitialSetup", "Ersteinrichtung KRV-Fenwix")));
    } else {
        setWindowTitle(AnsiToQString(ZelLangText("TZelMain.CaptionSettings", "Einstellungen für KRV-Fenwix"_ansi)));
    }
}

void TZelMain::ShowOrStart() {
    // The session may end while a message of the start-up is open; nothing opens after that.
    if (terminating_) return;
    if (settings_.InitialSetup) {
        saveAndClose_->setVisible(false);
        for (int i = 0; i < pageControl_->count(); ++i) {
            pageControl_->setTabVisible(i, pageControl_->widget(i) == setupPage_);
        }
        UpdateCaption();
        pageControl_->setCurrentWidget(setupPage_);
        if (!isVisible()) exec();
        return;
    }
    saveAndClose_->setVisible(true);
    for (int i = 0; i < pageControl_->count(); ++i) {
        pageControl_->setTabVisible(i, pageControl_->widget(i) != setupPage_);
    }
    UpdateCaption();
    pageControl_->setCurrentWidget(settingsPage_);

    const bool complete =
        !databasePage_->Host()->text().isEmpty() && !connectionPage_->Host()->text().isEmpty() &&
        !databasePage_->Database()->text().isEmpty() && !connectionPage_->Password()->text().isEmpty() &&
        !databasePage_->Username()->text().isEmpty() && !connectionPage_->Username()->text().isEmpty() &&
        !databasePage_->Password()->text().isEmpty();
    if (complete) {
        const bool activate = settingsPage_->AutoActivate()->isChecked();
        if (activate != sync_->Active()) sync_->SetActive(activate);
    } else if (!isVisible()) {
        exec();
    }
}

bool TZelMain::WorkerNeedsWindow() const {
    // The pass's worker is the controller's: it runs on while the window is closed.
    return SimpleThreadManager != nullptr && SimpleThreadManager->HasThreadsOfOwner(this);
}

void TZelMain::closeEvent(QCloseEvent* event) {
    // Once the program ends, the window goes whatever still runs.
    if (!terminating_) {
        if (WorkerNeedsWindow()) {
            // A connection test, a list that is being loaded or the set-up still needs the window; its result would
            // otherwise appear with no window behind it.
            event->ignore();
            return;
        }
        // Closing the set-up ends the program.
        if (settings_.InitialSetup) Terminate();
    }
    event->accept();
    done(QDialog::Rejected);
}

void TZelMain::showEvent(QShowEvent* event) {
    TZelForm::showEvent(event);
    // The keyboard works from the first moment, Ctrl+Tab among the pages included.
    if (focusWidget() == nullptr || !focusWidget()->isVisible()) {
        QWidget* page = pageControl_->currentWidget();
        QWidget* first = page;
        do {
            first = first->nextInFocusChain();
        } while (first != page && !((first->focusPolicy() & Qt::TabFocus) != 0 && first->isVisibleTo(page) &&
                                    first->isEnabled() && page->isAncestorOf(first)));
        if (first != page) first->setFocus(Qt::TabFocusReason);
    }
    // Qt centres a dialog itself once it knows the frame; before the window manager has framed the window the
    // first time, its inside is centred here, else it would open near the top.
    if (windowHandle() == nullptr || windowHandle()->frameMargins().isNull()) CentreOnScreen(this);
}

void TZelMain::reject() {
    close();
}

void TZelMain::Terminate() {
    terminating_ = true;
    if (isVisible()) close();
    // Every other modal window gives way too, so that the event loops under it unwind.
    CloseAllDialogsForGood();
    if (ZelStatus != nullptr) ZelStatus->hide();
    QCoreApplication::quit();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void TZelMain::SessionEnd(bool ending) {
    if (!ending) {
        // A log-off or shut-down that was called off: the program goes on as before.
        Log("The end of the session was called off");
        if (SimpleThreadManager != nullptr) SimpleThreadManager->EndSession(false);
        return;
    }
    // Everything that matters is done before this returns: a system that announced the end may end the process
    // as soon as it has, with no more turns of the event loop.
    Log("The session ends");
    sync_->FinishPassGently();
    if (SimpleThreadManager != nullptr) SimpleThreadManager->EndSession(true);
    StopWork();
    if (ZelData != nullptr) ZelData->RemoveTempDir();
    Terminate();
}

void TZelMain::ApplicationException(const std::exception_ptr& exception) {
    const std::string message = ExceptionText(exception);
    Log("Unexpected error: " + message);
    TZelMessageDlg dialog(QApplication::activeWindow());
    dialog.SetKind(mkError);
    dialog.SetTitle(ZelLangText("TZelMain.ExceptionTitle", "Unerwarteter Fehler aufgetreten"));
    dialog.SetMessageText(ZelLangText("TZelMain.ExceptionText",
                                      "Bei der Durchführung der gewünschten Aktion ist ein Fehler aufgetreten."_ansi));
    dialog.SetDetails(message);
    dialog.SetDetailsCaption(ZelLangText("TZelMain.ShowException", "Original Fehlermeldung anzeigen"));
    dialog.AddButton(mrOk, true);
    dialog.exec();
}
