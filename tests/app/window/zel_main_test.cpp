#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "app/control/zel_synccontroller.h"
#include "app/settings/settings_file.h"
#include "app/window/zel_contactfilter.h"
#include "app/window/zel_data.h"
#include "app/window/zel_main.h"
#include "app/window/zel_pages.h"
#include "app/window/zel_session.h"
#include "app/window/zel_tray.h"
#include "jobbase/zel_folders.h"
#include "jobbase/zel_lang.h"
#include "rpc/zel_rpcclientmanager.h"
#include "tests/support/test_support.h"
#include "tests/support/window_fixture.h"
#include "ui/zel_baritem.h"
#include "ui/zel_messagedlg.h"
#include "ui/zel_pagecontrol.h"
#include "ui/zel_qstring.h"
#include "ui/zel_simplethread.h"
#include "ui/zel_skin.h"
#include "ui/zel_status.h"

namespace {

class MainWindowTest : public test::MainWindowFixture {
protected:
    void SetUp() override { MakeData(); }
};

TEST_F(MainWindowTest, PagesShowTheStoredSettingsAndSaveTheEditedOnes) {
    TSettings stored;
    stored.InitialSetup = false;
    stored.Interval = 17;
    stored.BlockSizeContacts = 0;
    stored.AutoActivate = false;
    stored.LastCustomerRowVersion = (1LL << 40) + 3;
    stored.Database.Host = "erp.example\\KRVWAWI";
    stored.Database.Password = "Geheim";
    stored.Connection.Host = "groupware.example";
    stored.Connection.Username = "sync";
    stored.Connection.Password = "Kennwort";
    stored.Connection.ProtocolKind = TProtocolKind::JsonRpc;
    stored.Connection.Port = 8443;
    stored.Connection.PoolSize = 9;
    Store(stored);
    Open();

    TSettings shown = main_->GatherSettings();
    EXPECT_EQ(shown.Interval, 17);
    EXPECT_EQ(shown.BlockSizeContacts, 0);
    EXPECT_FALSE(shown.AutoActivate);
    EXPECT_EQ(shown.Database, stored.Database);
    EXPECT_EQ(shown.Connection, stored.Connection);
    EXPECT_EQ(shown.LastCustomerRowVersion, stored.LastCustomerRowVersion);
    EXPECT_EQ(Child<QLineEdit>("cxEditKRVLoginPassword")->displayText(), QString(6, QChar(0x2022)));

    auto* interval = Child<QSpinBox>("cxEditInterval");
    interval->setValue(3);
    QTest::keyClick(interval, Qt::Key_PageUp); // an hour on
    EXPECT_EQ(interval->value(), 63);
    QTest::keyClick(interval, Qt::Key_PageDown);
    // The field takes no interval whose seconds the countdown cannot count.
    interval->selectAll();
    QTest::keyClicks(interval, "99999999");
    EXPECT_LE(interval->value(), 35'791'394);
    QTest::keyClick(interval, Qt::Key_End);
    QTest::keyClick(interval, Qt::Key_PageUp);
    EXPECT_LE(main_->GatherSettings().Interval, 35'791'394);
    interval->setValue(3);
    Child<QCheckBox>("cxCheckBoxUseEncryption")->setChecked(false);
    Child<QComboBox>("cxComboBoxProtocolKind")->setCurrentIndex(1);
    Child<QCheckBox>("cxCheckBoxAutoStart")->setChecked(true);
    Child<TdxBarButtonEx>("dxBBSaveAndClose")->trigger();

    // The save writes the autostart entry into the test's own folders, never into those of whoever runs the test.
    EXPECT_TRUE(std::filesystem::is_regular_file(dir_.path() / "config" / "autostart" / "KRVFenwix.desktop"));
    const TSettings saved = LoadSettings(place_).Settings;
    EXPECT_EQ(saved.Interval, 3);
    EXPECT_EQ(saved.Connection.ProtocolKind, TProtocolKind::XmlRpc);
    EXPECT_EQ(saved.Connection.Port, 80);
    EXPECT_EQ(saved.Connection.Password, "Kennwort");
    EXPECT_EQ(saved.LastCustomerRowVersion, stored.LastCustomerRowVersion);
}

TEST_F(MainWindowTest, AProtocolProposesItsPortAndTheEncryptionBoxAloneChangesNothing) {
    Open();
    auto* protocol = Child<QComboBox>("cxComboBoxProtocolKind");
    auto* port = Child<QSpinBox>("cxSpinEditPort");
    auto* encryption = Child<QCheckBox>("cxCheckBoxUseEncryption");
    struct Case {
        bool Encrypted;
        int Protocol;
        int Port;
    };
    for (const Case c : {Case{false, 1, 80}, Case{true, 2, 443}, Case{true, 0, 9000}, Case{false, 2, 80}}) {
        encryption->setChecked(c.Encrypted);
        protocol->setCurrentIndex(c.Protocol == 0 ? 1 : 0); // a change, whatever was chosen before
        protocol->setCurrentIndex(c.Protocol);
        EXPECT_EQ(port->value(), c.Port) << c.Protocol << " " << c.Encrypted;
    }
    encryption->setChecked(true);
    EXPECT_EQ(port->value(), 80);
}

TEST_F(MainWindowTest, BlockSizeAndResetFollowTheSyncBox) {
    Open();
    auto* sync = Child<QCheckBox>("cxCheckBoxSyncContacts");
    sync->setChecked(false);
    EXPECT_FALSE(Child<QSpinBox>("cxEditBlockSizeContacts")->isEnabled());
    EXPECT_FALSE(Child<QCheckBox>("cxCheckBoxResetSync")->isEnabled());
    sync->setChecked(true);
    EXPECT_TRUE(Child<QSpinBox>("cxEditBlockSizeContacts")->isEnabled());
}

TEST_F(MainWindowTest, ResettingTheSynchronisationDropsTheKeyMapsAndRowVersions) {
    TSettings stored;
    stored.InitialSetup = false;
    stored.LastSupplierRowVersion = 99;
    stored.LastCustomerRowVersion = 77;
    Store(stored);
    std::ofstream(place_.DataDir / "CustomerSync.log") << "1=2\r\n";
    Open();
    Child<QCheckBox>("cxCheckBoxResetSync")->setChecked(true);
    main_->SaveSettings();
    const TSettings saved = LoadSettings(place_).Settings;
    EXPECT_EQ(saved.LastCustomerRowVersion, 0);
    EXPECT_EQ(saved.LastSupplierRowVersion, 0);
    EXPECT_FALSE(std::filesystem::exists(place_.DataDir / "CustomerSync.log"));
    EXPECT_FALSE(Child<QCheckBox>("cxCheckBoxResetSync")->isChecked());
}

// Answers the next modal message with its first button and keeps its text.
std::shared_ptr<std::string> AnswerNextMessage() {
    auto text = std::make_shared<std::string>();
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, text] {
        auto* dialog = qobject_cast<TZelMessageDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        *text = dialog->MessageText();
        dialog->done(mrOk);
        timer->deleteLater();
    });
    timer->start(10);
    return text;
}

TEST_F(MainWindowTest, AnUnreadableSettingsFileIsReportedAndNeverReplaced) {
    // A folder in the file's place cannot be read as a file, whoever runs the test.
    const std::filesystem::path file = SettingsFileName(place_.DataDir);
    std::filesystem::create_directories(file / "inside");
    const auto message = AnswerNextMessage();
    Open();
    EXPECT_NE(message->find("Einstellungsdatei"), std::string::npos) << *message;
    EXPECT_THROW(main_->SaveSettings(), std::exception);
    EXPECT_TRUE(std::filesystem::is_directory(file / "inside"));
}

// The keys and values of one section of a shipped language file.
std::map<std::string, std::string> Section(const std::filesystem::path& file, const std::string& name) {
    std::ifstream in(file, std::ios::binary);
    std::map<std::string, std::string> values;
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with('[')) {
            inSection = line == "[" + name + "]";
        } else if (const auto equals = line.find('='); inSection && equals != std::string::npos) {
            values[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return values;
}

std::map<std::string, std::string> ClassProperties(const std::filesystem::path& file) {
    return Section(file, "ClassProperties");
}

// The German texts of the window, from the shipped German file, that the English file does not share.
std::set<std::string> GermanOnlyTexts() {
    const auto german = ClassProperties(GetLanguagesFolder() / "Fenwix_Deutsch.vxLang");
    const auto english = ClassProperties(GetLanguagesFolder() / "Fenwix_English.vxLang");
    std::set<std::string> texts;
    for (const auto& [key, value] : german) {
        const auto other = english.find(key);
        if (other == english.end() || other->second != value) texts.insert(value);
    }
    return texts;
}

std::string Ansi(const QString& text) {
    return QStringToAnsi(text);
}

// A window's texts are read from the class properties, each under the name of a control that the window has; a
// control's text among the strings would never be read.
TEST_F(MainWindowTest, EveryWindowKeyOfTheLanguageFilesNamesAControlWhereItIsRead) {
    Open();
    auto control = [this](const std::string& key) -> QObject* {
        const auto dot = key.find('.');
        const std::string cls = key.substr(0, dot);
        const std::string name = key.substr(dot + 1, key.find('.', dot + 1) - dot - 1);
        QObject* form = cls == "TZelMain"     ? static_cast<QObject*>(main_.get())
                        : cls == "TZelStatus" ? static_cast<QObject*>(status_.get())
                                              : main_->findChild<QObject*>(QString::fromStdString(cls.substr(1)));
        if (form == nullptr) form = &main_->ContactFilter();
        // Two parts name a property of the window itself.
        if (std::count(key.begin(), key.end(), '.') == 1) return form;
        return form->findChild<QObject*>(QString::fromStdString(name));
    };
    for (const char* name : {"Fenwix_Deutsch.vxLang", "Fenwix_English.vxLang"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path file = GetLanguagesFolder() / name;
        for (const auto& [key, value] : ClassProperties(file)) EXPECT_NE(control(key), nullptr) << key;
        for (const auto& [key, value] : Section(file, "Strings")) {
            if (std::count(key.begin(), key.end(), '.') >= 2 && key.starts_with("TZelMain.")) {
                EXPECT_EQ(control(key), nullptr) << key << " is a control's text among the strings";
            }
        }
    }

    main_->SwitchLanguage(GetLanguagesFolder() / "Fenwix_English.vxLang");
    EXPECT_EQ(Child<QLabel>("cxLabelSetupTitle")->text().toStdString(), "KRV-Fenwix set-up");
    EXPECT_EQ(Child<QWidget>("ZelIconButtonPaste")->toolTip().toStdString(), "Paste from clipboard");
}

TEST_F(MainWindowTest, SwitchingToEnglishLeavesNoGermanTextAndIsStoredAtOnce) {
    TSettings stored;
    stored.InitialSetup = false;
    Store(stored);
    Open();
    EXPECT_EQ(Child<QTabWidget>("ZelPageControl")->tabText(1).toStdString(), "Einstellungen");

    main_->SwitchLanguage(GetLanguagesFolder() / "Fenwix_English.vxLang");

    const std::set<std::string> german = GermanOnlyTexts();
    ASSERT_FALSE(german.empty());
    std::vector<std::string> shown;
    auto* tabs = Child<QTabWidget>("ZelPageControl");
    shown.reserve(tabs->count());
    for (int i = 0; i < tabs->count(); ++i) shown.push_back(Ansi(tabs->tabText(i)));
    for (auto* label : main_->findChildren<QLabel*>()) shown.push_back(Ansi(label->text()));
    for (auto* button : main_->findChildren<QAbstractButton*>()) shown.push_back(Ansi(button->text()));
    for (auto* action : main_->findChildren<QAction*>()) shown.push_back(Ansi(action->text()));
    for (auto* menu : main_->findChildren<QMenu*>()) shown.push_back(Ansi(menu->title()));
    shown.push_back(Ansi(main_->windowTitle()));
    for (const std::string& text : shown) EXPECT_EQ(german.count(text), 0U) << text;

    EXPECT_EQ(tabs->tabText(1).toStdString(), "Settings");
    EXPECT_EQ(LoadSettings(place_).Settings.LanguageLocale, "en_GB");
}

TEST_F(MainWindowTest, ASkinChoiceTakesEffectAtOnceAndIsStored) {
    TSettings stored;
    stored.InitialSetup = false;
    Store(stored);
    Open();
    main_->ChooseSkin({}, "Kein Theme");
    EXPECT_FALSE(TZelSkinController::Instance().UseSkins());
    TSettings saved = LoadSettings(place_).Settings;
    EXPECT_EQ(saved.SkinFileName, "");
    EXPECT_EQ(saved.SkinName, "Kein Theme");

    main_->ChooseSkin("VOLANDRIX.skinres", "VOLANDRIX");
    EXPECT_TRUE(TZelSkinController::Instance().UseSkins());
    saved = LoadSettings(place_).Settings;
    EXPECT_EQ(saved.SkinFileName, "VOLANDRIX.skinres");
}

TEST_F(MainWindowTest, ASessionEndThatWasCalledOffLeavesTheProgramRunning) {
    Open();
    auto* session = main_->findChild<TZelSession*>();
    ASSERT_NE(session, nullptr);
    Q_EMIT session->EndSession(false);
    EXPECT_FALSE(main_->Terminating());
    Q_EMIT session->EndSession(true);
    EXPECT_TRUE(main_->Terminating());
}

TEST_F(MainWindowTest, TheTrayMenuOffersNeitherSwitchNorExitNorSettingsBesideTheWindow) {
    Open();
    QMenu* menu = main_->Tray().Menu();
    auto action = [&](const char* name) { return menu->findChild<QAction*>(QString::fromLatin1(name)); };
    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(action("dxBBActive")->isEnabled());
    EXPECT_TRUE(action("dxBBExit")->isEnabled());
    EXPECT_TRUE(action("dxBBSettings")->isEnabled());
    EXPECT_TRUE(main_->Tray().MenuOpen());
    Q_EMIT menu->aboutToHide();
    EXPECT_FALSE(main_->Tray().MenuOpen());

    main_->show();
    Q_EMIT menu->aboutToShow();
    EXPECT_FALSE(action("dxBBActive")->isEnabled());
    EXPECT_FALSE(action("dxBBExit")->isEnabled());
    EXPECT_FALSE(action("dxBBSettings")->isEnabled());
    Q_EMIT menu->aboutToHide();
}

// Complete settings whose groupware server nobody answers: a pass fails at its first call.
TSettings WithSilentGroupware() {
    TSettings stored;
    stored.InitialSetup = false;
    stored.Connection.Host = "127.0.0.1";
    stored.Connection.Port = test::FreePort();
    stored.Connection.UseEncryption = false;
    stored.Connection.Username = "sync";
    stored.Connection.Password = "Kennwort";
    return stored;
}

// The tray and the status window show what the synchronisation does: the switch's picture, the start, a failed
// pass's message, the countdown to the next pass, and the switch-off.
TEST_F(MainWindowTest, TheTrayAndTheStatusWindowShowTheSwitchThePassAndTheCountdown) {
    Store(WithSilentGroupware());
    Open();
    auto* statusText = status_->findChild<QLabel*>(QStringLiteral("cxLabelStatus"));
    auto* progress = status_->findChild<QProgressBar*>(QStringLiteral("cxProgressBar"));
    auto* message = status_->findChild<QLabel*>(QStringLiteral("cxLabelMessage"));
    auto* active = main_->Tray().Menu()->findChild<QAction*>(QStringLiteral("dxBBActive"));

    active->trigger();
    EXPECT_TRUE(main_->Sync().Running());
    EXPECT_EQ(statusText->text(), QStringLiteral("Initialisiere..."));
    EXPECT_EQ(main_->Tray().Icon().icon().cacheKey(), ZelData->TrayIcon(1).cacheKey());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main_->Sync().Running(); }, 30000));
    EXPECT_TRUE(message->text().startsWith(QStringLiteral("Es ist ein Fehler aufgetreten: ")))
        << message->text().toStdString();
    EXPECT_TRUE(statusText->text().startsWith(QString::fromUtf8("Nächster Abgleich: ")))
        << statusText->text().toStdString();
    EXPECT_TRUE(statusText->text().endsWith(QStringLiteral(" Uhr.")));
    EXPECT_EQ(progress->text(), QStringLiteral("Noch 5 Minuten"));
    // A tick of the countdown moves the bar on by a second.
    main_->Sync().SynchronizeContactsTimer();
    EXPECT_EQ(progress->value(), progress->maximum() - main_->Sync().SecondsLeft());
    EXPECT_GT(progress->value(), 0);

    active->trigger();
    EXPECT_FALSE(main_->Sync().Active());
    EXPECT_EQ(statusText->text(), QStringLiteral("KRV-Fenwix ist inaktiv."));
    EXPECT_EQ(main_->Tray().Icon().icon().cacheKey(), ZelData->TrayIcon(0).cacheKey());

    // Switched on without the menu, as the start does, the menu shows the check mark when it opens.
    main_->Sync().SetActive(true);
    active->setChecked(false);
    Q_EMIT main_->Tray().Menu()->aboutToShow();
    EXPECT_TRUE(active->isChecked());
    Q_EMIT main_->Tray().Menu()->aboutToHide();
    main_->Sync().SetActive(false);
}

// What the window set before a switch of the language follows the switch as well, and keeps its whole text: the
// status beside the countdown, the filter's roots, the bar button.
TEST_F(MainWindowTest, TextsSetBeforeASwitchOfTheLanguageFollowIt) {
    Store(WithSilentGroupware());
    Open();
    main_->show();
    const std::filesystem::path english = GetLanguagesFolder() / "Fenwix_English.vxLang";
    const std::filesystem::path german = GetLanguagesFolder() / "Fenwix_Deutsch.vxLang";
    auto* filter = main_->ContactFilter().findChild<QTreeWidget*>(QStringLiteral("cxTLFilter"));
    ASSERT_NE(filter, nullptr);
    main_->ContactFilter().FillTree({}, {});
    auto* save = Child<QToolButton>("dxBBSaveAndCloseButton");
    auto* statusText = status_->findChild<QLabel*>(QStringLiteral("cxLabelStatus"));
    main_->Sync().SetActive(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main_->Sync().Running(); }, 30000));
    ASSERT_TRUE(statusText->text().startsWith(QString::fromUtf8("Nächster Abgleich: ")));

    auto roots = [filter] {
        std::vector<std::string> texts;
        texts.reserve(static_cast<std::size_t>(filter->topLevelItemCount()));
        for (int i = 0; i < filter->topLevelItemCount(); ++i) {
            texts.push_back(filter->topLevelItem(i)->text(TZelContactFilter::kNameColumn).toStdString());
        }
        return texts;
    };
    main_->SwitchLanguage(english);
    QCoreApplication::processEvents();
    EXPECT_TRUE(statusText->text().startsWith(QStringLiteral("Next synchronisation: ")))
        << statusText->text().toStdString();
    EXPECT_EQ(roots(), (std::vector<std::string>{"Groups", "Categories"}));
    EXPECT_GE(save->width(), save->sizeHint().width());

    main_->SwitchLanguage(german);
    QCoreApplication::processEvents();
    EXPECT_TRUE(statusText->text().startsWith(QString::fromUtf8("Nächster Abgleich: ")))
        << statusText->text().toStdString();
    EXPECT_EQ(roots(), (std::vector<std::string>{"Gruppen", "Kategorien"}));
    EXPECT_GE(save->width(), save->sizeHint().width()) << save->text().toStdString();
    main_->Sync().SetActive(false);
}

TEST_F(MainWindowTest, TheSettingsReachedFromTheSetUpKeepTheirCaptionThroughASwitchOfTheLanguage) {
    Open();
    main_->show();
    Child<QPushButton>("cxButtonSetup2")->click();
    main_->SwitchLanguage(GetLanguagesFolder() / "Fenwix_English.vxLang");
    EXPECT_EQ(main_->windowTitle().toStdString(), "KRV-Fenwix settings");
}

TEST_F(MainWindowTest, TheBarButtonsShowTheirPicturesAndTheSaveButtonFollowsItsEntry) {
    Open();
    for (const char* name : {"dxBBSettings", "dxBBExit", "dxBBInfo", "dxBBSaveAndClose"}) {
        EXPECT_FALSE(Child<QAction>(name)->icon().pixmap(16, 16).isNull()) << name;
    }
    auto* save = Child<QWidget>("dxBBSaveAndCloseButton");
    Child<QAction>("dxBBSaveAndClose")->setVisible(false);
    EXPECT_TRUE(save->isHidden());
    Child<QAction>("dxBBSaveAndClose")->setVisible(true);
    EXPECT_FALSE(save->isHidden());
}

TEST_F(MainWindowTest, TheDataModuleNamesTheWorkSpacePictures) {
    EXPECT_EQ(TZelData::GetWorkSpaceImageIndex(0), 5);
    EXPECT_EQ(TZelData::GetWorkSpaceImageIndex(4), 9);
    EXPECT_EQ(TZelData::GetWorkSpaceImageIndex(5), -1);
}

} // namespace

namespace {

TEST_F(MainWindowTest, ConnectingByHandShowsTheSettingsPagesAndKeepsTheSetUpModeUntilSaved) {
    Open();
    main_->show();
    main_->ShowOrStart();
    auto* pages = Child<TZelPageControl>("ZelPageControl");
    const auto visiblePages = [&] {
        std::set<std::string> names;
        for (int i = 0; i < pages->count(); ++i)
            if (pages->isTabVisible(i)) names.insert(pages->widget(i)->objectName().toStdString());
        return names;
    };
    EXPECT_EQ(visiblePages(), std::set<std::string>{"cxTSInitialSetup"});
    EXPECT_FALSE(Child<TdxBarButtonEx>("dxBBSaveAndClose")->isVisible());

    QTest::mouseClick(Child<QPushButton>("cxButtonSetup2"), Qt::LeftButton);
    EXPECT_EQ(visiblePages(), (std::set<std::string>{"cxTSSettings", "cxTSConnection", "cxTSContactGroups",
                                                     "cxTSDatabaseConnection", "cxTSContactFilter"}));
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("cxTSSettings"));
    EXPECT_EQ(QStringToAnsi(main_->windowTitle()), "Einstellungen f\xFCr KRV-Fenwix");
    EXPECT_TRUE(Child<TdxBarButtonEx>("dxBBSaveAndClose")->isVisible());
    EXPECT_FALSE(std::filesystem::exists(place_.DataDir / "Fenwix.ini"));

    Child<TdxBarButtonEx>("dxBBSaveAndClose")->trigger();
    EXPECT_FALSE(LoadSettings(place_).Settings.InitialSetup);
}

TEST_F(MainWindowTest, EscapeClosesTheSettingsWindowAsItsCloseBoxDoes) {
    TSettings stored;
    stored.InitialSetup = false;
    Store(stored);
    Open();
    main_->show();
    QTest::keyClick(Child<QSpinBox>("cxEditInterval"), Qt::Key_Escape);
    EXPECT_FALSE(main_->isVisible());
    EXPECT_FALSE(main_->Terminating());
}

// A connection test or a list being loaded still needs the window: whichever way the window is closed, it stays, in
// the set-up too, and nothing is saved; once the worker has ended, it closes.
TEST_F(MainWindowTest, EveryWayOfClosingWaitsForAWorkerOfTheWindow) {
    struct Way {
        const char* Name;
        bool InSetup;
        std::function<void(TZelMain&)> Close;
    };
    const Way ways[] = {
        {"bar button", false,
         [](TZelMain& main) { main.findChild<TdxBarButtonEx*>(QStringLiteral("dxBBSaveAndClose"))->trigger(); }},
        {"Esc", false, [](TZelMain& main) { QTest::keyClick(&main, Qt::Key_Escape); }},
        {"close box", false, [](TZelMain& main) { main.close(); }},
        {"Esc in the set-up", true, [](TZelMain& main) { QTest::keyClick(&main, Qt::Key_Escape); }},
        {"close box in the set-up", true, [](TZelMain& main) { main.close(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.Name);
        main_.reset();
        // Without a settings file the program starts in the set-up.
        std::filesystem::remove(SettingsFileName(place_.DataDir));
        if (!way.InSetup) {
            TSettings stored;
            stored.InitialSetup = false;
            stored.Interval = 17;
            Store(stored);
        }
        Open();
        main_->show();
        Child<QSpinBox>("cxEditInterval")->setValue(23);
        std::atomic<bool> released{false};
        auto worker = TZelSimpleThread::Create(main_.get(), nullptr);
        worker->SetOnExecute([&released](TZelJobProgress& job) {
            while (!released && !job.Finished()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
        worker->Resume();

        way.Close(*main_);
        EXPECT_TRUE(main_->isVisible());
        EXPECT_FALSE(main_->Terminating());
        if (!way.InSetup) {
            EXPECT_EQ(LoadSettings(place_).Settings.Interval, 17);
        }

        released = true;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !threads_.HasThreadsOfOwner(main_.get()); }));
        way.Close(*main_);
        EXPECT_FALSE(main_->isVisible());
        EXPECT_EQ(main_->Terminating(), way.InSetup);
    }
}

// A key is never sent with a blank in it: a typed blank takes no position, and a pasted key, however it was
// copied, keeps its dashes where they belong.
TEST_F(MainWindowTest, TheInstallationKeyTakesNoBlank) {
    Open();
    main_->show();
    auto* key = Child<QLineEdit>("cxMaskEditToken");
    auto* setup = Child<QPushButton>("cxButtonSetup1");
    key->setFocus();
    key->setCursorPosition(0);
    QTest::keyClicks(key, QStringLiteral("ABCDEFG HIJKLMNOPQRSTUVWXYZ0123456"));
    EXPECT_EQ(key->text(), QStringLiteral("ABCDEFGH-IJKLMNOP-QRSTUVWX-YZ012345"));
    EXPECT_TRUE(setup->isEnabled());

    for (const QString& pasted : {QStringLiteral(" ABCDEFGH-IJKLMNOP-QRSTUVWX-YZ012345"),
                                  QStringLiteral("ABCDEFGH-IJKLMNOP-QRSTUVWX-YZ012345\r\n")}) {
        key->clear();
        QApplication::clipboard()->setText(pasted);
        key->setCursorPosition(0);
        QTest::keyClick(key, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(key->text(), QStringLiteral("ABCDEFGH-IJKLMNOP-QRSTUVWX-YZ012345")) << pasted.toStdString();
    }

    key->clear();
    key->setCursorPosition(0);
    QTest::keyClicks(key, QStringLiteral("ABCDEFGH IJKLMNOPQRSTUVWXYZ01234 "));
    EXPECT_FALSE(setup->isEnabled()) << key->text().toStdString();
    EXPECT_EQ(main_->SetupPage().InstallationKey().find(' '), std::string::npos);
}

} // namespace
