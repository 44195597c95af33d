// The initial set-up through the real window, from an empty data folder: the key is pasted, the storage stand-in
// hands out the connection data once, the archive set-up runs against the database stand-in and a groupware server
// in its factory state, and the result dialog ends the set-up mode for a first synchronisation pass.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/archive/initial_setup.h"
#include "app/control/zel_synccontroller.h"
#include "app/settings/settings_file.h"
#include "app/window/zel_data.h"
#include "app/window/zel_main.h"
#include "app/window/zel_pages.h"
#include "foundation/ansi.h"
#include "foundation/zel_systempassword.h"
#include "foundation/zel_utils.h"
#include "jobbase/zel_folders.h"
#include "jobbase/zel_lang.h"
#include "platform/process.h"
#include "rpc/zel_rpcclientmanager.h"
#include "tests/support/peer_process.h"
#include "tests/support/test_support.h"
#include "tests/support/window_fixture.h"
#include "tests/ui/modal.h"
#include "ui/zel_iconbutton.h"
#include "ui/zel_messagedlg.h"
#include "ui/zel_pagecontrol.h"
#include "ui/zel_qstring.h"
#include "ui/zel_simplethread.h"
#include "ui/zel_status.h"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr const char* kSystemPassword = "0123456789ABCDEF0123456789ABCDEF";
constexpr const char* kKey = "Q7RX2MZP-4KD9WB1N-HT6CJ8LV-E3YF5SAG";
constexpr const char* kMailCipher = "ERP-Mail-Schlüssel:Salz-2024";

struct Shown {
    bool Seen = false;
    TZelMessageDlgKind Kind = mkInformation;
    std::string Text;
};

class SetupWindow : public test::MainWindowFixture {
protected:
    void SetUp() override {
        SetSystemPassword(kSystemPassword);
        fs::create_directories(dir_ / "client" / "Client");
        SaveStringToFile(dir_ / "client" / "Client" / "VolandrixProtocolHandler", "");
    }

    void StartPeers() {
        tds_ = std::make_unique<test::PeerProcess>(
            "tds_peer.py", std::vector<std::string>{"--data", (dir_ / "db").string(), "--login", "fenwix:Ge-heim;7#",
                                                    "--port", "0", "--cert", certs_.CertFile.string(), "--key",
                                                    certs_.KeyFile.string(), "--mail-cipher", kMailCipher});
        groupware_ = std::make_unique<test::PeerProcess>(
            "groupware_peer.py",
            std::vector<std::string>{"--rpcps", "0", "--cert", certs_.CertFile.string(), "--key",
                                     certs_.KeyFile.string(), "--factory", "--state", (dir_ / "gw.json").string()});
    }

    // The maker's stand-in holding one entry for the key, and the window on its set-up page.
    void Start(const json& stored) {
        SaveStringToFile(dir_ / "storage.json", json{{kKey, stored}}.dump());
        maker_ = std::make_unique<test::PeerProcess>(
            "maker_peer.py",
            std::vector<std::string>{"--files", dir_.path().string(), "--cert", certs_.CertFile.string(), "--key",
                                     certs_.KeyFile.string(), "--storage", (dir_ / "storage.json").string(),
                                     "--storage-login", "fenwix-setup:St0rage!"});
        WriteDeployment(std::string("SystemPassword=") + kSystemPassword + "\nCaFile=" + certs_.CaFile.string() +
                        "\nMakerHost=localhost:" + std::to_string(maker_->Port("https")) +
                        "\nStorageUser=" + EncodeWithSystemPassword("fenwix-setup") +
                        "\nStoragePassword=" + EncodeWithSystemPassword("St0rage!") +
                        "\nErpMailPassword=" + EncodeWithSystemPassword("ERP-Mail-Schl\xFCssel") +
                        "\nErpMailSalt=" + EncodeWithSystemPassword("Salz-2024") +
                        "\nClientInstallDir=" + (dir_ / "client").string() + "\n");
        Open();
        main_->show();
        main_->ShowOrStart();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main_.get()));
    }

    [[nodiscard]] json StoredData() const {
        return {{"volandrix",
                 {{"hostname", "localhost:" + std::to_string(groupware_->Port("rpcps"))},
                  {"username", "admin"},
                  {"password", "admin"}}},
                {"krvMsSql",
                 {{"hostname", "localhost"},
                  {"port", std::to_string(tds_->Port("tds"))},
                  {"database", "quorumledger"},
                  {"username", "fenwix"},
                  {"password", "Ge-heim;7#"}}}};
    }

    // Pastes the key and clicks "KRV-Archive einrichten"; the dialog at the end is answered with the button given.
    Shown PasteAndSetUp(TModalResult answer) {
        QApplication::clipboard()->setText(QString::fromLatin1(kKey) + QStringLiteral("\n"));
        QTest::mouseClick(main_->SetupPage().Paste(), Qt::LeftButton);
        EXPECT_EQ(main_->SetupPage().Token()->text(), QString::fromLatin1(kKey));
        EXPECT_TRUE(main_->SetupPage().Setup()->isEnabled());
        auto shown = std::make_shared<Shown>();
        test::WhenModal<TZelMessageDlg>([shown, answer](TZelMessageDlg& dialog) {
            shown->Seen = true;
            shown->Kind = dialog.Kind();
            shown->Text = dialog.MessageText();
            dialog.done(answer);
        });
        QTest::mouseClick(main_->SetupPage().Setup(), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown->Seen && !threads_.HasThreadsOfOwner(main_.get()); }, 180000));
        return *shown;
    }

    [[nodiscard]] std::string Logs() const {
        std::string text;
        if (!fs::exists(place_.DataDir / "Logs")) return text;
        for (const auto& entry : fs::recursive_directory_iterator(place_.DataDir / "Logs"))
            if (entry.is_regular_file()) text += LoadFileToString(entry.path());
        return text;
    }

    // The rows of the batch's first result.
    [[nodiscard]] json Rows(const std::string& batch) const {
        return test::SqlRows(dir_ / "db", batch, {"--mail-cipher", kMailCipher});
    }

    test::TestCertificates certs_ = test::MakeTestCertificates(dir_.path());
    std::unique_ptr<test::PeerProcess> tds_;
    std::unique_ptr<test::PeerProcess> groupware_;
    std::unique_ptr<test::PeerProcess> maker_;
};

TEST_F(SetupWindow, TheKeyFromAnEmptyDataFolderSetsUpBothSidesSavesTheSettingsAndStartsThePass) {
    StartPeers();
    Start(StoredData());
    EXPECT_FALSE(fs::exists(place_.DataDir / "Fenwix.ini"));
    auto* pages = main_->findChild<TZelPageControl*>(QStringLiteral("ZelPageControl"));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->currentWidget(), &main_->SetupPage());

    // An unfilled position keeps the set-up closed.
    main_->SetupPage().Token()->setText(QStringLiteral("Q7RX2MZP-4KD9WB1N-HT6CJ8LV-E3YF5SA"));
    EXPECT_FALSE(main_->SetupPage().Setup()->isEnabled());
    // A longer text fills the field as far as the mask goes.
    QApplication::clipboard()->setText(QString::fromLatin1(kKey) + QStringLiteral("-R2D2C3PO"));
    QTest::mouseClick(main_->SetupPage().Paste(), Qt::LeftButton);
    EXPECT_EQ(main_->SetupPage().Token()->text(), QString::fromLatin1(kKey));
    EXPECT_TRUE(main_->SetupPage().Setup()->isEnabled());

    const Shown result = PasteAndSetUp(static_cast<TModalResult>(102));
    EXPECT_EQ(result.Kind, mkInformation);
    EXPECT_NE(result.Text.find("Benutzername: krvarchive"), std::string::npos) << result.Text;
    EXPECT_NE(result.Text.find("OAuth2"), std::string::npos);

    // Saved, out of the set-up mode, and the first pass runs at once.
    const TLoadedSettings saved = ::LoadSettings(place_);
    EXPECT_FALSE(saved.Settings.InitialSetup);
    EXPECT_EQ(saved.Settings.Database.Port, tds_->Port("tds"));
    EXPECT_EQ(saved.Settings.Connection.Host, "localhost");
    EXPECT_EQ(saved.Settings.Connection.Port, groupware_->Port("rpcps"));
    EXPECT_EQ(saved.Settings.Connection.Password, "admin");
    EXPECT_EQ(saved.Settings.Interval, 5);
    EXPECT_TRUE(saved.Settings.AutoActivate);
    EXPECT_TRUE(main_->Sync().Active());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return main_->SettingsPage().isVisibleTo(pages) && !main_->Sync().Running(); }, 180000));

    const json server = json::parse(LoadFileToString(dir_ / "gw.json"));
    int archiveUsers = 0;
    for (const json& user : server["users"]) archiveUsers += user["Username"] == "krvarchive" ? 1 : 0;
    EXPECT_EQ(archiveUsers, 1);
    int companies = 0;
    int contacts = 0;
    for (const json& item : server["items"]) {
        ++contacts;
        const std::string company = item["Properties"]["Contact"].value("Company", "");
        if (company == "M\xC3\xBCller & S\xC3\xB6hne Handels GmbH" || company == "Nordlicht Versand UG") ++companies;
    }
    EXPECT_EQ(companies, 2) << server["items"].dump();
    // The pass brought the ERP's customers beside the two company contacts.
    EXPECT_GT(contacts, 2);
    EXPECT_EQ(server["smtpaccounts"].size(), 2U);
    EXPECT_EQ(Rows(R"(SELECT COUNT(*) FROM "dbo"."tWorkflowAktion")")[0][0], 27);
    const json mail = Rows(R"(SELECT "cServerSMTP", "kOauthToken" FROM "dbo"."tEMailEinstellung")");
    ASSERT_EQ(mail.size(), 2U);
    for (const json& row : mail) {
        EXPECT_EQ(row[0], "localhost") << row.dump();
        EXPECT_TRUE(row[1].is_null()) << row.dump();
    }

    // The key served once, and neither it nor a password reached the log.
    const std::string logs = Logs();
    EXPECT_EQ(logs.find(kKey), std::string::npos);
    EXPECT_EQ(logs.find("Ge-heim"), std::string::npos);
    EXPECT_EQ(logs.find("auth="), std::string::npos);

    // The set-up by hand needs all seven connection fields, and asks first; "Nein" leaves everything alone.
    QPushButton* manual = main_->SettingsPage().ManualSetup();
    auto* erpPassword = main_->findChild<QLineEdit*>(QStringLiteral("cxEditKRVLoginPassword"));
    ASSERT_NE(erpPassword, nullptr);
    EXPECT_TRUE(manual->isEnabled());
    const QString password = erpPassword->text();
    erpPassword->clear();
    EXPECT_FALSE(manual->isEnabled());
    erpPassword->setText(password);
    EXPECT_TRUE(manual->isEnabled());
    auto asked = std::make_shared<Shown>();
    test::WhenModal<TZelMessageDlg>([asked](TZelMessageDlg& dialog) {
        asked->Seen = true;
        asked->Kind = dialog.Kind();
        asked->Text = dialog.MessageText();
        dialog.done(101);
    });
    main_->cxButtonManualSetupClick();
    EXPECT_TRUE(asked->Seen);
    EXPECT_EQ(asked->Kind, mkConfirmation);
    EXPECT_EQ(asked->Text.rfind("ACHTUNG:", 0), 0U);
    EXPECT_FALSE(threads_.HasThreadsOfOwner(main_.get()));
}

TEST_F(SetupWindow, AnAnswerOfWrongTypesShowsTheFailureAndLeavesTheWindowAsItWas) {
    Start(json{{"volandrix", {{"hostname", {{"name", "gw"}}}, {"username", "admin"}}},
               {"krvMsSql", {{"port", json::array({1433})}}}});
    auto* erpHost = main_->findChild<QLineEdit*>(QStringLiteral("cxEditKRVLoginHost"));
    auto* groupwareUser = main_->findChild<QLineEdit*>(QStringLiteral("cxTextEditUsername"));
    const QString erpHostBefore = erpHost->text();
    const QString groupwareUserBefore = groupwareUser->text();
    const Shown shown = PasteAndSetUp(mrOk);
    EXPECT_EQ(shown.Kind, mkError);
    EXPECT_EQ(shown.Text, InitialSetupErrorText());
    EXPECT_EQ(erpHost->text(), erpHostBefore);
    EXPECT_EQ(groupwareUser->text(), groupwareUserBefore);
    EXPECT_EQ(main_->SetupPage().Token()->text(), QString::fromLatin1(kKey));
    EXPECT_FALSE(fs::exists(place_.DataDir / "Fenwix.ini"));
    const std::string logs = Logs();
    EXPECT_NE(logs.find("Invalid config data payload"), std::string::npos) << logs;
    EXPECT_EQ(logs.find(kKey), std::string::npos);

    // The key is spent: a second try fails the same way.
    EXPECT_EQ(PasteAndSetUp(mrOk).Text, InitialSetupErrorText());
}

} // namespace
