// The real settings window against both stand-ins: the contact pages decide which customers a pass exports and
// where new contacts go, and each connection test shows its success, its failure with the real cause, and ends
// without a word when it is cancelled while a server is silent.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTreeWidgetItem>

#include "app/control/zel_countdown.h"
#include "app/control/zel_synccontroller.h"
#include "app/settings/settings_file.h"
#include "app/window/zel_contactfilter.h"
#include "app/window/zel_contactgroups.h"
#include "app/window/zel_data.h"
#include "app/window/zel_main.h"
#include "app/window/zel_pagetree.h"
#include "app/window/zel_tray.h"
#include "foundation/zel_inifile.h"
#include "jobbase/zel_folders.h"
#include "jobbase/zel_lang.h"
#include "rpc/zel_rpcclientmanager.h"
#include "tests/support/groupware_contacts.h"
#include "tests/support/peer_process.h"
#include "tests/support/tds_peer.h"
#include "tests/support/test_support.h"
#include "tests/support/window_fixture.h"
#include "tests/ui/modal.h"
#include "ui/zel_messagedlg.h"
#include "ui/zel_pagecontrol.h"
#include "ui/zel_qstring.h"
#include "ui/zel_simplethread.h"
#include "ui/zel_status.h"

using nlohmann::json;

namespace {

// What a message dialog showed.
struct Shown {
    bool Seen = false;
    TZelMessageDlgKind Kind = mkInformation;
    std::string Title;
    std::string Text;
};

class MainWindowPeers : public test::MainWindowFixture {
protected:
    void SetUp() override {
        WriteDeployment("CaFile=" + erp_.Ca().string() + "\n");

        std::ofstream(control_) << "{}";
        WriteGroupwareState();
        groupware_ = std::make_unique<test::PeerProcess>(
            "groupware_peer.py",
            std::vector<std::string>{"--rpcp", "0", "--state", state_.string(), "--control", control_.string()});
        MakeData();

        TSettings settings;
        settings.InitialSetup = false;
        settings.AutoActivate = false;
        settings.Database.Host = "localhost";
        settings.Database.Port = erp_.Port();
        settings.Database.Username = test::TdsPeer::kUser;
        settings.Database.Password = test::TdsPeer::kPassword;
        settings.Connection.Host = "127.0.0.1";
        settings.Connection.Port = groupware_->Port("rpcp");
        settings.Connection.UseEncryption = false;
        settings.Connection.Username = "admin";
        settings.Connection.Password = "admin";
        Store(settings);

        Open();
        main_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main_.get()));
    }

    void WriteGroupwareState() const { std::ofstream(state_) << test::FreshGroupwareState().dump(); }

    void GroupwareRules(const std::string& rules) const { std::ofstream(control_) << rules; }

    // Clicks the tab of a page, as the user opens it.
    void OpenPage(const char* name) const {
        auto* pages = Child<TZelPageControl>("ZelPageControl");
        const int index = pages->indexOf(Child<QWidget>(name));
        ASSERT_GE(index, 0);
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(index).center());
        ASSERT_EQ(pages->currentIndex(), index);
    }

    [[nodiscard]] bool Idle() const { return !threads_.HasThreadsOfOwner(main_.get()); }
    void WaitIdle() const {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Idle(); }, 60000));
    }

    // Closes the next message dialog with OK, noting what it showed.
    static std::shared_ptr<Shown> CatchDialog() {
        auto shown = std::make_shared<Shown>();
        test::WhenModal<TZelMessageDlg>([shown](TZelMessageDlg& dialog) {
            shown->Seen = true;
            shown->Kind = dialog.Kind();
            shown->Title = dialog.Title();
            shown->Text = dialog.MessageText();
            dialog.done(mrOk);
        });
        return shown;
    }

    // Clicks a button and gives the dialog that the job shows at its end.
    Shown ClickAndCatch(const char* button) {
        const std::shared_ptr<Shown> shown = CatchDialog();
        QTest::mouseClick(Child<QPushButton>(button), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown->Seen && Idle(); }, 60000));
        return *shown;
    }

    // Switches the synchronisation on from the tray menu, which runs a pass at once, and off once it has ended.
    void RunPass() const {
        auto* active = main_->Tray().Menu()->findChild<QAction*>(QStringLiteral("dxBBActive"));
        ASSERT_NE(active, nullptr);
        active->trigger();
        ASSERT_TRUE(main_->Sync().Active());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !main_->Sync().Running(); }, 120000));
        active->trigger();
        ASSERT_FALSE(main_->Sync().Active());
    }

    void ClickCell(QTreeWidget& tree, QTreeWidgetItem* item, int column) const {
        ASSERT_NE(item, nullptr);
        tree.scrollToItem(item);
        const QRect cell = tree.visualItemRect(item);
        const QPoint at(tree.header()->sectionViewportPosition(column) + tree.header()->sectionSize(column) / 2,
                        cell.center().y());
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at);
    }

    [[nodiscard]] std::map<int, int> ExportedCustomers() const { return test::ExportedCustomers(state_); }

    // The customers of the ERP whose group or category is one of those given.
    [[nodiscard]] std::set<int> ErpCustomers(const std::set<int>& groups, const std::set<int>& categories) const {
        std::set<int> keys;
        for (const json& row :
             erp_.Rows(R"(SELECT "kKunde", "kKundenGruppe", "kKundenKategorie" FROM "dbo"."tKunde";)")) {
            const int category = row[2].is_null() ? 0 : row[2].get<int>();
            if (groups.contains(row[1].get<int>()) || categories.contains(category)) keys.insert(row[0].get<int>());
        }
        return keys;
    }

    static std::set<int> Keys(const std::map<int, int>& customers) {
        std::set<int> keys;
        for (const auto& [key, group] : customers) keys.insert(key);
        return keys;
    }

    test::TdsPeer erp_;
    std::filesystem::path state_ = dir_ / "groupware.json";
    std::filesystem::path control_ = dir_ / "control.json";
    std::unique_ptr<test::PeerProcess> groupware_;
};

TEST_F(MainWindowPeers, TickingACustomerGroupChangesWhichCustomersTheNextPassExports) {
    OpenPage("cxTSContactFilter");
    WaitIdle();
    TZelContactFilter& filter = main_->ContactFilter();
    QTreeWidget& tree = *filter.Tree();
    ASSERT_EQ(tree.topLevelItem(0)->childCount(), 4);
    EXPECT_EQ(tree.topLevelItem(0)->child(1)->text(0), AnsiToQString("H\xE4ndler"));

    // Group 2, "Händler".
    ClickCell(tree, filter.FindNode(TZelContactFilter::kGroupsRoot, 2), TZelContactFilter::kCheckColumn);
    RunPass();
    const std::set<int> traders = ErpCustomers({2}, {});
    ASSERT_FALSE(traders.empty());
    ASSERT_LT(traders.size(), ErpCustomers({1, 2, 3, 4}, {}).size());
    EXPECT_EQ(Keys(ExportedCustomers()), traders);

    // Category 2, "Neukunde", too: once the customers change, the next pass exports its customers as well.
    ClickCell(tree, filter.FindNode(TZelContactFilter::kCategoriesRoot, 2), TZelContactFilter::kCheckColumn);
    static_cast<void>(erp_.Sql(R"(UPDATE "dbo"."tKunde" SET "cKundenNr" = "cKundenNr";)"));
    RunPass();
    const std::set<int> wanted = ErpCustomers({2}, {2});
    ASSERT_GT(wanted.size(), traders.size());
    EXPECT_EQ(Keys(ExportedCustomers()), wanted);

    // "Speichern und schließen" keeps the ticks.
    Child<QAction>("dxBBSaveAndClose")->trigger();
    const TSettings saved = LoadSettings(place_).Settings;
    EXPECT_EQ(saved.ContactFilter.CustomerGroups.GetCommaText(), "2");
    EXPECT_EQ(saved.ContactFilter.CustomerCategories.GetCommaText(), "2");
}

TEST_F(MainWindowPeers, ARefusedDatabaseLoginShowsWhyAndKeepsTheTicks) {
    TSettings stored = LoadSettings(place_).Settings;
    stored.ContactFilter.CustomerGroups.SetCommaText("2");
    ::SaveSettings(stored, place_);
    main_->LoadSettings();
    Child<QLineEdit>("cxEditKRVLoginPassword")->setText(QStringLiteral("falsch"));

    const std::shared_ptr<Shown> shown = CatchDialog();
    OpenPage("cxTSContactFilter");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->Seen && Idle(); }, 60000));
    EXPECT_EQ(shown->Kind, mkError);
    EXPECT_EQ(shown->Title, "KRV Daten werden geladen");
    EXPECT_EQ(shown->Text,
              "Die KRV Daten konnten nicht geladen werden!\r\n"
              "Fehlermeldung: Login failed for user 'fenwix'.");
    QTreeWidget& tree = *main_->ContactFilter().Tree();
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->childCount(), 0);
    EXPECT_EQ(main_->GatherSettings().ContactFilter.CustomerGroups.GetCommaText(), "2");
}

TEST_F(MainWindowPeers, ThePassBarShowsThePositionAmongTheContactsNotTheBytesOfACall) {
    // The second supplier's New never gets its answer, so the pass stands at that contact.
    GroupwareRules(R"({"hang": ["RpcItems.New@2"]})");
    const int suppliers = erp_.Rows(R"(SELECT COUNT(*) FROM "dbo"."tlieferant" WHERE cAktiv = 'Y';)")[0][0];
    ASSERT_GE(suppliers, 2);
    auto* bar = status_->findChild<QProgressBar*>(QStringLiteral("cxProgressBar"));
    ASSERT_NE(bar, nullptr);
    auto* active = main_->Tray().Menu()->findChild<QAction*>(QStringLiteral("dxBBActive"));
    active->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->maximum() == suppliers && bar->value() == 1; }, 30000))
        << bar->value() << " of " << bar->maximum() << ", " << bar->text().toStdString();
    EXPECT_EQ(bar->text().toStdString(), std::to_string(RoundHalfEven(100.0 / suppliers)) + "%");
    active->trigger(); // switching off ends the call that waits
    EXPECT_FALSE(main_->Sync().Running());
}

TEST_F(MainWindowPeers, TheChosenContactGroupReceivesNewContactsAndAnOutageKeepsIt) {
    OpenPage("cxTSContactGroups");
    WaitIdle();
    TZelContactGroupPage& page = main_->ContactGroupPage();
    ASSERT_NE(page.FindNode(4), nullptr);
    EXPECT_EQ(page.SelectedContactGroup(), 1);
    ClickCell(*page.Tree(), page.FindNode(2), 0);
    EXPECT_EQ(page.SelectedContactGroup(), 2);

    RunPass();
    const std::map<int, int> customers = ExportedCustomers();
    ASSERT_FALSE(customers.empty());
    for (const auto& [key, group] : customers) EXPECT_EQ(group, 2) << key;

    // The groups cannot be loaded: the page says why, and the contacts stay in their group.
    GroupwareRules(R"({"fail": ["RpcGroups.GetList"]})");
    OpenPage("cxTSSettings");
    const std::shared_ptr<Shown> shown = CatchDialog();
    OpenPage("cxTSContactGroups");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->Seen && Idle(); }, 60000));
    EXPECT_EQ(shown->Kind, mkError);
    EXPECT_EQ(shown->Text.substr(0, shown->Text.find('\r')), "Fehler beim Aktualisieren der Gruppen aufgetreten!");
    EXPECT_EQ(page.Tree()->topLevelItem(0)->childCount(), 0);
    EXPECT_EQ(page.SelectedContactGroup(), 2);
    EXPECT_EQ(main_->GatherSettings().SelectedContactGroup, 2);
}

TEST_F(MainWindowPeers, EachTestButtonShowsItsSuccessAndTheRealCauseOfItsFailure) {
    const TSettings before = LoadSettings(place_).Settings;

    // With no maker's host configured there is no update to look for: the server's answer decides.
    OpenPage("cxTSConnection");
    Shown shown = ClickAndCatch("cxButtonTestConnection");
    EXPECT_EQ(shown.Kind, mkInformation);
    EXPECT_EQ(shown.Text, "Der Verbindungstest wurde erfolgreich durchgef\xFChrt.");

    std::vector<std::string> offered;
    bool checked = false;
    main_->SetConnectionTestUpdater({[&checked](TZelJobProgress&, TZelRpcClient&) {
                                         checked = true;
                                         return std::optional<std::string>("9.9.1");
                                     },
                                     [&offered](const std::string& version) { offered.push_back(version); }});

    OpenPage("cxTSDatabaseConnection");
    shown = ClickAndCatch("cxButtonKRVLoginCheckConnection");
    EXPECT_EQ(shown.Kind, mkInformation);
    EXPECT_EQ(shown.Text, "Der Verbindungstest wurde erfolgreich durchgef\xFChrt.");

    Child<QLineEdit>("cxEditKRVLoginPassword")->setText(QStringLiteral("falsch"));
    shown = ClickAndCatch("cxButtonKRVLoginCheckConnection");
    EXPECT_EQ(shown.Kind, mkError);
    EXPECT_EQ(shown.Title, "Verbindung testen");
    EXPECT_EQ(shown.Text,
              "Es konnte keine Verbindung zum KRV MS-SQL Server hergestellt werden!\r\n"
              "Fehlermeldung: Login failed for user 'fenwix'.");
    Child<QLineEdit>("cxEditKRVLoginPassword")->setText(QString::fromLatin1(test::TdsPeer::kPassword));

    OpenPage("cxTSConnection");
    shown = ClickAndCatch("cxButtonTestConnection");
    EXPECT_EQ(shown.Kind, mkInformation);
    EXPECT_TRUE(checked);
    // The question about the update comes after the success dialog, from the updater.
    EXPECT_EQ(offered, std::vector<std::string>{"9.9.1"});

    checked = false;
    Child<QLineEdit>("cxTextEditPassword")->setText(QStringLiteral("falsch"));
    shown = ClickAndCatch("cxButtonTestConnection");
    EXPECT_EQ(shown.Kind, mkError);
    EXPECT_EQ(shown.Text.substr(0, shown.Text.find('\r')),
              "Es konnte keine Verbindung zum VOLANDRIX Server hergestellt werden!");
    EXPECT_NE(shown.Text.find("\r\nFehlermeldung: "), std::string::npos);
    EXPECT_GT(shown.Text.size(), shown.Text.find("Fehlermeldung: ") + 15) << "the cause is there";
    EXPECT_FALSE(checked);

    Child<QLineEdit>("cxTextEditPassword")->setText(QStringLiteral("admin"));
    Child<QSpinBox>("cxSpinEditPort")->setValue(test::FreePort());
    shown = ClickAndCatch("cxButtonTestConnection");
    EXPECT_EQ(shown.Kind, mkError);
    EXPECT_EQ(offered.size(), 1U);

    // A database without the customer table fails with the database's own words.
    OpenPage("cxTSDatabaseConnection");
    static_cast<void>(erp_.Sql(R"(DROP TABLE "dbo"."tKunde";)"));
    shown = ClickAndCatch("cxButtonKRVLoginCheckConnection");
    EXPECT_EQ(shown.Kind, mkError);
    EXPECT_NE(shown.Text.find("Fehlermeldung: Invalid object name"), std::string::npos) << shown.Text;

    // The tests change no setting.
    EXPECT_EQ(LoadSettings(place_).Settings, before);
}

// Both passwords written into the file in clear text: neither test sends what deciphering them would give, each says
// where to enter it again, and one entered there is what the test then uses.
TEST_F(MainWindowPeers, TheTestsSayThatAPasswordThatCannotBeUsedMustBeEnteredAgain) {
    {
        TZelIniFile ini(SettingsFileName(place_.DataDir));
        ini.WriteString("Database", "Password", test::TdsPeer::kPassword);
        ini.WriteString("Connection", "Password", "admin");
    }
    const std::shared_ptr<Shown> problems = CatchDialog();
    main_->LoadSettings();
    ASSERT_TRUE(problems->Seen);
    EXPECT_NE(problems->Text.find("Database/Password"), std::string::npos) << problems->Text;
    EXPECT_NE(problems->Text.find("Connection/Password"), std::string::npos) << problems->Text;

    struct Case {
        const char* Page;
        const char* Button;
        const char* Field;
        std::string Said;
        const char* Password;
    };
    const Case cases[] = {
        {"cxTSDatabaseConnection", "cxButtonKRVLoginCheckConnection", "cxEditKRVLoginPassword", "KRV MS-SQL Verbindung",
         test::TdsPeer::kPassword},
        {"cxTSConnection", "cxButtonTestConnection", "cxTextEditPassword", "VOLANDRIX Verbindung", "admin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Page);
        OpenPage(c.Page);
        Shown shown = ClickAndCatch(c.Button);
        EXPECT_EQ(shown.Kind, mkError);
        EXPECT_NE(shown.Text.find("Fehlermeldung: The stored password of \"" + c.Said +
                                  "\" cannot be used and was not sent; enter it again in the settings window"),
                  std::string::npos)
            << shown.Text;
        Child<QLineEdit>(c.Field)->setText(QString::fromLatin1(c.Password));
        shown = ClickAndCatch(c.Button);
        EXPECT_EQ(shown.Kind, mkInformation) << shown.Text;
    }
}

TEST_F(MainWindowPeers, CancelEndsATestWhileItsServerIsSilent) {
    GroupwareRules(R"({"hang": ["RpcInfo.GetServerInfo"]})");
    erp_.Rules(R"({"hang": ["tKunde"]})");
    struct Case {
        const char* page;
        const char* button;
    };
    for (const Case c : {Case{"cxTSConnection", "cxButtonTestConnection"},
                         Case{"cxTSDatabaseConnection", "cxButtonKRVLoginCheckConnection"}}) {
        SCOPED_TRACE(c.button);
        OpenPage(c.page);
        const std::shared_ptr<Shown> shown = CatchDialog();
        QTest::mouseClick(Child<QPushButton>(c.button), Qt::LeftButton);
        QPushButton* cancel = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                cancel = main_->findChild<QPushButton*>(QStringLiteral("SimpleThreadCancelButton"));
                return cancel != nullptr && cancel->isVisible();
            },
            30000));
        EXPECT_FALSE(Child<QWidget>("PanelMain")->isEnabled());
        // The window cannot be closed while its test runs.
        EXPECT_FALSE(main_->close());
        QTest::mouseClick(cancel, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Child<QWidget>("PanelMain")->isEnabled(); }, 10000));
        WaitIdle();
        QTest::qWait(300);
        EXPECT_FALSE(shown->Seen) << shown->Text;
    }
}

TEST_F(MainWindowPeers, AReleaseFoundByTheGroupwareTestIsOfferedAndAFailedInstallationShown) {
    main_->SetConnectionTestUpdater(
        {[](TZelJobProgress&, TZelRpcClient&) { return std::optional<std::string>("9.9.1"); }, {}});
    std::vector<Shown> seen;
    const auto record = [&seen](TZelMessageDlg& dialog) {
        seen.push_back({true, dialog.Kind(), dialog.Title(), dialog.MessageText()});
    };
    // The success, then the question, answered with its first button, then the failure: the deployment names no
    // maker's host to download from.
    test::WhenModal<TZelMessageDlg>([&](TZelMessageDlg& success) {
        record(success);
        test::WhenModal<TZelMessageDlg>([&](TZelMessageDlg& question) {
            record(question);
            test::WhenModal<TZelMessageDlg>([&](TZelMessageDlg& failure) {
                record(failure);
                failure.done(mrOk);
            });
            question.done(100);
        });
        success.done(mrOk);
    });
    OpenPage("cxTSConnection");
    QTest::mouseClick(Child<QPushButton>("cxButtonTestConnection"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 3 && Idle(); }, 60000));
    EXPECT_EQ(seen[0].Kind, mkInformation);
    EXPECT_EQ(seen[1].Kind, mkConfirmation);
    EXPECT_EQ(seen[1].Title, "Aktualisierung verfügbar"_ansi);
    EXPECT_EQ(seen[2].Kind, mkError);
    EXPECT_EQ(seen[2].Title, "Anwendung aktualisieren");
    EXPECT_EQ(seen[2].Text.substr(0, seen[2].Text.find('\r')),
              "Fehler beim Herunterladen und Aktualisieren der Anwendung!");
}

} // namespace
