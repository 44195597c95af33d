// The archive set-up against the stand-ins of the ERP's SQL Server and of a newly installed groupware server, and the
// initial set-up's download against the storage service of the maker's stand-in. The sample ERP has two companies, one
// of which sends through an OAuth account and has umlauts in its name.
//
// What a run leaves is compared as both stand-ins hold it, with ids turned into names and generated passwords into
// whether they fit together, so that an unbroken run, a second run and a broken run with its rerun can be compared.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/archive/archive_setup.h"
#include "app/archive/initial_setup.h"
#include "app/erp/erp_values.h"
#include "foundation/ansi.h"
#include "foundation/zel_systempassword.h"
#include "foundation/zel_utils.h"
#include "jobbase/zel_jobprogress.h"
#include "platform/process.h"
#include "rpc/zel_rpcerror.h"
#include "rpc/zel_rpcpclient.h"
#include "tests/support/peer_process.h"
#include "tests/support/test_support.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* kCipherPassword = "ERP-Mail-Schl\xFCssel";
constexpr const char* kCipherSalt = "Salz-2024";

// The groupware client, with the names of the calls it made.
class TRecordingClient : public TZelRpcpClient {
public:
    void Call(const std::string& methodName, const std::string& request, std::string& response) override {
        Calls.push_back(methodName);
        TZelRpcpClient::Call(methodName, request, response);
    }
    std::vector<std::string> Calls;
};

void UseSystemPassword() {
    static const bool set = [] {
        SetSystemPassword("archive test key");
        return true;
    }();
    (void)set;
}

class TPeers {
public:
    explicit TPeers(const std::vector<std::string>& tdsExtra = {}, const std::vector<std::string>& groupwareExtra = {})
        : certs_(test::MakeTestCertificates(dir_.path())) {
        UseSystemPassword();
        std::vector<std::string> tds{"--data",        (dir_ / "db").string(),
                                     "--login",       "fenwix:Ge-heim;7#",
                                     "--port",        "0",
                                     "--cert",        certs_.CertFile.string(),
                                     "--key",         certs_.KeyFile.string(),
                                     "--mail-cipher", Utf8(std::string(kCipherPassword) + ":" + kCipherSalt)};
        tds.insert(tds.end(), tdsExtra.begin(), tdsExtra.end());
        tds_ = std::make_unique<test::PeerProcess>("tds_peer.py", tds);
        std::vector<std::string> groupware{"--rpcps",
                                           "0",
                                           "--cert",
                                           certs_.CertFile.string(),
                                           "--key",
                                           certs_.KeyFile.string(),
                                           "--factory",
                                           "--state",
                                           (dir_ / "gw.json").string()};
        groupware.insert(groupware.end(), groupwareExtra.begin(), groupwareExtra.end());
        groupware_ = std::make_unique<test::PeerProcess>("groupware_peer.py", groupware);
        fs::create_directories(dir_ / "client" / "Client");
        SaveStringToFile(dir_ / "client" / "Client" / "VolandrixProtocolHandler", "");
    }

    static std::string Utf8(const std::string& ansi) { return AnsiToUtf8(ansi); }

    [[nodiscard]] TArchiveSetupOptions Options() const {
        TArchiveSetupOptions options;
        options.Database.Host = "localhost";
        options.Database.Port = tds_->Port("tds");
        options.Database.Database = "quorumledger";
        options.Database.Username = "fenwix";
        options.Database.Password = "Ge-heim;7#";
        options.Database.CaFile = certs_.CaFile;
        options.SelectedContactGroup = 11;
        options.ClientInstallDir = dir_ / "client";
        options.ResourcesDir = FENWIX_RESOURCES_DIR;
        options.ErpMailPassword = EncodeWithSystemPassword(kCipherPassword);
        options.ErpMailSalt = EncodeWithSystemPassword(kCipherSalt);
        return options;
    }

    [[nodiscard]] std::unique_ptr<TRecordingClient> Client() const {
        auto client = std::make_unique<TRecordingClient>();
        client->Host = "localhost";
        client->Port = static_cast<std::uint16_t>(groupware_->Port("rpcps"));
        client->UseTls = true;
        client->CaFile = certs_.CaFile;
        client->UseCredentials = true;
        client->UserName = "admin";
        client->Password = "admin";
        client->ReadTimeout = 30000;
        client->KeepAlive = true;
        return client;
    }

    // The rows of the batch's first result, each an array.
    [[nodiscard]] json Rows(const std::string& batch) const {
        return test::SqlRows(dir_ / "db", batch,
                             {"--mail-cipher", Utf8(std::string(kCipherPassword) + ":" + kCipherSalt)});
    }

    // The client's folder as the workflows name it, which differs from stand-in to stand-in.
    [[nodiscard]] std::string ClientDir() const { return (dir_ / "client").string(); }

    [[nodiscard]] json Groupware() const { return json::parse(LoadFileToString(dir_ / "gw.json")); }

private:
    test::TempDir dir_;
    test::TestCertificates certs_;
    std::unique_ptr<test::PeerProcess> tds_;
    std::unique_ptr<test::PeerProcess> groupware_;
};

TArchiveSetupResult RunJob(const TPeers& peers, TRecordingClient& client,
                           const TArchiveSetupOptions* options = nullptr) {
    TZelJobState progress;
    return SetupKrvArchive(options != nullptr ? *options : peers.Options(), client, progress);
}

// ---------------------------------------------------------------------------------------------------------------------
// What both sides hold, comparable between runs

const char* const kStores[] = {"users",  "groups",       "filters", "categories", "colors",
                               "topics", "smtpaccounts", "items",   "rules"};

std::string NameOf(const json& object) {
    for (const char* key : {"Name", "Username"})
        if (object.contains(key) && !object[key].get<std::string>().empty()) return object[key];
    if (object.contains("Properties")) return object["Properties"]["Contact"]["Company"];
    return std::to_string(object["ID"].get<int>());
}

json Normalised(const TPeers& peers) {
    const json state = peers.Groupware();
    std::map<std::string, std::map<int, std::string>> names;
    for (const char* store : kStores)
        for (const json& object : state[store]) names[store][object["ID"].get<int>()] = NameOf(object);
    for (const json& profile : state["profiles"]) names["profiles"][profile["ID"].get<int>()] = profile["Name"];
    const std::map<std::string, std::string> refStores{{"CategoryRefs", "categories"},
                                                       {"GroupRefs", "groups"},
                                                       {"UserRefs", "users"},
                                                       {"GroupRef", "groups"},
                                                       {"ProfileRef", "profiles"}};
    std::string relayPassword;
    for (const json& user : state["users"])
        if (user["Username"] == "vxsmtp") relayPassword = user["Password"];

    json out;
    for (const char* store : kStores) {
        std::vector<json> objects;
        for (json object : state[store]) {
            for (const char* key : {"ID", "Created", "Modified", "LockData", "Login"}) object.erase(key);
            for (const char* key : {"CategoryRefs", "GroupRefs", "UserRefs"}) {
                if (!object.contains(key)) continue;
                std::vector<std::string> refs;
                for (const json& id : object[key]) refs.push_back(names[refStores.at(key)][id.get<int>()]);
                object[key] = refs;
            }
            for (const char* key : {"GroupRef", "ProfileRef"})
                if (object.contains(key)) object[key] = names[refStores.at(key)][object[key].get<int>()];
            if (object.contains("ParentRef")) object["ParentRef"] = names[store][object["ParentRef"].get<int>()];
            if (std::string(store) == "users") object["Password"] = !object["Password"].get<std::string>().empty();
            if (object.contains("ExpertData")) {
                // Generated node ids: the graph counts, not the names.
                static const std::regex kGenerated(
                    "ZelRuleNode(?!FFFI8SV3EJ|0S7ART0R10|K4D0CS2ATT|E6ND0STOP1)[0-9A-Z]{10}");
                std::string graph = std::regex_replace(object["ExpertData"].get<std::string>(), kGenerated, "N");
                std::vector<std::string> lines;
                std::stringstream stream(graph);
                for (std::string line; std::getline(stream, line);) lines.push_back(line);
                std::sort(lines.begin(), lines.end());
                object["ExpertData"] = lines;
            }
            objects.push_back(object);
        }
        std::sort(objects.begin(), objects.end(), [](const json& a, const json& b) { return a.dump() < b.dump(); });
        out[store] = objects;
    }
    out["settings"] = state["settings"];
    out["locks"] = state["locks"];

    json workflows = peers.Rows(
        R"(SELECT w."cName", w."nEvent", w."nObjekt", w."nPos", w."nApplikation", a."xXMLObjekt" FROM "dbo"."tWorkflow" w )"
        R"(LEFT JOIN "dbo"."tWorkflowAktion" a ON a."kWorkflow" = w."kWorkflow" ORDER BY w."nEvent", w."nObjekt", w."cName")");
    for (json& row : workflows)
        if (row[5].is_string())
            row[5] = FastStringReplace(row[5].get<std::string>(), peers.ClientDir(), "CLIENT", rfReplaceAll);
    out["workflows"] = workflows;
    out["events"] =
        peers.Rows(R"(SELECT "nEvent", "nObjekt", "cDisplayName" FROM "dbo"."tWorkflowEvent" ORDER BY "nEvent")");
    out["actions"] = peers.Rows(R"(SELECT COUNT(*) FROM "dbo"."tWorkflowAktion")");
    json mail = peers.Rows(
        R"(SELECT "kEMailEinstellungen", "cServerSMTP", "nPortSMTP", "cNutzernameSMTP", "cAbsender", "nSecurity", )"
        R"("kOauthToken", MAILDECRYPT("cPasswortSMTP") FROM "dbo"."tEMailEinstellung" ORDER BY "kEMailEinstellungen")");
    for (json& row : mail) row[7] = row[7] == relayPassword ? "relay password" : row[7];
    out["mail"] = mail;
    out["tokens"] = peers.Rows(R"(SELECT COUNT(*) FROM "dbo"."tOauthToken")");
    return out;
}

const json* Find(const json& list, const std::string& key, const std::string& value) {
    for (const json& object : list)
        if (object.contains(key) && object[key] == value) return &object;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------------------

TEST(ArchivePeers, FullRunSetsUpBothSidesAndASecondRunAddsNothing) {
    const TPeers peers;
    auto client = peers.Client();
    const TArchiveSetupResult result = RunJob(peers, *client);
    std::cout << "remote calls of a run: " << client->Calls.size() << "\n";
    EXPECT_EQ(result.ArchiveUserName, "krvarchive");
    EXPECT_EQ(result.ArchivePassword.size(), 10U);
    EXPECT_TRUE(result.SmtpOAuthUsed);
    EXPECT_EQ(result.ArchiveUrl.rfind("https://groupware.example/vimba/?edition=8&auth=", 0), 0U);
    EXPECT_TRUE(IsOpenableArchiveUrl(result.ArchiveUrl));

    const json first = Normalised(peers);
    EXPECT_EQ(first["locks"].size(), 0U);

    // The ERP: one sample workflow and all 27 of the archive, each with its action; the process workflows on new
    // events after the ERP's highest (7), each at position 1.
    ASSERT_EQ(first["workflows"].size(), 28U);
    EXPECT_EQ(first["actions"][0][0], 27);
    int process = 0;
    for (const json& row : first["workflows"]) {
        if (row[4] != 1) continue;
        EXPECT_EQ(row[1], 8 + process);
        EXPECT_EQ(row[3], 1);
        EXPECT_NE(row[5].get<std::string>().find("VolandrixProtocolHandler</a:Command>"), std::string::npos);
        ++process;
    }
    EXPECT_EQ(process, 15);
    const json* invoice = nullptr;
    for (const json& row : first["workflows"])
        if (row[0] == "Rechnung in VOLANDRIX ablegen") invoice = &row;
    ASSERT_NE(invoice, nullptr);
    EXPECT_EQ((*invoice)[3], 2); // after the ERP's own invoice workflow of event 1 and object 8
    EXPECT_NE((*invoice)[5].get<std::string>().find("<WawiVersion>1.9.4.2</WawiVersion>"), std::string::npos);

    // Both companies deliver through the groupware as its relay user, and the OAuth token is spent.
    ASSERT_EQ(first["mail"].size(), 2U);
    EXPECT_EQ(first["mail"][0], json::parse(R"([1, "localhost", 2525,
        "vxsmtp#KRV-Archive+%28M%FCller+%26+S%F6hne+Handels+GmbH%29", "info@mueller-soehne.de", 4, null,
        "relay password"])"));
    EXPECT_EQ(first["mail"][1][3], "vxsmtp#KRV-Archive+%28Nordlicht+Versand+UG%29");
    EXPECT_EQ(first["mail"][1][7], "relay password");
    EXPECT_EQ(first["tokens"][0][0], 0);

    const json* oauth = Find(first["smtpaccounts"], "Name", "KRV-Archive (Müller & Söhne Handels GmbH)");
    ASSERT_NE(oauth, nullptr);
    EXPECT_EQ((*oauth)["State"], 0);
    EXPECT_EQ((*oauth)["Authenticate"], 2);
    EXPECT_EQ((*oauth)["Password"], "0.AQoA-refresh-tökn-Müller");
    EXPECT_EQ((*oauth)["Encrypt"], 2); // STARTTLS
    const json* plain = Find(first["smtpaccounts"], "Name", "KRV-Archive (Nordlicht Versand UG)");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ((*plain)["State"], 1);
    EXPECT_EQ((*plain)["Authenticate"], 1);
    EXPECT_EQ((*plain)["Password"], "Nordlicht-Pässwort-2024");
    EXPECT_EQ((*plain)["Encrypt"], 1); // SSL
    EXPECT_EQ((*plain)["Filter"], "versand@nordlicht-versand.de");

    const json* login = Find(first["users"], "Username", "krvarchive");
    ASSERT_NE(login, nullptr);
    EXPECT_EQ((*login)["ProfileRef"], "Standard");
    EXPECT_EQ((*Find(first["users"], "Username", "vxsmtp"))["State"], 1);

    // The company's group gets its category; standard groups keep theirs, the contact group and others get both.
    const json* group = Find(first["groups"], "Name", "KRV-Archive (Nordlicht Versand UG)");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ((*group)["Email"], "Nordlicht Versand UG <versand@nordlicht-versand.de>");
    EXPECT_EQ((*group)["CategoryRefs"], json::array({"KRV-Archive (Nordlicht Versand UG)"}));
    EXPECT_EQ((*Find(first["groups"], "Name", "Kontakte"))["CategoryRefs"].size(), 2U);
    EXPECT_EQ((*Find(first["groups"], "Name", "Mahnwesen"))["CategoryRefs"].size(), 0U);
    EXPECT_EQ((*Find(first["groups"], "Name", "Gesperrt"))["CategoryRefs"].size(), 0U);
    EXPECT_EQ((*Find(first["filters"], "Name", "Offene Anfragen"))["CategoryRefs"].size(), 2U);
    EXPECT_EQ((*Find(first["filters"], "Name", "BUCHHALTUNG"))["CategoryRefs"].size(), 0U);
    EXPECT_EQ((*Find(first["colors"], "Name", "Rot"))["CategoryRefs"].size(), 2U);
    EXPECT_EQ((*Find(first["topics"], "Name", "Intern"))["CategoryRefs"].size(), 0U);
    const json* filter = Find(first["filters"], "Name", "KRV-ARCHIVE (Müller & Söhne Handels GmbH)");
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ((*filter)["GroupRefs"], json::array({"KRV-Archive (Müller & Söhne Handels GmbH)"}));
    EXPECT_FALSE((*filter)["Icon"].get<std::string>().empty());

    // The company without a street has no postal link; the other one has its address as preferred sender.
    ASSERT_EQ(first["items"].size(), 2U);
    for (const json& item : first["items"]) {
        const json& links = item["Properties"]["Contact"]["ComLinks"];
        const bool north = item["Properties"]["Contact"]["Company"] == "Nordlicht Versand UG";
        EXPECT_EQ(links[0]["Kind"] == 2, !north) << links.dump();
        EXPECT_EQ(item["GroupRef"], "Kontakte");
    }

    const json* rule = Find(first["rules"], "Name", "Workflow: KRV-Archive Anhänge in Dokumente umwandeln");
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ((*rule)["Order"], 6);
    EXPECT_EQ((*rule)["CategoryRefs"].size(), 2U);
    EXPECT_EQ(first["settings"]["D7BD018E511E6F82BD1DC9DD30C82995"], "2");

    // A second run finds everything and ends where the first did.
    auto again = peers.Client();
    const TArchiveSetupResult second = RunJob(peers, *again);
    EXPECT_TRUE(second.SmtpOAuthUsed);
    EXPECT_NE(second.ArchivePassword, result.ArchivePassword);
    EXPECT_EQ(json::diff(first, Normalised(peers)), json::array());
}

TEST(ArchivePeers, WithoutTheMailCipherNothingIsWritten) {
    const TPeers peers;
    const json before = Normalised(peers);
    TArchiveSetupOptions options = peers.Options();
    options.ErpMailSalt.clear();
    auto client = peers.Client();
    EXPECT_THROW(RunJob(peers, *client, &options), EArchiveSetupError);
    EXPECT_TRUE(client->Calls.empty());
    EXPECT_EQ(Normalised(peers), before);
}

TEST(ArchivePeers, WithoutTheClientFolderNoProcessWorkflowIsAdded) {
    const TPeers peers;
    TArchiveSetupOptions options = peers.Options();
    options.ClientInstallDir = "/nonexistent/client";
    auto client = peers.Client();
    RunJob(peers, *client, &options);
    EXPECT_EQ(peers.Rows(R"(SELECT COUNT(*) FROM "dbo"."tWorkflowEvent")")[0][0], 1);
    EXPECT_EQ(peers.Rows(R"(SELECT COUNT(*) FROM "dbo"."tWorkflow")")[0][0], 13);
}

TEST(ArchivePeers, AnUnreachableGroupwareStopsTheJobBeforeAnyWorkflow) {
    const TPeers peers;
    auto client = peers.Client();
    client->Port = static_cast<std::uint16_t>(test::FreePort());
    try {
        RunJob(peers, *client);
        FAIL() << "no failure";
    } catch (const std::exception& error) {
        EXPECT_EQ(ArchiveSetupErrorText(error).substr(0, 53), "Fehler in der Kommunikation mit dem VOLANDRIX Server!");
    }
    EXPECT_EQ(peers.Rows(R"(SELECT COUNT(*) FROM "dbo"."tWorkflow")")[0][0], 1);
}

TEST(ArchivePeers, TwoVersionRowsStopTheJobBeforeAnythingIsWritten) {
    const TPeers peers;
    ASSERT_EQ(peers.Rows(R"(INSERT INTO "dbo"."tVersion" ("cVersion") VALUES ('1.9.4.2'); )"
                         R"(SELECT COUNT(*) FROM "dbo"."tVersion")")[0][0],
              2);
    const json before = Normalised(peers);
    auto client = peers.Client();
    try {
        RunJob(peers, *client);
        FAIL() << "no failure";
    } catch (const EArchiveSetupError& error) {
        EXPECT_STREQ(error.what(), "Unsupported KRV-Wawi version found, version 1.9 or higher required");
    }
    EXPECT_TRUE(client->Calls.empty());
    EXPECT_EQ(json::diff(before, Normalised(peers)), json::array());
}

TEST(ArchivePeers, AMissingTemplateSetSkipsItsWorkflowsAndNewEventsBeginAt100) {
    const TPeers peers;
    ASSERT_EQ(peers.Rows(R"(DELETE FROM "Report"."tVorlagenset" WHERE "cName" = 'Angebot'; )"
                         R"(DELETE FROM "dbo"."tWorkflowEvent"; SELECT COUNT(*) FROM "dbo"."tWorkflowEvent")")[0][0],
              0);
    auto client = peers.Client();
    RunJob(peers, *client);
    // The nine output workflows of the other template sets are there; the three of the offers are not.
    EXPECT_EQ(peers.Rows(R"(SELECT COUNT(*) FROM "dbo"."tWorkflow" WHERE "nApplikation" = 63)")[0][0], 1 + 9);
    EXPECT_EQ(peers.Rows(R"(SELECT COUNT(*) FROM "dbo"."tWorkflow" WHERE "nObjekt" = 12)")[0][0], 0);
    const json events = peers.Rows(R"(SELECT "nEvent" FROM "dbo"."tWorkflowEvent" ORDER BY "nEvent")");
    ASSERT_EQ(events.size(), 15U);
    for (std::size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i][0], 100 + static_cast<int>(i)) << i;
}

// ---------------------------------------------------------------------------------------------------------------------
// A run broken at any one of its remote calls or statements, and its rerun

struct TBreak {
    bool Groupware; // else the database
    int Index;      // the call or statement, counted from 1
};

// What an unbroken run leaves. Every case of the table compares with it, so it is made once and kept beside the
// test program.
json UnbrokenRun() {
    // Under the program's size and time and the newest time of the stand-ins, so that a change to either makes it anew.
    const fs::path program = fs::read_symlink("/proc/self/exe");
    auto stamp = fs::last_write_time(program);
    for (const fs::directory_entry& entry : fs::directory_iterator(test::PeersDir()))
        stamp = std::max(stamp, entry.last_write_time());
    const fs::path cache = program.parent_path() / ("archive-unbroken-" + std::to_string(fs::file_size(program)) + "-" +
                                                    std::to_string(stamp.time_since_epoch().count()) + ".json");
    std::error_code error;
    if (fs::exists(cache, error)) return json::parse(LoadFileToString(cache));
    const TPeers clean;
    auto client = clean.Client();
    RunJob(clean, *client);
    json state = Normalised(clean);
    SaveStringToFile(cache, state.dump());
    return state;
}

class ArchiveBrokenRun : public testing::TestWithParam<TBreak> {};

TEST_P(ArchiveBrokenRun, LeavesNoLockAndTheRerunEndsAsAnUnbrokenRun) {
    const TBreak at = GetParam();
    const std::string rule = "*@" + std::to_string(at.Index);
    const TPeers peers(at.Groupware ? std::vector<std::string>{} : std::vector<std::string>{"--fail", rule},
                       at.Groupware ? std::vector<std::string>{"--fail", rule} : std::vector<std::string>{});
    auto client = peers.Client();
    bool broken = false;
    try {
        RunJob(peers, *client);
    } catch (const std::exception&) {
        broken = true;
    }
    if (!broken) GTEST_SKIP() << "the run has fewer calls";
    const json locks = peers.Groupware()["locks"];
    const bool unlockFailed =
        at.Groupware && static_cast<int>(client->Calls.size()) == at.Index && client->Calls.back().ends_with(".Unlock");
    EXPECT_EQ(locks.size(), unlockFailed ? 1U : 0U) << locks.dump();

    auto rerun = peers.Client();
    RunJob(peers, *rerun);
    EXPECT_EQ(json::diff(UnbrokenRun(), Normalised(peers)), json::array());
}

std::vector<TBreak> Breaks() {
    std::vector<TBreak> breaks;
    // Beyond what a run of the sample data makes; a case past the end is skipped.
    for (int i = 1; i <= 130; ++i) breaks.push_back({true, i});
    for (int i = 1; i <= 230; ++i) breaks.push_back({false, i});
    return breaks;
}

INSTANTIATE_TEST_SUITE_P(EachCall, ArchiveBrokenRun, testing::ValuesIn(Breaks()),
                         [](const testing::TestParamInfo<TBreak>& param) {
                             return std::string(param.param.Groupware ? "Groupware" : "Database") +
                                    std::to_string(param.param.Index);
                         });

// ---------------------------------------------------------------------------------------------------------------------
// The storage service

class StoragePeer {
public:
    explicit StoragePeer(const json& entries) : certs_(test::MakeTestCertificates(dir_.path())) {
        UseSystemPassword();
        SaveStringToFile(dir_ / "storage.json", entries.dump());
        fs::create_directories(dir_ / "files");
        peer_ = std::make_unique<test::PeerProcess>(
            "maker_peer.py",
            std::vector<std::string>{"--files", (dir_ / "files").string(), "--cert", certs_.CertFile.string(), "--key",
                                     certs_.KeyFile.string(), "--storage", (dir_ / "storage.json").string(),
                                     "--storage-login", "fenwix-setup:St0rage!"});
    }

    [[nodiscard]] TStorageServiceOptions Options() const {
        TStorageServiceOptions options;
        options.MakerHost = "localhost:" + std::to_string(peer_->Port("https"));
        options.StorageUser = EncodeWithSystemPassword("fenwix-setup");
        options.StoragePassword = EncodeWithSystemPassword("St0rage!");
        options.CaFile = certs_.CaFile;
        return options;
    }

private:
    test::TempDir dir_;
    test::TestCertificates certs_;
    std::unique_ptr<test::PeerProcess> peer_;
};

constexpr const char* kKey = "ABCDEFGH-12345678-abcdefgh-9ZYX8WVU";

TEST(InitialSetupPeer, AKeyServesOnce) {
    const StoragePeer storage(json::parse(std::string(R"({")") + kKey + R"(": {
        "volandrix": {"hostname": "gw.example", "username": "admin", "password": "Gr\u00fc\u00dfe"},
        "krvMsSql": {"hostname": "sql.example\\KRVWAWI", "port": 1433, "database": "erp", "username": "sa",
                     "password": "s3cret"}}, "other": "{\"volandrix\": {}}"})"));
    TZelJobState progress;
    const TInitialSetupData data = DownloadSetupData(storage.Options(), kKey, progress);
    EXPECT_EQ(data.Connection.Host, "gw.example");
    EXPECT_EQ(data.Connection.Password,
              "Gr\xFC\xDF"
              "e");
    EXPECT_EQ(data.Database.Host, "sql.example\\KRVWAWI");
    EXPECT_EQ(data.Database.Port, 1433);
    EXPECT_EQ(data.Database.Password, "s3cret");

    try {
        (void)DownloadSetupData(storage.Options(), kKey, progress);
        FAIL() << "a spent key served again";
    } catch (const EInitialSetupError& error) {
        EXPECT_EQ(std::string(error.what()).find(kKey), std::string::npos) << "the key reached the message";
        EXPECT_NE(std::string(error.what()).find("404"), std::string::npos) << error.what();
    }
    // A stored answer without its second part, and a login that the service refuses.
    EXPECT_THROW((void)DownloadSetupData(storage.Options(), "other", progress), EInitialSetupError);
    TStorageServiceOptions wrong = storage.Options();
    wrong.StoragePassword = EncodeWithSystemPassword("guessed");
    EXPECT_THROW((void)DownloadSetupData(wrong, kKey, progress), EInitialSetupError);
    wrong.StoragePassword.clear();
    EXPECT_THROW((void)DownloadSetupData(wrong, kKey, progress), EInitialSetupError);
    // A service that cannot be reached: the cause may be logged, so it must not name the key.
    wrong = storage.Options();
    wrong.MakerHost = "localhost:" + std::to_string(test::FreePort());
    try {
        (void)DownloadSetupData(wrong, kKey, progress);
        FAIL() << "no failure";
    } catch (const EInitialSetupError& error) {
        EXPECT_EQ(std::string(error.what()).find(kKey), std::string::npos) << error.what();
    }
}

} // namespace
