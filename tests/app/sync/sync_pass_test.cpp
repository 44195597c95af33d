// The pass against the groupware stand-in over each protocol, with the ERP database in memory: what the server holds
// afterwards is compared with the ERP rows, after clean passes, outages of either side, aborts and contact failures.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <system_error>
#include <vector>

#include "app/settings/settings_file.h"
#include "app/sync/zel_sync.h"
#include "app/sync/zel_syncerp.h"
#include "app/sync/zel_synclog.h"
#include "app/update/zel_update.h"
#include "fake_erp.h"
#include "foundation/ansi.h"
#include "foundation/zel_logfile.h"
#include "foundation/zel_utils.h"
#include "platform/process.h"
#include "rpc/api/rpc_itemslib_intf.h"
#include "rpc/zel_jsonclient.h"
#include "rpc/zel_rpcerror.h"
#include "rpc/zel_rpcpclient.h"
#include "rpc/zel_xmlrpcclient.h"
#include "tests/app/update/update_fixture.h"
#include "tests/support/peer_process.h"
#include "tests/support/tds_peer.h"
#include "tests/support/test_support.h"

using nlohmann::json;

namespace {

struct Protocol {
    const char* name;
    TZelRpcProtocolKind kind;
};

// Cancels the pass at a chosen position of a chosen step, as switching off does between two contacts.
class Progress final : public TZelJobProgress {
public:
    void SetCaption(std::string_view text) override { Captions.emplace_back(text); }
    void SetDetail(std::string_view) override {}
    void SetPosition(std::int32_t value) override {
        if (CancelAtPosition && value == *CancelAtPosition && !Captions.empty() &&
            Captions.back().starts_with(CancelInCaption))
            cancelled = true;
    }
    void SetMax(std::int32_t) override {}
    void SetRateStartCounter(std::int64_t) override {}
    void SetRateCounter(std::int64_t) override {}
    [[nodiscard]] std::int32_t GetPosition() const override { return 0; }
    [[nodiscard]] std::int32_t GetMax() const override { return 0; }
    [[nodiscard]] bool GetShowRate() const override { return false; }
    [[nodiscard]] bool Finished() const override { return cancelled; }
    [[nodiscard]] std::stop_token CancelToken() const override { return {}; }

    std::vector<std::string> Captions;
    std::optional<std::int32_t> CancelAtPosition;
    std::string CancelInCaption;
    std::atomic<bool> cancelled{false};
};

std::string Rv(std::int64_t value) {
    return std::to_string(value);
}

using fake::Supplier;

fake::Row Customer(int key, std::int64_t rowVersion, int group) {
    return {{"kKunde", std::to_string(key)},
            {"bRowversion", Rv(rowVersion)},
            {"kKundenGruppe", std::to_string(group)},
            {"kKundenKategorie", "0"},
            {"cKundenNr", "K-" + std::to_string(key)}};
}

fake::Row Address(int address, int customer, const std::string& name, int type = 1) {
    return {{"kAdresse", std::to_string(address)},
            {"kKunde", std::to_string(customer)},
            {"cName", name},
            {"cStrasse",
             "Hauptstra\xDF"
             "e 1"},
            {"cPLZ", "10115"},
            {"cOrt", "Berlin"},
            {"cLand", "Deutschland"},
            {"nTyp", std::to_string(type)}};
}

class SyncPass : public testing::TestWithParam<Protocol> {
protected:
    test::TempDir dir;
    std::filesystem::path stateFile = dir / "state.json";
    std::string initialState;
    std::unique_ptr<test::PeerProcess> peer;
    std::unique_ptr<TZelRpcClient> client;
    fake::Tables erp;
    TZelSyncState rowVersions;
    std::optional<TZelSyncState> saved;
    std::vector<std::string> contactErrors;
    TSettings settings;
    std::filesystem::path dataDir = dir.path();
    TZelLogFile log;
    // The update check of the pass, and what it installed.
    std::optional<std::int64_t> lastUpdateCheck;
    std::function<std::optional<std::string>(TZelRpcClient&)> checkForUpdate;
    std::vector<std::string> installed;
    // The real ERP connection in place of the tables in memory, and where the row versions go besides saved.
    std::function<std::unique_ptr<TZelSyncDatabase>()> openDatabase;
    std::function<void(const TZelSyncState&)> saveRowVersions;

    void SetUp() override {
        // The server knows some of the fields that the mapping fills, not all: BIC is left out.
        json fields = json::array();
        int id = 100;
        for (const char* name : {"Kontakttyp", "Lieferantennummer", "Kundennummer", "USt-IdNr", "IBAN",
                                 "Handelsregisternummer", "Belegabsender", "Belegempfaenger"})
            fields.push_back({{"ID", id++}, {"Name", name}, {"Kinds", 256}, {"Order", id}});
        json state{{"profiles", {{{"ID", 1}, {"Name", "Administratoren"}}}},
                   {"users",
                    {{{"ID", 1}, {"ProfileRef", 1}, {"State", 1}, {"Username", "sync"}, {"Password", "geheim"}},
                     {{"ID", 2}, {"ProfileRef", 1}, {"State", 1}, {"Username", "anna"}, {"Password", "anna"}}}},
                   {"groups", {{{"ID", 2}, {"Name", "Kontakte"}, {"WorkSpace", 3}}}},
                   {"userfields", fields}};
        initialState = state.dump();
        std::ofstream(stateFile) << initialState;

        erp.Groups = {{{"kKundenGruppe", "1"}, {"cName", "Endkunden"}},
                      {{"kKundenGruppe", "2"}, {"cName", "H\xE4ndler"}}};
        settings.SelectedContactGroup = 2;
        log.SetDirectory(dir / "Logs");
        log.SetMinLevel(llMessage);
        log.SetActive(true);
    }

    void StartServer(const std::vector<std::string>& faults = {}) {
        client.reset();
        peer.reset();
        std::vector<std::string> arguments{"--state", stateFile.string()};
        const bool http = GetParam().kind != pkRpcp;
        arguments.insert(arguments.end(), {http ? "--http" : "--rpcp", "0"});
        arguments.insert(arguments.end(), faults.begin(), faults.end());
        peer = std::make_unique<test::PeerProcess>("groupware_peer.py", arguments);
        switch (GetParam().kind) {
            case pkRpcp: client = std::make_unique<TZelRpcpClient>(); break;
            case pkXmlRpc: client = std::make_unique<TZelXmlRpcClient>(); break;
            case pkJsonRpc: client = std::make_unique<TZelJsonClient>(); break;
        }
        client->Host = "127.0.0.1";
        client->Port = static_cast<std::uint16_t>(peer->Port(http ? "http" : "rpcp"));
        client->UseCredentials = true;
        client->UserName = "0123456789ABCDEF0123456789ABCDEF-sync";
        client->Password = "geheim";
        client->ReadTimeout = 30000;
        client->ConnectTimeout = 30000;
        client->DataDirectory = dir / "transfer";
    }

    // Runs one pass as the program does, carrying the row versions over; the message of what ended it, or empty.
    // Back to an empty server and no pass before, with the key maps in a folder of their own.
    void Restart(const std::string& folder) {
        client.reset();
        peer.reset();
        std::ofstream(stateFile) << initialState;
        dataDir = dir / folder;
        std::filesystem::create_directories(dataDir);
        rowVersions = {};
        saved.reset();
        contactErrors.clear();
    }

    // How often the server holds a contact of each ERP key, counted over every item, doubles included.
    std::map<std::string, int> CopiesOnServer() const {
        std::map<std::string, int> copies;
        const json server = Server();
        for (const json& item : server["items"]) {
            const std::string key = UserField(item, "KRVContactKey");
            ++copies[(UserField(item, "Kontakttyp") == "Lieferant" ? "S" : "C") + key];
        }
        return copies;
    }

    std::string RunPass(fake::Database* database = nullptr, Progress* progress = nullptr) {
        fake::Database own(erp);
        Progress ownProgress;
        TZelSyncHooks hooks;
        hooks.OpenDatabase = [&]() -> std::unique_ptr<TZelSyncDatabase> {
            if (openDatabase) return openDatabase();
            struct Borrowed : TZelSyncDatabase {
                explicit Borrowed(fake::Database& db) : db_(db) {}
                std::unique_ptr<TZelSyncQuery> NewQuery() override { return db_.NewQuery(); }
                void Abort() noexcept override { db_.Abort(); }
                fake::Database& db_;
            };
            return std::make_unique<Borrowed>(database != nullptr ? *database : own);
        };
        hooks.SaveRowVersions = [&](const TZelSyncState& reached) {
            saved = reached;
            if (saveRowVersions) saveRowVersions(reached);
        };
        hooks.ContactFailed = [&](const std::string& message) { contactErrors.push_back(message); };
        settings.LastCustomerRowVersion = rowVersions.LastCustomerRowVersion;
        settings.LastSupplierRowVersion = rowVersions.LastSupplierRowVersion;
        hooks.CheckForUpdate = checkForUpdate;
        hooks.InstallUpdate = [&](const std::string& version) { installed.push_back(version); };
        TZelSyncPass pass(settings, dataDir, lastUpdateCheck.value_or(PerfCounter()), hooks, &log);
        pass.CarryOver(rowVersions);
        std::string failure;
        try {
            pass.SyncPassExecute(progress != nullptr ? *progress : ownProgress, *client);
        } catch (const std::exception& e) {
            failure = e.what();
            if (failure.empty()) failure = "(no message)";
        }
        rowVersions = pass.State();
        lastUpdateCheck = pass.State().LastUpdateCheck;
        return failure;
    }

    json Server() const {
        std::ifstream file(stateFile);
        return json::parse(file);
    }

    // The contacts on the server by kind ("S" or "C") and ERP key, as the user fields carry them.
    std::map<std::string, json> Contacts() const {
        std::map<std::string, json> contacts;
        const json server = Server();
        for (const json& item : server["items"]) {
            EXPECT_EQ(8, item["Kind"]);
            for (const json& field : item["UserFields"])
                if (field["Name"] == "KRVContactKey") {
                    const std::string key =
                        (UserField(item, "Kontakttyp") == "Lieferant" ? "S" : "C") + field["Value"].get<std::string>();
                    EXPECT_FALSE(contacts.contains(key)) << "doubled contact " << key;
                    contacts[key] = item;
                }
        }
        return contacts;
    }

    static std::string UserField(const json& item, const std::string& name) {
        for (const json& field : item["UserFields"])
            if (field["Name"] == name) return field["Value"];
        return "(none)";
    }

    std::map<std::int32_t, std::int32_t> KeyMap(const char* name) const {
        TZelSyncLog map;
        map.LoadFromFile(dataDir / name);
        std::map<std::int32_t, std::int32_t> pairs;
        for (std::int32_t i = 0; i < map.Count(); ++i) pairs[map.GetItem(i).Key] = map.GetItem(i).Value;
        return pairs;
    }

    // Every contact on the server is in its kind's map under its own key, and the other way round.
    void ExpectMapsMatchServer() const {
        std::map<std::string, std::int32_t> expected;
        for (const auto& [key, id] : KeyMap("SupplierSync.log")) expected["S" + std::to_string(key)] = id;
        for (const auto& [key, id] : KeyMap("CustomerSync.log")) expected["C" + std::to_string(key)] = id;
        std::map<std::string, std::int32_t> actual;
        for (const auto& [key, item] : Contacts()) actual[key] = item["ID"];
        EXPECT_EQ(expected, actual);
    }
};

TEST_P(SyncPass, CreatesUpdatesInPlaceAndRecreatesDeletedContacts) {
    erp.Suppliers = {Supplier(1, 10, "M\xFCller Holz"), Supplier(2, 11, "Schmidt & S\xF6hne"),
                     Supplier(3, 12, "Inaktiv GmbH")};
    erp.Suppliers[2]["cAktiv"] = "N";
    erp.Customers = {Customer(7, 20, 1), Customer(8, 21, 2)};
    erp.Addresses = {Address(1, 7, "Wei\xDF"), Address(2, 8, "Gro\xDF")};
    StartServer();

    ASSERT_EQ("", RunPass());
    // The pass made the three fields of its own and filled them at once.
    std::set<std::string> fieldNames;
    const json server = Server();
    for (const json& field : server["userfields"]) fieldNames.insert(field["Name"]);
    EXPECT_TRUE(fieldNames.contains("KRVSpacer") && fieldNames.contains("KRVContactKey") &&
                fieldNames.contains("KRVContactGroup"));
    auto contacts = Contacts();
    ASSERT_EQ((std::set<std::string>{"S1", "S2", "C7", "C8"}), [&] {
        std::set<std::string> keys;
        for (const auto& [key, item] : contacts) keys.insert(key);
        return keys;
    }());
    EXPECT_EQ("M\xC3\xBCller Holz", contacts["S1"]["Properties"]["Contact"]["Company"]);
    EXPECT_EQ("H\xC3\xA4ndler", UserField(contacts["C8"], "KRVContactGroup"));
    EXPECT_EQ(2, contacts["S1"]["GroupRef"]);
    EXPECT_EQ("Dieser Kontakt wurde aus der KRV-Wawi importiert.", contacts["S1"]["Protocol"][0]["Text"]);
    EXPECT_EQ(1, contacts["S1"]["Protocol"][0]["UserRef"]);
    EXPECT_EQ(11, rowVersions.LastSupplierRowVersion);
    EXPECT_EQ(21, rowVersions.LastCustomerRowVersion);
    ASSERT_TRUE(saved);
    EXPECT_EQ(11, saved->LastSupplierRowVersion);
    ExpectMapsMatchServer();

    // Edited in the ERP: the same item, changed, with an update entry; nothing else is touched.
    erp.Suppliers[0]["cFirma"] = "M\xFCller Holz & Bau";
    erp.Suppliers[0]["bRowversion"] = Rv(30);
    ASSERT_EQ("", RunPass());
    auto updated = Contacts();
    EXPECT_EQ(contacts["S1"]["ID"], updated["S1"]["ID"]);
    EXPECT_EQ("M\xC3\xBCller Holz & Bau", updated["S1"]["Properties"]["Contact"]["Company"]);
    EXPECT_EQ("Dieser Kontakt wurde aus der KRV-Wawi aktualisiert.", updated["S1"]["Protocol"][0]["Text"]);
    EXPECT_EQ(contacts["S2"], updated["S2"]);
    EXPECT_TRUE(Server()["locks"].empty());
    EXPECT_EQ(30, rowVersions.LastSupplierRowVersion);

    // Deleted on the server, then changed in the ERP: made anew, and the map follows.
    peer->Stop();
    json state = Server();
    json& items = state["items"];
    const std::int32_t oldId = updated["C7"]["ID"];
    items.erase(std::remove_if(items.begin(), items.end(), [&](const json& i) { return i["ID"] == oldId; }),
                items.end());
    std::ofstream(stateFile) << state.dump();
    StartServer();
    erp.Customers[0]["bRowversion"] = Rv(40);
    ASSERT_EQ("", RunPass());
    auto recreated = Contacts();
    ASSERT_TRUE(recreated.contains("C7"));
    EXPECT_NE(oldId, recreated["C7"]["ID"]);
    EXPECT_EQ(4U, recreated.size());
    ExpectMapsMatchServer();
    EXPECT_TRUE(contactErrors.empty());
}

// From the third supplier's New on, the server or what stands before it answers every call alike: the login is
// refused (the password was changed on the server), the server is starting, a proxy answers with its own page (the
// call behind it ran). None of that is the contact's failure.
TEST_P(SyncPass, AServerThatRefusesEveryCallFromSomeCallOnLosesNoContact) {
    fake::FiveSuppliers(erp);
    for (fake::Row& row : erp.Suppliers) row["cEMail"] = "info@firma" + row["kLieferant"] + ".example";
    erp.Customers = {Customer(7, 20, 1)};
    erp.Addresses = {Address(1, 7, "Wei\xDF")};
    const std::map<std::string, int> once{{"S1", 1}, {"S2", 1}, {"S3", 1}, {"S4", 1}, {"S5", 1}, {"C7", 1}};
    for (const auto& [why, fault] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"login", {"--fail", "RpcItems.New@3!=401"}},
             {"starting", {"--unavailable", "RpcItems.New@3!"}},
             {"proxy", {"--proxy", "RpcItems.New@3!"}}}) {
        SCOPED_TRACE(why);
        Restart(why);
        StartServer(fault);
        EXPECT_NE("", RunPass());
        EXPECT_TRUE(contactErrors.empty()) << contactErrors.front();
        EXPECT_EQ(102, rowVersions.LastSupplierRowVersion) << "the row version stays before the third supplier";
        EXPECT_EQ(0, rowVersions.LastCustomerRowVersion);

        StartServer();
        EXPECT_EQ("", RunPass());
        EXPECT_EQ(once, CopiesOnServer());
        ExpectMapsMatchServer();
    }
}

// The request that carries one supplier breaks the line, pass after pass; the suppliers before it and the customers
// must still arrive, and it is reported once it has ended three passes.
TEST_P(SyncPass, AContactThatBreaksEveryPassHoldsNoKindBackForEver) {
    fake::FiveSuppliers(erp);
    erp.Suppliers[2]["cFirma"] = "Gift GmbH";
    erp.Customers = {Customer(7, 20, 1)};
    erp.Addresses = {Address(1, 7, "Wei\xDF")};
    StartServer({"--drop", "RpcItems.New~Gift GmbH"});
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_NE("", RunPass());
        EXPECT_EQ(102, rowVersions.LastSupplierRowVersion);
        EXPECT_TRUE(contactErrors.empty());
    }
    EXPECT_NE("", RunPass());
    ASSERT_EQ(1U, contactErrors.size());
    EXPECT_NE(std::string::npos, contactErrors[0].find("Supplier with the KRV ID [3] error: ")) << contactErrors[0];
    EXPECT_EQ(103, rowVersions.LastSupplierRowVersion);
    const std::string logText = LoadFileToString(dir / "Logs" / log.FileName());
    EXPECT_NE(std::string::npos, logText.find("Supplier with the KRV ID [3] ended 3 passes in a row"));

    EXPECT_EQ("", RunPass());
    EXPECT_EQ((std::map<std::string, int>{{"S1", 1}, {"S2", 1}, {"S4", 1}, {"S5", 1}, {"C7", 1}}), CopiesOnServer());
    EXPECT_EQ(1U, contactErrors.size());

    // Once it changes in the ERP, it is tried again; a contact that fails only now and then is never given up.
    erp.Suppliers[2]["cFirma"] = "Gut GmbH";
    erp.Suppliers[2]["bRowversion"] = Rv(200);
    EXPECT_EQ("", RunPass());
    EXPECT_EQ(1, CopiesOnServer()["S3"]);
}

// A pass of an earlier run of the program broke off between Lock and Unlock: the lock of its session is still on
// the server. It is the program's own user's, so it does not cost the contact its change.
TEST_P(SyncPass, ALockLeftByABrokenPassOfTheProgramsOwnUserLosesNoChange) {
    fake::FiveSuppliers(erp);
    StartServer();
    ASSERT_EQ("", RunPass());
    const std::int32_t second = Contacts()["S2"]["ID"];
    {
        auto earlier = std::unique_ptr<TZelRpcClient>(client.release());
        StartServer();
        earlier->Port = client->Port;
        earlier->UserName = "FEDCBA9876543210FEDCBA9876543210-sync";
        TRpcItems(*earlier).Lock(second);
    }
    erp.Suppliers[1]["cFirma"] = "Zweite Firma";
    erp.Suppliers[1]["bRowversion"] = Rv(300);
    ASSERT_EQ("", RunPass());
    EXPECT_TRUE(contactErrors.empty()) << contactErrors.front();
    EXPECT_EQ("Zweite Firma", Contacts()["S2"]["Properties"]["Contact"]["Company"]);
    EXPECT_TRUE(Server()["locks"].empty()) << Server()["locks"].dump();
    EXPECT_EQ(5U, Server()["items"].size());

    // A server that lets only the session that took a lock release it: the pass ends before the contact, and once
    // the dead session's lock is gone (here: the server restarted), the next pass writes it.
    {
        auto earlier = std::unique_ptr<TZelRpcClient>(client.release());
        StartServer({"--session-locks"});
        earlier->Port = client->Port;
        earlier->UserName = "00000000000000000000000000000000-sync";
        TRpcItems(*earlier).Lock(second);
    }
    erp.Suppliers[1]["cFirma"] = "Dritte Firma";
    erp.Suppliers[1]["bRowversion"] = Rv(400);
    const std::string failure = RunPass();
    EXPECT_NE(std::string::npos, failure.find("the server keeps the lock")) << failure;
    EXPECT_TRUE(contactErrors.empty()) << contactErrors.front();
    EXPECT_EQ(300, rowVersions.LastSupplierRowVersion);
    StartServer({"--session-locks"});
    ASSERT_EQ("", RunPass());
    EXPECT_EQ("Dritte Firma", Contacts()["S2"]["Properties"]["Contact"]["Company"]);
}

// An answer that does not fit the question is the contact's failure and writes nothing: a Get that answers another
// contact or a bare item, a New that answers no item id or another key's. A New so answered made its item, which
// the next try of the contact finds instead of making a second one.
TEST_P(SyncPass, AnAnswerThatDoesNotFitTheQuestionWritesNothing) {
    fake::FiveSuppliers(erp);
    for (fake::Row& row : erp.Suppliers) row["cEMail"] = "info@firma" + row["kLieferant"] + ".example";
    StartServer();
    ASSERT_EQ("", RunPass());
    std::int64_t rowVersion = 200;

    for (const auto& [rule, failure] : std::vector<std::pair<std::string, std::string>>{
             {"RpcItems.Get=other", "with item id"}, {"RpcItems.Get=bare", "with an item that is no contact"}}) {
        SCOPED_TRACE(rule);
        const json before = Server()["items"];
        erp.Suppliers[0]["cFirma"] = "Neue Firma " + std::to_string(rowVersion);
        erp.Suppliers[0]["bRowversion"] = Rv(++rowVersion);
        StartServer({"--lie", rule});
        ASSERT_EQ("", RunPass());
        ASSERT_EQ(1U, contactErrors.size());
        EXPECT_NE(std::string::npos, contactErrors[0].find(failure)) << contactErrors[0];
        EXPECT_EQ(before, Server()["items"]);
        EXPECT_TRUE(Server()["locks"].empty()) << Server()["locks"].dump();
        contactErrors.clear();
    }

    int key = 5;
    for (const auto& [rule, failure] : std::vector<std::pair<std::string, std::string>>{
             {"RpcItems.New=0", "with 0, which is no item id"},
             {"RpcItems.New=-7", "with -7, which is no item id"},
             {"RpcItems.New=other", "which is the contact of the KRV ID [1]"}}) {
        SCOPED_TRACE(rule);
        ++key;
        erp.Suppliers.push_back(Supplier(key, ++rowVersion, "Firma " + std::to_string(key)));
        erp.Suppliers.back()["cEMail"] = "info@firma" + std::to_string(key) + ".example";
        const auto pairs = KeyMap("SupplierSync.log");
        StartServer({"--lie", rule});
        ASSERT_EQ("", RunPass());
        ASSERT_EQ(1U, contactErrors.size());
        EXPECT_NE(std::string::npos, contactErrors[0].find(failure)) << contactErrors[0];
        EXPECT_EQ(pairs, KeyMap("SupplierSync.log"));
        contactErrors.clear();

        // Changed again in the ERP, with an honest server: the item that the New made is taken, not made twice.
        erp.Suppliers.back()["cFirma"] = "Firma " + std::to_string(key) + " neu";
        erp.Suppliers.back()["bRowversion"] = Rv(++rowVersion);
        StartServer();
        ASSERT_EQ("", RunPass());
        EXPECT_TRUE(contactErrors.empty()) << contactErrors.front();
        EXPECT_EQ(1, CopiesOnServer()["S" + std::to_string(key)]);
        EXPECT_EQ("Firma " + std::to_string(key) + " neu",
                  Contacts()["S" + std::to_string(key)]["Properties"]["Contact"]["Company"]);
        ExpectMapsMatchServer();
    }
    for (const auto& [contact, copies] : CopiesOnServer()) EXPECT_EQ(1, copies) << contact;
    EXPECT_EQ(8U, Server()["items"].size());
}

// Another user edits the contact on the server just before the pass locks it: the pass reads it under its lock, so
// the Put keeps that edit.
TEST_P(SyncPass, AnEditOnTheServerBeforeTheLockIsKept) {
    fake::FiveSuppliers(erp);
    StartServer();
    ASSERT_EQ("", RunPass());
    erp.Suppliers[1]["cFirma"] = "Zweite Firma";
    erp.Suppliers[1]["bRowversion"] = Rv(300);
    StartServer({"--lie", "RpcItems.Lock=edit"});
    ASSERT_EQ("", RunPass());
    EXPECT_TRUE(contactErrors.empty()) << contactErrors.front();
    const json contact = Contacts()["S2"];
    EXPECT_EQ("Changed by another user", contact["Subject"]);
    EXPECT_EQ("Zweite Firma", contact["Properties"]["Contact"]["Company"]);
    EXPECT_TRUE(Server()["locks"].empty()) << Server()["locks"].dump();
}

INSTANTIATE_TEST_SUITE_P(Protocols, SyncPass,
                         testing::Values(Protocol{"Rpcp", pkRpcp}, Protocol{"XmlRpc", pkXmlRpc},
                                         Protocol{"JsonRpc", pkJsonRpc}),
                         [](const testing::TestParamInfo<Protocol>& p) { return p.param.name; });

// The failure cases need one protocol only: the pass tells them apart by what is thrown, not by how it travelled.
class SyncPassRpcp : public SyncPass {};

INSTANTIATE_TEST_SUITE_P(Rpcp, SyncPassRpcp, testing::Values(Protocol{"Rpcp", pkRpcp}),
                         [](const testing::TestParamInfo<Protocol>& p) { return p.param.name; });

using fake::FiveSuppliers;

TEST_P(SyncPassRpcp, ADroppedGroupwareConnectionLosesNoContact) {
    FiveSuppliers(erp);
    // The third contact's New is sent, and the line dropped before the answer.
    StartServer({"--drop", "RpcItems.New@3"});
    EXPECT_NE("", RunPass());
    // The row version stays before the unfinished contact; what the server has, the map has.
    EXPECT_EQ(102, rowVersions.LastSupplierRowVersion);
    ASSERT_TRUE(saved);
    EXPECT_EQ(102, saved->LastSupplierRowVersion);
    EXPECT_EQ(2U, KeyMap("SupplierSync.log").size());
    EXPECT_TRUE(contactErrors.empty()) << "an outage is no contact's failure";

    StartServer();
    ASSERT_EQ("", RunPass());
    EXPECT_EQ(105, rowVersions.LastSupplierRowVersion);
    // The contact in flight when the line dropped may be there twice; every other one exactly once.
    std::multiset<std::string> keys;
    const json server = Server();
    for (const json& item : server["items"]) keys.insert(UserField(item, "KRVContactKey"));
    for (const char* key : {"1", "2", "4", "5"}) EXPECT_EQ(1U, keys.count(key)) << key;
    EXPECT_LE(keys.count("3"), 2U);
    EXPECT_GE(keys.count("3"), 1U);
    EXPECT_EQ(5U, KeyMap("SupplierSync.log").size());
}

TEST_P(SyncPassRpcp, AKilledPassDoublesNoContactThatItFinished) {
    FiveSuppliers(erp);
    // The fourth contact's New never gets its answer, so the pass is surely in flight when it is killed.
    StartServer({"--hang", "RpcItems.New@4"});
    platform::ProcessStart start;
    start.Arguments = {FENWIX_SYNC_PASS_CHILD, dataDir.string(), std::to_string(client->Port)};
    start.CaptureOutput = true;
    platform::ChildProcess child(start);
    const bool threeMade = test::WaitUntil([&] {
        std::ifstream file(stateFile);
        const json state = json::parse(file, nullptr, false);
        return !state.is_discarded() && state.contains("items") && state["items"].size() == 3;
    });
    child.Kill();
    child.Wait();
    std::string output;
    child.ReadAvailable(output);
    ASSERT_TRUE(threeMade) << output;
    ASSERT_NE(0U, child.ExitCode()) << "the pass ended before it was killed: " << output;
    EXPECT_EQ(3U, KeyMap("SupplierSync.log").size()) << "every finished contact is in the map";

    // The row versions were never saved: the next pass selects all five again and finds the three in the map.
    StartServer();
    ASSERT_EQ("", RunPass());
    EXPECT_EQ(5U, Contacts().size());
    EXPECT_EQ(5U, Server()["items"].size());
    ExpectMapsMatchServer();
}

TEST_P(SyncPassRpcp, ChecksForAnUpdateOnceAnHourAndEndsThePassWhenItInstallsOne) {
    FiveSuppliers(erp);
    StartServer();
    int checks = 0;
    std::optional<std::string> release;
    checkForUpdate = [&](TZelRpcClient&) -> std::optional<std::string> {
        ++checks;
        if (checks == 1) throw std::runtime_error("release list unreachable");
        return release;
    };
    const auto anHourAgo = [] { return PerfCounter() - std::llround(3601 / PerfSecondsBetween(0, 1)); };

    ASSERT_EQ("", RunPass()); // within the first hour: no check
    EXPECT_EQ(0, checks);
    lastUpdateCheck = anHourAgo();
    ASSERT_EQ("", RunPass()); // a failed check is logged and the pass goes on
    EXPECT_EQ(1, checks);
    ASSERT_EQ("", RunPass()); // the next check waits another hour
    EXPECT_EQ(1, checks);
    EXPECT_NE(std::string::npos, LoadFileToString(dir / "Logs" / log.FileName())
                                     .find("Error during updating & restarting application: release list unreachable"));

    release = "2.0.0 build 7";
    lastUpdateCheck = anHourAgo();
    saved.reset();
    erp.Suppliers[0]["bRowversion"] = Rv(900);
    ASSERT_EQ("", RunPass());
    EXPECT_EQ(std::vector<std::string>{"2.0.0 build 7"}, installed);
    EXPECT_FALSE(saved) << "an installed update replaces the pass";
    EXPECT_EQ(105, rowVersions.LastSupplierRowVersion);
}

// Switching off or logging off aborts the pass, and with it an update check or a download that waits on a silent
// maker's host, not only at the updater's time-out; the pass then ends without its ERP work.
TEST_P(SyncPassRpcp, AnAbortEndsTheUpdateCheckAndTheDownload) {
    FiveSuppliers(erp);
    StartServer();
    const auto anHourAgo = [] { return PerfCounter() - std::llround(3601 / PerfSecondsBetween(0, 1)); };
    for (const std::string path :
         {"/files/volandrix/fenwix/versions.json", "/files/volandrix/fenwix/FenwixSetup_1_0_5_0.exe"}) {
        SCOPED_TRACE(path);
        updatetest::MakerHost maker;
        updatetest::WriteText(maker.Files / "versions.json", R"({"releases": [{"version": "1.0.5.0"}]})");
        updatetest::WriteText(maker.Files / "FenwixSetup_1_0_5_0.exe", "#!/bin/sh\nexit 0\n");
        maker.Start({"--hang", path});
        TZelUpdateOptions options = maker.Options();
        options.ReadTimeout = std::chrono::minutes(4); // only the abort can end a request in this test's time
        TZelUpdater updater(options, &log);

        TZelSyncHooks hooks;
        hooks.OpenDatabase = [&]() -> std::unique_ptr<TZelSyncDatabase> {
            return std::make_unique<fake::Database>(erp);
        };
        hooks.SaveRowVersions = [&](const TZelSyncState& reached) { saved = reached; };
        hooks.CheckForUpdate = [&](TZelRpcClient& rpc) { return updater.CheckForUpdate(rpc); };
        hooks.InstallUpdate = [&](const std::string& version) { updater.InstallUpdate(version); };
        hooks.AbortUpdate = [&] { updater.Abort(); };
        TZelSyncPass pass(settings, dataDir, anHourAgo(), hooks, &log);
        Progress progress;
        auto ended = std::async(std::launch::async, [&] {
            try {
                pass.SyncPassExecute(progress, *client);
            } catch (const std::exception& e) {
                return std::string(e.what());
            }
            return std::string();
        });
        ASSERT_TRUE(test::WaitUntil([&] { return maker.Requests().find("GET " + path + "\n") != std::string::npos; }));

        pass.Abort();
        const bool endedAtOnce = ended.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        if (!endedAtOnce) updater.Abort(); // so that the test ends instead of waiting for the time-out
        ASSERT_TRUE(endedAtOnce) << "the pass's abort did not reach the update";
        EXPECT_EQ("", ended.get());
        EXPECT_FALSE(std::filesystem::exists(updater.SetupFile()));
        EXPECT_FALSE(saved) << "an aborted update check ends the pass before its ERP work";
        EXPECT_FALSE(Server().contains("items") && !Server()["items"].empty());
    }
    const std::string logged = LoadFileToString(dir / "Logs" / log.FileName());
    EXPECT_NE(std::string::npos, logged.find("The update was cancelled.")) << logged;
    EXPECT_EQ(std::string::npos, logged.find("Error during updating")) << logged;
}

// Each key map pair is on the disk before the next contact goes to the server, so that a power cut doubles at most the
// contact in flight. Seen from outside the program: in the system calls of a pass in a process of its own.
TEST_P(SyncPassRpcp, EachKeyMapPairReachesTheDiskBeforeTheNextContactIsSent) {
    const auto traced = [](std::vector<std::string> arguments, std::string& output) {
        platform::ProcessStart start;
        start.Arguments = {"strace", "-f", "-qq", "-yy", "-s", "0"};
        // The leak checker cannot run in a traced process.
        const char* asan = std::getenv("ASAN_OPTIONS");
        start.Arguments.insert(start.Arguments.end(), {"-E", std::string("ASAN_OPTIONS=") +
                                                                 (asan != nullptr ? asan : "") + ":detect_leaks=0"});
        start.Arguments.insert(start.Arguments.end(), arguments.begin(), arguments.end());
        start.CaptureOutput = true;
        platform::ChildProcess child(start);
        EXPECT_TRUE(child.WaitFor(std::chrono::minutes(2)));
        child.ReadAvailable(output);
        return child.ExitCode();
    };
    std::string output;
    try {
        if (traced({"-o", "/dev/null", "true"}, output) != 0)
            GTEST_SKIP() << "processes cannot be traced here: " << output;
    } catch (const std::system_error& e) {
        GTEST_SKIP() << "strace cannot be started: " << e.what();
    }

    StartServer();
    const std::filesystem::path trace = dir / "pass.trace";
    output.clear();
    ASSERT_EQ(0U, traced({"-o", trace.string(), "-e",
                          "trace=write,writev,pwrite64,pwritev,pwritev2,sendto,sendmsg,sendmmsg,fsync,fdatasync",
                          FENWIX_SYNC_PASS_CHILD, dataDir.string(), std::to_string(client->Port)},
                         output))
        << output;
    ASSERT_EQ(5U, KeyMap("SupplierSync.log").size());

    // -yy names each descriptor's file or connection after its number.
    const std::string server = "->127.0.0.1:" + std::to_string(client->Port) + "]>";
    std::ifstream lines(trace);
    std::string line;
    int pairs = 0;
    int sends = 0;
    bool unsynced = false;
    while (std::getline(lines, line)) {
        // "PID call(FD<what>, ...": resumed halves of interrupted calls begin with "<..." and are left out.
        // The PID is padded with blanks to a width of its own.
        const std::size_t open = line.find('(');
        const std::size_t name = line.find_first_not_of(' ', line.find(' '));
        if (open == std::string::npos || name == std::string::npos || name > open || line[name] == '<') continue;
        const std::string call = line.substr(name, open - name);
        const bool toMap = line.find("SupplierSync.log>", open) != std::string::npos;
        const bool toServer = line.find(server, open) != std::string::npos;
        if (call == "fsync" || call == "fdatasync") {
            if (toMap) unsynced = false;
        } else if (toMap) {
            if (!unsynced) ++pairs;
            unsynced = true;
        } else if (toServer) {
            ++sends;
            EXPECT_FALSE(unsynced) << "sent before the key map was synced: " << line;
            unsynced = false; // one report per pair
        }
    }
    EXPECT_EQ(5, pairs);
    EXPECT_GT(sends, 5);
    EXPECT_FALSE(unsynced) << "the last pair was not synced";
}

TEST_P(SyncPassRpcp, ALostDatabaseConnectionLosesNoContact) {
    FiveSuppliers(erp);
    StartServer();
    fake::Database database(erp);
    // 1 and 2: the highest row version and the selection, then three statements per supplier (its row, its contact
    // persons, its bank data).
    database.DropAt = 2 + 3 + 3 + 2; // within the third supplier
    EXPECT_EQ("Connection to the database lost", RunPass(&database));
    EXPECT_EQ(102, rowVersions.LastSupplierRowVersion);
    EXPECT_EQ(2U, Contacts().size());
    ExpectMapsMatchServer();

    ASSERT_EQ("", RunPass());
    EXPECT_EQ(5U, Contacts().size());
    ExpectMapsMatchServer();
}

TEST_P(SyncPassRpcp, AnAbortStopsBeforeTheNextContactAndTheNextPassResumes) {
    FiveSuppliers(erp);
    StartServer();
    Progress progress;
    progress.CancelInCaption = "Lieferanten";
    progress.CancelAtPosition = 1; // while the second supplier is handled
    EXPECT_EQ("", RunPass(nullptr, &progress));
    EXPECT_EQ(102, rowVersions.LastSupplierRowVersion);
    EXPECT_EQ(2U, Contacts().size());
    ExpectMapsMatchServer();
    ASSERT_EQ("", RunPass());
    EXPECT_EQ(5U, Contacts().size());
}

TEST_P(SyncPassRpcp, AContactsOwnFailureIsReportedAndPassedOver) {
    FiveSuppliers(erp);
    erp.Customers = {Customer(7, 20, 1), Customer(8, 21, 1)};
    erp.Addresses = {Address(1, 8, "Gro\xDF")}; // customer 7 has none
    StartServer();
    ASSERT_EQ("", RunPass());
    ASSERT_EQ(5U + 1U, Contacts().size());
    ASSERT_EQ(1U, contactErrors.size());
    EXPECT_EQ("Cannot read address data for customer id \"7\" from database.", contactErrors[0]);
    EXPECT_EQ(21, rowVersions.LastCustomerRowVersion);

    // Another user holds supplier 2 locked, and the server refuses the Put of supplier 3: both are reported and
    // passed over, and neither stays locked by the pass.
    for (auto& row : erp.Suppliers) row["bRowversion"] = Rv(fake::Int(row, "bRowversion") + 100);
    const std::int32_t second = Contacts()["S2"]["ID"];
    StartServer({"--fail", "RpcItems.Put@2"});
    {
        TZelRpcpClient other;
        other.Host = client->Host;
        other.Port = client->Port;
        other.UseCredentials = true;
        other.UserName = "anna";
        other.Password = "anna";
        TRpcItems(other).Lock(second);
    }
    contactErrors.clear();
    ASSERT_EQ("", RunPass());
    ASSERT_EQ(2U, contactErrors.size());
    EXPECT_NE(std::string::npos, contactErrors[0].find("locked by anna")) << contactErrors[0];
    EXPECT_EQ(205, rowVersions.LastSupplierRowVersion);
    const json locks = Server()["locks"];
    ASSERT_EQ(1U, locks.size()) << locks.dump();
    EXPECT_EQ("anna", locks[0][2]);
    EXPECT_EQ(5U + 1U, Contacts().size());
    const std::string logText = LoadFileToString(dir / "Logs" / log.FileName());
    EXPECT_NE(std::string::npos, logText.find("Customer with the KRV ID [7] error: Cannot read address data"));
}

TEST_P(SyncPassRpcp, ARowEditedDuringThePassDoesNotMakeTheKindJumpOverOthers) {
    FiveSuppliers(erp);
    settings.BlockSizeContacts = 2;
    StartServer();
    fake::Database database(erp);
    database.BeforeStatement = [&](int, const std::string& sql) {
        // Supplier 1 is edited just as the pass reads it.
        if (sql.find("WHERE kLieferant=:ID") != std::string::npos) erp.Suppliers[0]["bRowversion"] = Rv(500);
    };
    ASSERT_EQ("", RunPass(&database));
    EXPECT_EQ(102, rowVersions.LastSupplierRowVersion);
    ASSERT_EQ("", RunPass());
    ASSERT_EQ("", RunPass());
    EXPECT_EQ(5U, Contacts().size());
    EXPECT_EQ(500, rowVersions.LastSupplierRowVersion);
}

TEST_P(SyncPassRpcp, ADataFolderThatCannotBeWrittenEndsThePassBeforeAnyContactIsMade) {
    FiveSuppliers(erp);
    dataDir = dir / "missing";
    StartServer();
    const std::string failure = RunPass();
    EXPECT_NE(std::string::npos, failure.find("Cannot write the synchronisation state")) << failure;
    // No New goes out that could not be recorded first: it might make a contact that no pair and no record knows.
    EXPECT_EQ(0, rowVersions.LastSupplierRowVersion);
    EXPECT_EQ(0U, Contacts().size());
    EXPECT_TRUE(contactErrors.empty());
}

TEST_P(SyncPassRpcp, SelectsByBlockFilterAndActivity) {
    erp.Suppliers = {Supplier(1, 10, "A"), Supplier(2, 11, "B"), Supplier(3, 12, "C")};
    erp.Customers = {Customer(7, 20, 1), Customer(8, 21, 2), Customer(9, 22, 2)};
    erp.Customers[2]["kKundenKategorie"] = "4";
    erp.Addresses = {Address(1, 7, "X"), Address(2, 8, "Y"), Address(3, 9, "Z")};
    settings.BlockSizeContacts = 1;
    settings.ContactFilter.CustomerCategories.AddSorted(4);
    settings.ContactFilter.CustomerGroups.AddSorted(3);
    StartServer();
    ASSERT_EQ("", RunPass());
    EXPECT_EQ(10, rowVersions.LastSupplierRowVersion);
    EXPECT_EQ(22, rowVersions.LastCustomerRowVersion);
    EXPECT_EQ(2U, Contacts().size());
    const std::string logText = LoadFileToString(dir / "Logs" / log.FileName());
    for (const char* line : {"] Synchronization started", "] Synchronizing 1 suppliers", "] Synchronizing 1 customers",
                             "] Supplier with the KRV ID [1] successfully created", "] Synchronization finished"})
        EXPECT_NE(std::string::npos, logText.find(line)) << line;

    // Unticked: the user and the fields are still looked after, nothing is selected.
    settings.SyncContacts = false;
    fake::Database database(erp);
    ASSERT_EQ("", RunPass(&database));
    EXPECT_TRUE(database.Log.empty());
    EXPECT_EQ(10, rowVersions.LastSupplierRowVersion);
}

} // namespace

namespace {

using Link = std::tuple<int, int, bool, std::string>; // Kind, Category, Preferred, Text

std::vector<Link> Links(const json& item) {
    std::vector<Link> links;
    for (const json& link : item["Properties"]["Contact"]["ComLinks"])
        links.emplace_back(link["Kind"], link["Category"], link["Preferred"], link["Text"]);
    return links;
}

// Every column that the mapping reads, from the statements of the pass through the writer to the server's item; what
// the mapping makes of each value is the table of contactmapping_test.cpp.
// The windows switched to English between two passes: the ERP's birthday "24.12.1970" is no date in the English
// short date format, but it is the ERP's own form, and the update keeps the birthday on the server.
TEST_P(SyncPassRpcp, TheBirthdayStaysWhenTheWindowsSpeakAnotherLanguage) {
    erp.Customers = {Customer(7, 20, 1)};
    erp.Customers[0]["cGeburtstag"] = "24.12.1970";
    erp.Addresses = {Address(1, 7, "Wei\xDF")};
    StartServer();
    ASSERT_EQ("", RunPass());
    const double birthday = EncodeDateTime({.Year = 1970, .Month = 12, .Day = 24}).Days;
    EXPECT_DOUBLE_EQ(birthday, Contacts()["C7"]["Properties"]["Contact"]["Birthday"].get<double>());

    const TLocaleFormats german = GetLocaleFormats();
    TLocaleFormats english = german;
    english.ShortDateFormat = "dd/mm/yyyy";
    english.DateSeparator = '/';
    SetLocaleFormats(english);
    erp.Customers[0]["cEbayName"] = "eva70";
    erp.Customers[0]["bRowversion"] = Rv(30);
    const std::string failure = RunPass();
    SetLocaleFormats(german);
    ASSERT_EQ("", failure);
    const json contact = Contacts()["C7"]["Properties"]["Contact"];
    EXPECT_EQ("eva70", contact["Callname"]);
    EXPECT_DOUBLE_EQ(birthday, contact["Birthday"].get<double>());
}

TEST_P(SyncPassRpcp, MapsTheErpRowsOntoTheContact) {
    constexpr int email = clkEmail, fax = clkFax, letter = clkLetter, phone = clkPhone, mobile = clkMobile;
    constexpr int none = clcNone, invoice = clcInvoice, supplier = clcSupplier;
    fake::Row first = Supplier(1, 10, "Holz");
    first.insert({{"cFirmenZusatz", "KG"},
                  {"cWWW", std::string(300, 'w')},
                  {"cVorname", "  Hans \t"},
                  {"cNachname", "Meier"},
                  {"cAnrede", "Herrn und Frau"},
                  {"cStrasse", "Ring 5"},
                  {"cAdresszusatz", " Hinterhaus "},
                  {"cPLZ", "10115"},
                  {"cOrt", "Berlin"},
                  {"cLand", "DE"},
                  {"cTelZentralle", "030 1"},
                  {"cTelDurchwahl", "030 2"},
                  {"cFax", "030 3"},
                  {"cEMail", "info@holz.de"},
                  {"cUstid", "DE 123 456 789\r\n"}});
    erp.Suppliers = {first};
    erp.Persons = {{{"kAnsprechpartner", "2"}, {"kLieferant", "1"}, {"cTel", "P2"}},
                   {{"kAnsprechpartner", "1"}, {"kLieferant", "1"}, {"cMail", "p1@holz.de"}, {"cFax", "P1 Fax"}},
                   {{"kAnsprechpartner", "3"}, {"kKunde", "7"}, {"cMobil", "0170 7"}}};
    erp.BankAccounts = {
        {{"kKontoDaten", "6"}, {"kLieferant", "1"}, {"cIBAN", "DE00"}},
        {{"kKontoDaten", "5"}, {"kLieferant", "1"}, {"cIBAN", "DE89 3704 0044\n0532 0130 00"}, {"cBIC", "COBADEFFXXX"}},
        {{"kKontoDaten", "7"}, {"kKunde", "7"}, {"cIBAN", "DE77"}}};

    fake::Row customer = Customer(7, 20, 2);
    customer.insert(
        {{"cGeburtstag", " 24.12.1970\r\n"}, {"cHRNr", "HRB 1234"}, {"cEbayName", "eva70"}, {"cWWW", "www.weiss.de"}});
    erp.Customers = {customer};
    fake::Row invoiceAddress = Address(1, 7, "Wei\xDF", 1);
    invoiceAddress.insert({{"cFirma", "Wei\xDF GmbH"},
                           {"cZusatz", "Zentrale"},
                           {"cTitel", "Dr."},
                           {"cVorname", "Eva"},
                           {"cAnrede", "FRAU"},
                           {"cTel", "040 1"},
                           {"cUSTID", "DE 111"}});
    fake::Row store = Address(2, 7, "Lager", 0);
    store["cStrasse"] = "Lager 2";
    store.insert({{"cMail", "lager@weiss.de"}, {"cMobil", "0171 2"}, {"cUSTID", "DE 222 333\n"}});
    fake::Row other = Address(3, 7, "", 5);
    other["cStrasse"] = "";
    other["cFax"] = "040 9";
    erp.Addresses = {invoiceAddress, store, other};
    StartServer();
    ASSERT_EQ("", RunPass());
    ASSERT_TRUE(contactErrors.empty());
    auto contacts = Contacts();

    const json& holz = contacts["S1"];
    const json& person = holz["Properties"]["Contact"];
    EXPECT_EQ("Holz KG", person["Company"]);
    EXPECT_EQ(std::string(255, 'w'), person["Url"]);
    EXPECT_EQ("Hans", person["Firstname"]);
    EXPECT_EQ("Meier", person["Lastname"]);
    EXPECT_EQ(csMale, person["Sex"]);
    EXPECT_EQ((std::vector<Link>{{letter, none, true, "Ring 5 Hinterhaus, 10115 Berlin, DE"},
                                 {phone, none, true, "030 1"},
                                 {phone, none, false, "030 2"},
                                 {fax, none, true, "030 3"},
                                 {email, none, true, "info@holz.de"},
                                 {fax, none, false, "P1 Fax"},
                                 {email, none, false, "p1@holz.de"},
                                 {phone, none, false, "P2"}}),
              Links(holz));
    EXPECT_EQ("Lieferant", UserField(holz, "Kontakttyp"));
    EXPECT_EQ("L-1", UserField(holz, "Lieferantennummer"));
    EXPECT_EQ("DE123456789", UserField(holz, "USt-IdNr"));
    EXPECT_EQ("DE89370400440532013000", UserField(holz, "IBAN"));
    EXPECT_EQ("(none)", UserField(holz, "BIC")) << "the server defines no such field";
    EXPECT_EQ("True", UserField(holz, "Belegabsender"));
    EXPECT_EQ("False", UserField(holz, "Belegempfaenger"));
    EXPECT_EQ("(none)", UserField(holz, "KRVContactGroup"));
    EXPECT_EQ(ikContact, holz["Kind"]);
    EXPECT_EQ(isDone, holz["State"]);
    EXPECT_EQ(ipNormal, holz["Priority"]);
    EXPECT_EQ(TRpcItemFlags({ifRead, ifProtocol}).Mask(), holz["Flags"]);
    EXPECT_EQ("Kontakt ohne Namen", holz["Subject"]);

    const json& weiss = contacts["C7"];
    const json& eva = weiss["Properties"]["Contact"];
    EXPECT_EQ("Wei\xC3\x9F GmbH Zentrale", eva["Company"]);
    EXPECT_EQ("Dr.", eva["Title"]);
    EXPECT_EQ("Eva", eva["Firstname"]);
    EXPECT_EQ("Wei\xC3\x9F", eva["Lastname"]);
    EXPECT_EQ("eva70", eva["Callname"]);
    EXPECT_EQ("www.weiss.de", eva["Url"]);
    EXPECT_EQ(csFemale, eva["Sex"]);
    EXPECT_DOUBLE_EQ(EncodeDateTime({.Year = 1970, .Month = 12, .Day = 24}).Days, eva["Birthday"].get<double>());
    EXPECT_EQ((std::vector<Link>{{letter, invoice, true,
                                  "Hauptstra\xC3\x9F"
                                  "e 1, 10115 Berlin, Deutschland"},
                                 {phone, invoice, true, "040 1"},
                                 {letter, supplier, false, "Lager 2, 10115 Berlin, Deutschland"},
                                 {mobile, supplier, false, "0171 2"},
                                 {email, supplier, false, "lager@weiss.de"},
                                 {fax, none, false, "040 9"},
                                 {mobile, none, false, "0170 7"}}),
              Links(weiss));
    EXPECT_EQ("H\xC3\xA4ndler", UserField(weiss, "KRVContactGroup"));
    EXPECT_EQ("Kunde", UserField(weiss, "Kontakttyp"));
    EXPECT_EQ("K-7", UserField(weiss, "Kundennummer"));
    EXPECT_EQ("HRB1234", UserField(weiss, "Handelsregisternummer"));
    EXPECT_EQ("", UserField(weiss, "USt-IdNr")) << "the VAT id of the last address, which has none";
    EXPECT_EQ("DE77", UserField(weiss, "IBAN"));
    EXPECT_EQ("False", UserField(weiss, "Belegabsender"));
    EXPECT_EQ("True", UserField(weiss, "Belegempfaenger"));
}

} // namespace

namespace {

// Both stand-ins: the database one over verified TLS, the groupware one over each protocol.
class SyncPassBothPeers : public SyncPass {
protected:
    test::TdsPeer tds;

    void SetUp() override {
        SyncPass::SetUp();
        // As the program wires a pass: the stored database settings and the settings file.
        TDatabaseSettings database;
        database.Host = "127.0.0.1";
        database.Port = tds.Port();
        database.Username = test::TdsPeer::kUser;
        database.Password = test::TdsPeer::kPassword;
        const TZelSyncHooks program = ErpSyncHooks(database, tds.Ca(), dataDir);
        openDatabase = program.OpenDatabase;
        saveRowVersions = program.SaveRowVersions;
    }

    json Rows(const std::string& sql) const { return tds.Rows(sql); }

    // Each active supplier and each customer of the database has one contact, with its number.
    void ExpectServerHoldsTheDatabase() {
        const auto contacts = Contacts();
        std::map<std::string, std::string> expected;
        for (const json& row : Rows(R"(SELECT kLieferant, cLieferantID FROM "dbo"."tlieferant" WHERE cAktiv = 'Y')"))
            expected["S" + std::to_string(row[0].get<int>())] = row[1];
        for (const json& row : Rows(R"(SELECT kKunde, cKundenNr FROM "dbo"."tKunde")"))
            expected["C" + std::to_string(row[0].get<int>())] = row[1];
        std::map<std::string, std::string> actual;
        for (const auto& [key, item] : contacts) {
            const bool supplier = UserField(item, "Kontakttyp") == "Lieferant";
            actual[key] = UserField(item, supplier ? "Lieferantennummer" : "Kundennummer");
        }
        EXPECT_EQ(expected, actual);
        ExpectMapsMatchServer();
    }
};

TEST_P(SyncPassBothPeers, KeepsTheServerInStepWithTheDatabaseThroughOutagesOfEither) {
    StartServer();
    ASSERT_EQ("", RunPass());
    ExpectServerHoldsTheDatabase();
    const std::string stored = LoadFileToString(SettingsFileName(dataDir));
    EXPECT_NE(std::string::npos,
              stored.find("LastSupplierRowVersion=" + std::to_string(rowVersions.LastSupplierRowVersion)));
    EXPECT_NE(std::string::npos,
              stored.find("LastCustomerRowVersion=" + std::to_string(rowVersions.LastCustomerRowVersion)));
    EXPECT_LT(0, rowVersions.LastCustomerRowVersion);
    auto before = Contacts();
    ASSERT_EQ(8U, before.size());
    EXPECT_EQ(
        "Gro\xC3\x9Fhandel Wei\xC3\x9F"
        "enfels KG",
        before["S1"]["Properties"]["Contact"]["Company"]);
    EXPECT_EQ("DE811222333", UserField(before["S1"], "USt-IdNr"));

    // Edited in the database: updated in place.
    ASSERT_NE(std::string::npos,
              tds.Sql(R"(UPDATE "dbo"."tlieferant" SET cFirmenZusatz = 'GmbH & Co. KG' WHERE kLieferant = 1)")
                  .find(R"("count": 1)"));
    ASSERT_EQ("", RunPass());
    auto after = Contacts();
    EXPECT_EQ(before["S1"]["ID"], after["S1"]["ID"]);
    EXPECT_EQ(
        "Gro\xC3\x9Fhandel Wei\xC3\x9F"
        "enfels GmbH & Co. KG",
        after["S1"]["Properties"]["Contact"]["Company"]);

    // Every customer changes; the database drops the line at the first address read, then the groupware server at
    // the second write. Each later pass goes on where the last one ended.
    ASSERT_NE(std::string::npos,
              tds.Sql(R"(UPDATE "dbo"."tKunde" SET cWWW = 'https://neu.example')").find(R"("count": 6)"));
    const std::int64_t customersBefore = rowVersions.LastCustomerRowVersion;
    tds.Rules(R"({"drop": ["FROM \"dbo\".\"tAdresse\""]})");
    EXPECT_NE("", RunPass());
    EXPECT_EQ(customersBefore, rowVersions.LastCustomerRowVersion);
    tds.Rules("");
    StartServer({"--drop", "RpcItems.Put@2"});
    EXPECT_NE("", RunPass());
    EXPECT_LT(customersBefore, rowVersions.LastCustomerRowVersion);
    StartServer();
    ASSERT_EQ("", RunPass());
    ExpectServerHoldsTheDatabase();
    for (const auto& [key, item] : Contacts()) {
        EXPECT_EQ(before[key]["ID"], item["ID"]) << key;
        if (UserField(item, "Kontakttyp") == "Kunde") {
            EXPECT_EQ("https://neu.example", item["Properties"]["Contact"]["Url"]) << key;
        }
    }
    EXPECT_TRUE(contactErrors.empty()) << contactErrors.front();
}

// The database is restored from an older backup: its row versions lie below the ones that the passes reached. Each
// kind says so and starts from the beginning, and every contact stays one, with the database's data.
TEST_P(SyncPassBothPeers, ADatabaseRestoredFromAnOlderBackupIsSynchronisedAgain) {
    StartServer();
    ASSERT_EQ("", RunPass());
    const auto before = Contacts();
    rowVersions.LastSupplierRowVersion += 1000;
    rowVersions.LastCustomerRowVersion += 1000;
    const TZelSyncState stored = rowVersions;
    ASSERT_NE(std::string::npos,
              tds.Sql(R"(UPDATE "dbo"."tlieferant" SET cFirmenZusatz = 'Restauriert' WHERE kLieferant = 1)")
                  .find(R"("count": 1)"));

    ASSERT_EQ("", RunPass());
    ASSERT_EQ(2U, contactErrors.size());
    EXPECT_NE(std::string::npos, contactErrors[0].find("row version of the suppliers")) << contactErrors[0];
    EXPECT_NE(std::string::npos, contactErrors[1].find("row version of the customers")) << contactErrors[1];
    const std::string logText = LoadFileToString(dir / "Logs" / log.FileName());
    EXPECT_NE(std::string::npos, logText.find("as after a restore from an older backup: every supplier is"));
    ExpectServerHoldsTheDatabase();
    const auto after = Contacts();
    for (const auto& [key, item] : after) EXPECT_EQ(before.at(key)["ID"], item["ID"]) << key;
    EXPECT_EQ(
        "Gro\xC3\x9Fhandel Wei\xC3\x9F"
        "enfels Restauriert",
        after.at("S1")["Properties"]["Contact"]["Company"]);
    EXPECT_LT(rowVersions.LastSupplierRowVersion, stored.LastSupplierRowVersion);
    EXPECT_LT(rowVersions.LastCustomerRowVersion, stored.LastCustomerRowVersion);

    contactErrors.clear();
    ASSERT_EQ("", RunPass());
    EXPECT_TRUE(contactErrors.empty()) << contactErrors.front();
}

// Deleting the customer changed last leaves the table's highest row version below the one reached; the database's own
// counter does not go back, so that is no restore and nothing is synchronised again.
TEST_P(SyncPassBothPeers, DeletingTheCustomerChangedLastSynchronisesNothingAgain) {
    StartServer();
    ASSERT_EQ("", RunPass());
    const std::int64_t reached = rowVersions.LastCustomerRowVersion;
    ASSERT_NE(std::string::npos, tds.Sql(R"(DELETE FROM "dbo"."tKunde" WHERE bRowversion = )"
                                         R"((SELECT MAX(bRowversion) FROM "dbo"."tKunde"))")
                                     .find(R"("count": 1)"));

    ASSERT_EQ("", RunPass());
    EXPECT_TRUE(contactErrors.empty()) << contactErrors.front();
    EXPECT_EQ(reached, rowVersions.LastCustomerRowVersion);
}

INSTANTIATE_TEST_SUITE_P(Protocols, SyncPassBothPeers,
                         testing::Values(Protocol{"Rpcp", pkRpcp}, Protocol{"XmlRpc", pkXmlRpc},
                                         Protocol{"JsonRpc", pkJsonRpc}),
                         [](const testing::TestParamInfo<Protocol>& p) { return p.param.name; });

// The key map's file, against the contacts counted on the server.

std::string MapLine(std::int32_t key, std::int32_t id) {
    return TZelSyncLog::FormatLine({key, id, 1});
}

TEST_P(SyncPassRpcp, AFullDiskMakesNoContactTwiceAndItsPairsAreWrittenFirstOnceThereIsRoom) {
    FiveSuppliers(erp);
    // A map already long enough that the limit falls into it, far above what the log of these passes grows to. Its
    // items lie above the ids that the server hands out, as another key's item never is a new one.
    std::string filler;
    for (std::int32_t key = 1000; key < 2000; ++key) filler += MapLine(key, key + 100000);
    std::ofstream(dir / "SupplierSync.log", std::ios::binary) << filler;
    StartServer();
    {
        // Room for two more lines and a piece of the third.
        const test::FileSizeLimit full(filler.size() + 2 * 36 + 10);
        const std::string failure = RunPass();
        EXPECT_NE(std::string::npos, failure.find("Cannot write the key map")) << failure;
        EXPECT_EQ(3U, Server()["items"].size());
        EXPECT_EQ(102, rowVersions.LastSupplierRowVersion);
        // The disk is still full: the pass ends before it makes another contact.
        EXPECT_NE("", RunPass());
        EXPECT_NE("", RunPass());
        EXPECT_EQ(3U, Server()["items"].size());
    }
    ASSERT_EQ("", RunPass());
    EXPECT_EQ(5U, Server()["items"].size());
    const auto contacts = Contacts();
    auto pairs = KeyMap("SupplierSync.log");
    EXPECT_EQ(1005U, pairs.size());
    for (int key = 1; key <= 5; ++key) EXPECT_EQ(contacts.at("S" + std::to_string(key))["ID"], pairs[key]) << key;
    EXPECT_TRUE(rowVersions.UnwrittenPairs.empty());
    EXPECT_TRUE(contactErrors.empty());
}

TEST_P(SyncPassRpcp, AKeyMapThatIsNoRegularFileEndsThePassAtOnce) {
    FiveSuppliers(erp);
    erp.Customers = {Customer(7, 20, 1)};
    erp.Addresses = {Address(1, 7, "Wei\xDF")};
    test::MakeFifo(dir / "SupplierSync.log");
    StartServer();
    std::future<std::string> pass = std::async(std::launch::async, [&] { return RunPass(); });
    if (!test::WaitUntil([&] { return pass.wait_for(std::chrono::seconds(0)) == std::future_status::ready; })) {
        // The pass cannot be made to let go of the FIFO in every place where it might wait on it.
        ADD_FAILURE() << "the pass waited on the FIFO";
        peer.reset();
        std::_Exit(1);
    }
    const std::string failure = pass.get();
    EXPECT_NE(std::string::npos, failure.find("is not a regular file")) << failure;
    EXPECT_NE(std::string::npos, failure.find((dir / "SupplierSync.log").string())) << failure;
    EXPECT_FALSE(Server().contains("items") && !Server()["items"].empty()) << "no contact without its map";
    EXPECT_EQ(std::filesystem::file_type::fifo, std::filesystem::status(dir / "SupplierSync.log").type());
}

TEST_P(SyncPassRpcp, ACutLastLineOfTheKeyMapIsLoggedAndDoublesNoContactWhoseIdItHolds) {
    FiveSuppliers(erp);
    StartServer();
    ASSERT_EQ("", RunPass());
    ASSERT_EQ(5U, Server()["items"].size());
    // The line of the last contact cut short after its item id, as a write cut short leaves it, and the row
    // versions of that pass never saved.
    const std::string whole = LoadFileToString(dir / "SupplierSync.log");
    ASSERT_EQ(5U * 36U, whole.size());
    std::ofstream(dir / "SupplierSync.log", std::ios::binary | std::ios::trunc) << whole.substr(0, 4 * 36 + 20);
    rowVersions = TZelSyncState();

    ASSERT_EQ("", RunPass());
    EXPECT_EQ(5U, Server()["items"].size());
    ExpectMapsMatchServer();
    const std::string logText = LoadFileToString(dir / "Logs" / log.FileName());
    EXPECT_NE(std::string::npos,
              logText.find("The key map \"" + (dir / "SupplierSync.log").string() + "\" ends in a cut-off line"))
        << logText;
    EXPECT_EQ(5U * 36U, LoadFileToString(dir / "SupplierSync.log").size());
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------------
// How the line and the answers behave, beyond what a call asks for

// A server that says in each answer that it does not keep the line, and closes it, serves a whole pass: the client
// connects anew for every call instead of writing into the closed line.
TEST_P(SyncPassRpcp, AServerThatClosesTheLineAfterEachAnswerServesEveryPass) {
    FiveSuppliers(erp);
    StartServer({"--rpcp-close"});
    client->KeepAlive = true;
    ASSERT_EQ("", RunPass());
    erp.Suppliers[0]["cFirma"] = "Firma 1 neu";
    erp.Suppliers[0]["bRowversion"] = Rv(200);
    ASSERT_EQ("", RunPass());
    EXPECT_EQ(5U, Contacts().size());
    EXPECT_EQ("Firma 1 neu", Contacts()["S1"]["Properties"]["Contact"]["Company"]);
    ExpectMapsMatchServer();
}

// A list that the answer breaks (its count runs past the end of the body, or an object stands where it belongs) ends
// the pass; read as empty, it would make the pass create its user fields on the server a second time.
class SyncPassBrokenList : public SyncPass {};

INSTANTIATE_TEST_SUITE_P(Protocols, SyncPassBrokenList,
                         testing::Values(Protocol{"Rpcp", pkRpcp}, Protocol{"JsonRpc", pkJsonRpc}),
                         [](const testing::TestParamInfo<Protocol>& p) { return p.param.name; });

TEST_P(SyncPassBrokenList, ABrokenListOfUserFieldsEndsThePassAndMakesNoFieldTwice) {
    FiveSuppliers(erp);
    StartServer();
    ASSERT_EQ("", RunPass());
    const std::size_t fields = Server()["userfields"].size();

    StartServer({"--broken-list", "RpcUserFields.GetList"});
    erp.Suppliers[0]["bRowversion"] = Rv(200);
    EXPECT_NE("", RunPass());
    EXPECT_EQ(fields, Server()["userfields"].size());
    EXPECT_EQ(5U, Contacts().size());
}

// Over XML-RPC, plain ASCII text that XML cannot carry as it stands reaches the server as it was, as far as XML can
// carry it: the carriage return stays one, and the control character that no XML document may hold is left out.
class SyncPassXmlRpc : public SyncPass {};

INSTANTIATE_TEST_SUITE_P(XmlRpc, SyncPassXmlRpc, testing::Values(Protocol{"XmlRpc", pkXmlRpc}),
                         [](const testing::TestParamInfo<Protocol>& p) { return p.param.name; });

TEST_P(SyncPassXmlRpc, PlainTextWithACarriageReturnOrAControlCharacterArrivesIntact) {
    erp.Suppliers = {Supplier(1, 10, "Zeile 1\r\nZeile 2"), Supplier(2, 11,
                                                                     "Tab\x01"
                                                                     "Co")};
    StartServer();
    ASSERT_EQ("", RunPass());
    EXPECT_TRUE(contactErrors.empty());
    auto contacts = Contacts();
    EXPECT_EQ("Zeile 1\r\nZeile 2", contacts["S1"]["Properties"]["Contact"]["Company"]);
    EXPECT_EQ("TabCo", contacts["S2"]["Properties"]["Contact"]["Company"]);
}

// A server that sends its answers a byte at a time, never silent for the read time-out, still ends the pass within
// the bound of a call, with a message that says so.
TEST_P(SyncPass, AServerThatTricklesItsAnswersEndsThePassWithinTheCallsBound) {
    FiveSuppliers(erp);
    StartServer({"--trickle", "0.05"});
    client->ReadTimeout = 500;
    client->ConnectTimeout = 500;
    const std::string failure = RunPass();
    EXPECT_NE(failure.find("not complete within 1500 ms"), std::string::npos) << failure;
    EXPECT_TRUE(Server()["items"].empty());
}
