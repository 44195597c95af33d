// Every remote method of the API, with every field of every record filled, through the groupware stand-in over each
// protocol: what goes out must come back field for field, and the server's refusals must arrive as EZelRpcError.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/ansi.h"
#include "foundation/zel_utils.h"
#include "rpc/api/rpc_categorieslib_intf.h"
#include "rpc/api/rpc_colorslib_intf.h"
#include "rpc/api/rpc_extensionslib_intf.h"
#include "rpc/api/rpc_filterslib_intf.h"
#include "rpc/api/rpc_groupslib_intf.h"
#include "rpc/api/rpc_infolib_intf.h"
#include "rpc/api/rpc_itemslib_intf.h"
#include "rpc/api/rpc_profileslib_intf.h"
#include "rpc/api/rpc_ruleslib_intf.h"
#include "rpc/api/rpc_smtpaccountslib_intf.h"
#include "rpc/api/rpc_topicslib_intf.h"
#include "rpc/api/rpc_userfieldslib_intf.h"
#include "rpc/api/rpc_userslib_intf.h"
#include "rpc/zel_jsonclient.h"
#include "rpc/zel_rpcerror.h"
#include "rpc/zel_rpcpclient.h"
#include "rpc/zel_xmlrpcclient.h"
#include "tests/support/peer_process.h"
#include "tests/support/test_support.h"

namespace {

// ---------------------------------------------------------------------------------------------------------------------
// Filling and comparing any record through its property table

// Fills every field with a value of its own: numbers count up, texts carry what the encodings must escape or convert,
// bytes include zero and line feed, every list and array gets two elements.
class Filler {
public:
    void Fill(TZelRpcItem& item) {
        for (const auto& property : item.Properties()) FillField(item, property);
    }

private:
    int next_ = 1;

    void FillField(TZelRpcItem& item, const TZelRpcProperty& property) {
        const int n = next_++;
        switch (property.Kind) {
            case TZelRpcKind::Integer: property.SetOrdinal(item, 100 + n); break;
            case TZelRpcKind::Enumeration:
                property.SetOrdinal(item, property.Low + 1 + n % (property.High - property.Low));
                break;
            case TZelRpcKind::Set: property.SetOrdinal(item, 1 + n % 3); break; // every set has two members at least
            case TZelRpcKind::Float:
                property.SetFloat(item,
                                  property.IsDateTime
                                      ? EncodeDateTime({2024, 1 + n % 12, 1 + n % 28, n % 24, n % 60, 59 - n % 60}).Days
                                      : n + 0.25);
                break;
            case TZelRpcKind::Int64: property.SetInt64(item, 5'000'000'000LL + n); break;
            case TZelRpcKind::String:
                property.StringRef(item) = property.IsBinary ? test::Bytes({0, 0xFF, '\n', n & 0xFF, 0x80})
                                                             : "Gr\xFC\xDF"
                                                               "e \x80 <&> \"'/\\ " +
                                                                   std::to_string(n);
                break;
            case TZelRpcKind::Object: FillObject(property.EnsureObject(item)); break;
        }
    }

    void FillObject(TZelRpcItem& object) {
        if (auto* integers = dynamic_cast<TZelRpcIntegerArray*>(&object)) {
            integers->Add(next_++);
            integers->Add(-next_++);
        } else if (auto* strings = dynamic_cast<TZelRpcStringArray*>(&object)) {
            strings->Add("Recht " + std::to_string(next_++));
            strings->Add("\xC4nderung \x80");
        } else if (auto* list = dynamic_cast<TZelRpcStructArray*>(&object)) {
            for (int i = 0; i < 2; ++i) {
                auto element = list->ItemClass()->New();
                Fill(*element);
                list->Add(std::move(element));
            }
        } else {
            Fill(object);
        }
    }
};

// Fields that the server keeps for itself.
const std::set<std::string> kServerFields{"ID", "LockData", "Created", "Modified"};

std::string Text(const TZelRpcItem& item, const TZelRpcProperty& property) {
    switch (property.Kind) {
        case TZelRpcKind::Integer:
        case TZelRpcKind::Enumeration:
        case TZelRpcKind::Set: return std::to_string(property.GetOrdinal(item));
        case TZelRpcKind::Float: return std::to_string(property.GetFloat(item));
        case TZelRpcKind::Int64: return std::to_string(property.GetInt64(item));
        case TZelRpcKind::String: return Base64EncodeStr(property.GetString(item));
        case TZelRpcKind::Object: break;
    }
    return {};
}

// Compares actual with expected field by field, matching the fields by name so that a list record (a user's, a
// rule's) compares with the full record it was made from; skip names top-level fields left out.
void ExpectSame(const TZelRpcItem& expected, const TZelRpcItem& actual, const std::string& path,
                const std::set<std::string>& skip = {}) {
    if (const auto* array = dynamic_cast<const TZelRpcArray*>(&expected)) {
        const auto& other = dynamic_cast<const TZelRpcArray&>(actual);
        ASSERT_EQ(array->Count(), other.Count()) << path;
        const auto* items = dynamic_cast<const TZelRpcStructArray*>(array);
        for (std::int32_t i = 0; i < array->Count(); ++i) {
            const auto at = path + "[" + std::to_string(i) + "]";
            if (items != nullptr) {
                ExpectSame(items->GetItem(i), dynamic_cast<const TZelRpcStructArray&>(other).GetItem(i), at);
            } else {
                EXPECT_EQ(array->GetAsString(i), other.GetAsString(i)) << at;
            }
        }
        return;
    }
    for (const auto& property : actual.Properties()) {
        if (skip.contains(property.Name)) continue;
        const auto* source = expected.Properties().Find(property.Name);
        if (source == nullptr) continue;
        const auto at = path + "." + property.Name;
        if (property.Kind == TZelRpcKind::Object) {
            ExpectSame(*source->GetObject(expected), *property.GetObject(actual), at);
        } else {
            EXPECT_EQ(Text(expected, *source), Text(actual, property)) << at;
        }
    }
}

// A record as the stand-in's state file holds it: binary as base64, date-times as day counts, text as UTF-8.
nlohmann::json ToState(const TZelRpcItem& item) {
    if (const auto* array = dynamic_cast<const TZelRpcArray*>(&item)) {
        nlohmann::json list = nlohmann::json::array();
        const auto* items = dynamic_cast<const TZelRpcStructArray*>(array);
        for (std::int32_t i = 0; i < array->Count(); ++i) {
            if (items != nullptr)
                list.push_back(ToState(items->GetItem(i)));
            else if (dynamic_cast<const TZelRpcIntegerArray*>(array) != nullptr)
                list.push_back(std::stoi(array->GetAsString(i)));
            else
                list.push_back(AnsiToUtf8(array->GetAsString(i)));
        }
        return list;
    }
    nlohmann::json record = nlohmann::json::object();
    for (const auto& property : item.Properties()) {
        auto& field = record[property.Name];
        switch (property.Kind) {
            case TZelRpcKind::Integer:
            case TZelRpcKind::Set: field = property.GetOrdinal(item); break;
            case TZelRpcKind::Enumeration:
                if (property.IsBoolean)
                    field = property.GetOrdinal(item) != 0;
                else
                    field = property.GetOrdinal(item);
                break;
            case TZelRpcKind::Float: field = property.GetFloat(item); break;
            case TZelRpcKind::Int64: field = property.GetInt64(item); break;
            case TZelRpcKind::String:
                field = property.IsBinary ? Base64EncodeStr(property.GetString(item))
                                          : AnsiToUtf8(property.GetString(item));
                break;
            case TZelRpcKind::Object: field = ToState(*property.GetObject(item)); break;
        }
    }
    return record;
}

// Compares what the server stored, by field name, with what was sent: the round trip alone would not notice two
// fields that both sides lay out in the same wrong order.
void ExpectStored(const nlohmann::json& sent, const nlohmann::json& stored, const std::string& path,
                  const std::set<std::string>& skip = {}) {
    if (sent.is_object()) {
        ASSERT_TRUE(stored.is_object()) << path;
        for (const auto& [name, value] : sent.items()) {
            if (skip.contains(name)) continue;
            ASSERT_TRUE(stored.contains(name)) << path << "." << name;
            ExpectStored(value, stored[name], path + "." + name);
        }
    } else if (sent.is_array()) {
        ASSERT_TRUE(stored.is_array()) << path;
        ASSERT_EQ(sent.size(), stored.size()) << path;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            ExpectStored(sent[i], stored[i], path + "[" + std::to_string(i) + "]");
        }
    } else if (sent.is_number_float() || stored.is_number_float()) {
        EXPECT_NEAR(sent.get<double>(), stored.get<double>(), 1e-7) << path;
    } else {
        EXPECT_EQ(sent, stored) << path;
    }
}

template <class T>
T Filled(Filler& filler) {
    T value;
    filler.Fill(value);
    return value;
}

// Counts the remote methods that pass through it, so that the test can tell that it reached every one.
class CountingClient : public TZelRpcClient {
public:
    explicit CountingClient(TZelRpcClient& inner) : TZelRpcClient(inner.ProtocolKind()), inner_(inner) {}
    std::set<std::string> methods;

    void Call(const std::string& methodName, const std::string& request, std::string& response) override {
        methods.insert(methodName);
        inner_.Call(methodName, request, response);
    }
    void SendFile(const std::string& path, const std::filesystem::path& fileName, bool convert, TDateTime created,
                  bool antivirus) override {
        inner_.SendFile(path, fileName, convert, created, antivirus);
    }
    void FetchFile(const std::string& path, std::filesystem::path& tempFile, std::string& fileName) override {
        inner_.FetchFile(path, tempFile, fileName);
    }
    bool Connected() noexcept override { return inner_.Connected(); }
    void Abort() noexcept override { inner_.Abort(); }

private:
    TZelRpcClient& inner_;
};

template <class Call>
void ExpectRefused(const Call& call, const std::string& message) {
    try {
        call();
        ADD_FAILURE() << "no error, expected: " << message;
    } catch (const EZelRpcError& error) {
        EXPECT_EQ(message, error.what());
    }
}

// ---------------------------------------------------------------------------------------------------------------------
// The protocols

struct Protocol {
    const char* name;
    TZelRpcProtocolKind kind;
    bool tls;
    bool compress;
};

const Protocol kProtocols[] = {
    {"Rpcp", pkRpcp, false, false},         {"RpcpTlsDeflate", pkRpcp, true, true},
    {"XmlRpc", pkXmlRpc, false, false},     {"XmlRpcTlsDeflate", pkXmlRpc, true, true},
    {"JsonRpc", pkJsonRpc, false, false},   {"JsonRpcDeflate", pkJsonRpc, false, true},
    {"JsonRpcTls", pkJsonRpc, true, false},
};

std::unique_ptr<TZelRpcClient> MakeClient(TZelRpcProtocolKind kind) {
    switch (kind) {
        case pkRpcp: return std::make_unique<TZelRpcpClient>();
        case pkXmlRpc: return std::make_unique<TZelXmlRpcClient>();
        case pkJsonRpc: return std::make_unique<TZelJsonClient>();
    }
    throw std::invalid_argument("unknown protocol");
}

class RpcApiPeer : public testing::TestWithParam<Protocol> {
protected:
    test::TempDir dir;
    std::filesystem::path stateFile = dir / "state.json";
    Filler filler;
    // What the server holds before the test: objects that no remote method creates, every field filled.
    TRpcServerInfo info = Filled<TRpcServerInfo>(filler);
    TRpcProfile profile = Filled<TRpcProfile>(filler);
    TRpcUser admin = Filled<TRpcUser>(filler);
    TRpcColor color = Filled<TRpcColor>(filler);
    TRpcTopic topic = Filled<TRpcTopic>(filler);
    std::unique_ptr<test::PeerProcess> peer;
    std::unique_ptr<TZelRpcClient> transport;
    std::unique_ptr<CountingClient> client;

    void SetUp() override {
        const Protocol& protocol = GetParam();
        transport = MakeClient(protocol.kind);
        profile.ID = 1;
        admin.ID = 2;
        admin.ProfileRef = 1;
        admin.Username = "admin";
        admin.Password = "S3cret \xA7";
        admin.State = usActive;
        profile.ItemFormats.Add(Filled<rpc_profileslib_types::TRpcItemFormat>(filler)); // a third kind
        color.ID = 3;
        topic.ID = 4;
        nlohmann::json state{{"serverInfo", ToState(info)},
                             {"profiles", {ToState(profile)}},
                             {"users", {ToState(admin)}},
                             {"colors", {ToState(color)}},
                             {"topics", {ToState(topic)}}};
        std::ofstream(stateFile) << state.dump();

        std::vector<std::string> arguments{"--state", stateFile.string(), "--user", "anna:geheim"};
        const bool http = protocol.kind != pkRpcp;
        const char* listener = http ? (protocol.tls ? "https" : "http") : (protocol.tls ? "rpcps" : "rpcp");
        arguments.insert(arguments.end(), {std::string("--") + listener, "0"});
        if (protocol.tls) {
            const auto certificates = test::MakeTestCertificates(dir.path());
            arguments.insert(arguments.end(),
                             {"--cert", certificates.CertFile.string(), "--key", certificates.KeyFile.string()});
            transport->CaFile = certificates.CaFile;
            transport->UseTls = true;
        }
        peer = std::make_unique<test::PeerProcess>("groupware_peer.py", arguments);
        transport->Host = protocol.tls ? "localhost" : "127.0.0.1";
        transport->Port = static_cast<std::uint16_t>(peer->Port(listener));
        transport->Compress = protocol.compress;
        transport->KeepAlive = true;
        transport->UseCredentials = true;
        transport->UserName = "0123456789ABCDEF0123456789ABCDEF-admin";
        transport->Password = admin.Password;
        transport->ReadTimeout = 30000;
        transport->ConnectTimeout = 30000;
        transport->DataDirectory = dir / "transfer";
        client = std::make_unique<CountingClient>(*transport);
    }

    // Another user's client on the same server.
    std::unique_ptr<TZelRpcClient> OtherUser() {
        auto other = MakeClient(GetParam().kind);
        other->Host = transport->Host;
        other->Port = transport->Port;
        other->UseTls = transport->UseTls;
        other->CaFile = transport->CaFile;
        other->UseCredentials = true;
        other->UserName = "anna";
        other->Password = "geheim";
        other->ReadTimeout = 30000;
        return other;
    }

    nlohmann::json ServerState() {
        std::ifstream file(stateFile);
        return nlohmann::json::parse(file);
    }

    // The round trip that every changeable kind of object takes: create (New, with every field filled), read back,
    // a Put without a lock refused, a lock that another user cannot take, Lock, Put of a change, Unlock, read back
    // again, and the server's answer for an id that it does not have. Gives the object as the server has it now.
    template <class Api, class Record>
    Record RoundTrip(Api& api, const Record& record, const std::function<std::int32_t(const Record&)>& create,
                     const std::function<Record(std::int32_t)>& read, const std::function<void(Record&)>& change,
                     const std::string& store, const std::string& noun,
                     const std::set<std::string>& skip = kServerFields) {
        const std::int32_t id = create(record);
        EXPECT_GT(id, 0);
        const auto state = ServerState();
        const auto stored = std::find_if(state[store].begin(), state[store].end(),
                                         [&](const nlohmann::json& object) { return object["ID"] == id; });
        EXPECT_NE(state[store].end(), stored) << store;
        if (stored != state[store].end()) ExpectStored(ToState(record), *stored, noun, skip);
        const Record created = read(id);
        EXPECT_EQ(id, created.ID);
        EXPECT_EQ(lsUnlocked, created.LockData.LockState);
        EXPECT_GT(created.Created.Days, 0.0);
        ExpectSame(record, created, noun, skip);

        Record changed = created;
        change(changed);
        const std::string named = noun + " id (" + std::to_string(id) + ")";
        ExpectRefused([&] { api.Put(changed); }, named + " is not locked by you");
        api.Lock(id);
        {
            auto other = OtherUser();
            Api foreign(*other);
            ExpectRefused([&] { foreign.Lock(id); }, named + " is locked by admin");
        }
        const Record locked = read(id);
        EXPECT_EQ(lsLocked, locked.LockData.LockState);
        EXPECT_EQ("admin", locked.LockData.UserName);
        EXPECT_EQ(admin.ID, locked.LockData.UserRef);
        api.Put(changed);
        api.Unlock(id);
        Record now = read(id);
        ExpectSame(changed, now, noun, skip);
        ExpectRefused([&] { api.Unlock(id); }, named + " is not locked by you");
        ExpectRefused([&] { (void)read(99999); }, noun + " id (99999) not found");
        return now;
    }
};

template <class List>
auto FindById(const List& list, std::int32_t id) -> decltype(&list.GetItem(0)) {
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        if (list.GetItem(i).ID == id) return &list.GetItem(i);
    }
    return nullptr;
}

} // namespace

TEST_P(RpcApiPeer, EveryMethodWithEveryFieldFilled) {
    // Info and profiles: what the server was given.
    TRpcInfo infoApi(*client);
    ExpectSame(info, infoApi.GetServerInfo(true), "ServerInfo");
    TRpcProfiles profiles(*client);
    const auto profileList = profiles.GetList(false);
    ASSERT_EQ(1, profileList.Count());
    ExpectSame(profile, profileList.GetItem(0), "Profile", {"LockData"});

    // The calling user, with the rights and formats of the profile.
    TRpcUsers users(*client);
    const TRpcUserInfo me = users.GetUserInfo();
    ExpectSame(admin, me, "UserInfo",
               {"Token", "SystemRights", "PersonalRights", "DownFileExts", "UpFileExts", "ItemFormats"});
    EXPECT_FALSE(me.Token.empty());
    ExpectSame(profile.SystemRights, me.SystemRights, "UserInfo.SystemRights");
    ExpectSame(profile.UpFileExts, me.UpFileExts, "UserInfo.UpFileExts");
    ASSERT_EQ(3, me.ItemFormats.Count());
    EXPECT_EQ(fikLetter, me.ItemFormats.GetItem(2).Kind);
    ExpectSame(profile.ItemFormats.GetItem(2), me.ItemFormats.GetItem(2), "UserInfo.ItemFormats[2]");

    // Users: a password is sent, never returned.
    auto user = Filled<TRpcUser>(filler);
    user.ID = 0;
    const auto stored = RoundTrip<TRpcUsers, TRpcUser>(
        users, user, [&](const TRpcUser& u) { return users.New(u); }, [&](std::int32_t id) { return users.Get(id); },
        [](TRpcUser& u) { u.FormattedName = "Neu \x80"; }, "users", "User",
        {"ID", "LockData", "Created", "Modified", "Password"});
    EXPECT_EQ(0, user.ID) << "New leaves the object passed in alone";
    const auto userList = users.GetList(false);
    ASSERT_EQ(3, userList.Count()); // admin, anna and the new one
    const auto* listed = FindById(userList, stored.ID);
    ASSERT_NE(nullptr, listed);
    ExpectSame(stored, *listed, "UserItem");

    // Items: a contact whose communication links the search finds.
    TRpcItems items(*client);
    auto item = Filled<TRpcDetailedItem>(filler);
    item.ID = 0;
    item.Kind = ikContact;
    std::int32_t itemId = 0;
    RoundTrip<TRpcItems, TRpcDetailedItem>(
        items, item, [&](const TRpcDetailedItem& i) { return itemId = items.New(i, false); },
        [&](std::int32_t id) { return items.Get(id, false); },
        [](TRpcDetailedItem& i) { i.Properties.Contact.Lastname = "M\xFCller"; }, "items", "Item");
    const auto links =
        items.GetComLinkList("", TRpcComLinkKinds{clkEmail, clkFax, clkLetter, clkPhone, clkMobile, clkMessage}, false);
    ASSERT_EQ(2, links.Count());
    EXPECT_EQ(itemId, links.GetItem(0).ItemRef);
    ExpectSame(item.Properties.Contact.ComLinks.GetItem(1), links.GetItem(1), "ComLink", {"ItemRef", "Mru"});
    EXPECT_EQ(0, items.GetComLinkList("nothing like it", TRpcComLinkKinds{clkEmail}, false).Count());

    // Groups: the work space decides which list shows a group.
    TRpcGroups groups(*client);
    auto group = Filled<TRpcGroup>(filler);
    group.ID = 0;
    group.WorkSpace = rpc_groupslib_types::wsShared;
    RoundTrip<TRpcGroups, TRpcGroup>(
        groups, group, [&](const TRpcGroup& g) { return groups.New(g); },
        [&](std::int32_t id) { return groups.Get(id); }, [](TRpcGroup& g) { g.Name = "Archiv"; }, "groups", "Group");
    EXPECT_EQ(1, groups.GetList(false).Count());
    EXPECT_EQ(1, groups.GetCompleteList(true).Count());

    TRpcFilters filters(*client);
    auto filter = Filled<TRpcFilter>(filler);
    filter.ID = 0;
    RoundTrip<TRpcFilters, TRpcFilter>(
        filters, filter, [&](const TRpcFilter& f) { return filters.New(f); },
        [&](std::int32_t id) { return filters.Get(id); }, [](TRpcFilter& f) { f.MaxAge = 7.5; }, "filters", "Filter");
    EXPECT_EQ(1, filters.GetCompleteList(true).Count());

    // SMTP accounts and categories have no Get: they are read from their lists.
    TRpcSmtpAccounts accounts(*client);
    auto account = Filled<TRpcSmtpAccount>(filler);
    account.ID = 0;
    RoundTrip<TRpcSmtpAccounts, TRpcSmtpAccount>(
        accounts, account, [&](const TRpcSmtpAccount& a) { return accounts.New(a); },
        [&](std::int32_t id) {
            const auto list = accounts.GetList();
            const auto* found = FindById(list, id);
            if (found == nullptr) throw EZelRpcError("SMTP account id (" + std::to_string(id) + ") not found", 404);
            return *found;
        },
        [](TRpcSmtpAccount& a) { a.Port = 587; }, "smtpaccounts", "SMTP account");

    TRpcCategories categories(*client);
    auto category = Filled<TRpcCategory>(filler);
    category.ID = 0;
    RoundTrip<TRpcCategories, TRpcCategory>(
        categories, category, [&](const TRpcCategory& c) { return categories.New(c); },
        [&](std::int32_t id) {
            const auto list = categories.GetList(true);
            const auto* found = FindById(list, id);
            if (found == nullptr) throw EZelRpcError("Category id (" + std::to_string(id) + ") not found", 404);
            return *found;
        },
        [](TRpcCategory& c) { c.GroupRefs.Add(77); }, "categories", "Category");

    // Colours and topics are changed, never made.
    TRpcColors colors(*client);
    ExpectSame(color, colors.GetCompleteList(true).GetItem(0), "Color", {"LockData"});
    RoundTrip<TRpcColors, TRpcColor>(
        colors, color, [&](const TRpcColor& c) { return c.ID; }, [&](std::int32_t id) { return colors.Get(id); },
        [](TRpcColor& c) { c.CategoryRefs.Add(9); }, "colors", "Color", {"LockData", "Modified"});
    TRpcTopics topics(*client);
    ExpectSame(topic, topics.GetCompleteList(true).GetItem(0), "Topic", {"LockData"});
    RoundTrip<TRpcTopics, TRpcTopic>(
        topics, topic, [&](const TRpcTopic& t) { return t.ID; }, [&](std::int32_t id) { return topics.Get(id); },
        [](TRpcTopic& t) { t.Path = "A\\B"; }, "topics", "Topic", {"LockData", "Modified"});

    // User fields, rules and extension settings: made, then found in the list or on the server.
    TRpcUserFields userFields(*client);
    auto field = Filled<TRpcUserField>(filler);
    const std::int32_t fieldId = userFields.New(field);
    const auto fieldList = userFields.GetList();
    ASSERT_EQ(1, fieldList.Count());
    EXPECT_EQ(fieldId, fieldList.GetItem(0).ID);
    ExpectSame(field, fieldList.GetItem(0), "UserField", kServerFields);
    ExpectRefused([&] { (void)userFields.New(field); }, "User field " + field.Name + " already exists");

    TRpcRules rules(*client);
    auto rule = Filled<TRpcRule>(filler);
    const std::int32_t ruleId = rules.New(rule);
    const auto ruleList = rules.GetList(toAll);
    ASSERT_EQ(1, ruleList.Count());
    EXPECT_EQ(ruleId, ruleList.GetItem(0).ID);
    ExpectSame(rule, ruleList.GetItem(0), "RuleItem", kServerFields);

    TRpcExtensions extensions(*client);
    extensions.PutSettings("KRV-Archive", "<settings a=\"\xE4\" b='\x80'/>");
    EXPECT_EQ(AnsiToUtf8("<settings a=\"\xE4\" b='\x80'/>"), ServerState()["settings"]["KRV-Archive"]);

    EXPECT_EQ(53U, client->methods.size()) << "every remote method of the API was called";
}

// ERP rows hold line breaks and, now and then, control characters that came in with pasted text. Over XML-RPC a
// carriage return must survive the way there and back, and the characters that XML cannot hold are left out rather
// than making the whole request one that the server refuses; the other protocols carry every byte.
TEST_P(RpcApiPeer, TextWithControlCharactersArrivesAsTheProtocolCanCarryIt) {
    TRpcItems items(*client);
    TRpcDetailedItem item;
    item.Kind = ikContact;
    item.Subject = "M\xFCller\x0B GmbH";
    item.Properties.Contact.Company = "M\xFCller\x0B GmbH\r\nAbt. 2\x01\x1F\tEinkauf";
    const bool xml = GetParam().kind == pkXmlRpc;
    const std::string expected = xml ? "M\xFCller GmbH\r\nAbt. 2\tEinkauf" : item.Properties.Contact.Company;
    const std::int32_t id = items.New(item, false);
    const auto state = ServerState();
    ASSERT_EQ(1U, state["items"].size());
    EXPECT_EQ(AnsiToUtf8(expected), state["items"][0]["Properties"]["Contact"]["Company"]);
    EXPECT_EQ(AnsiToUtf8(xml ? "M\xFCller GmbH" : item.Subject), state["items"][0]["Subject"]);
    EXPECT_EQ(expected, items.Get(id, false).Properties.Contact.Company);
}

TEST_P(RpcApiPeer, FilesTravelBothWays) {
    const auto source = dir / "Beleg 1.pdf";
    std::string content;
    for (int i = 0; i < 70000; ++i) content += static_cast<char>(i * 7);
    std::ofstream(source, std::ios::binary) << content;
    transport->SendFile("files/beleg.pdf", source, true, TDateTime{}, false);
    std::filesystem::path temp;
    std::string name;
    transport->FetchFile("files/beleg.pdf", temp, name);
    EXPECT_EQ("Beleg 1.pdf", name);
    std::ifstream fetched(temp, std::ios::binary);
    EXPECT_EQ(content, std::string(std::istreambuf_iterator<char>(fetched), {}));
    std::filesystem::path missing;
    ExpectRefused([&] { transport->FetchFile("files/none", missing, name); }, "File (files/none) not found");
}

INSTANTIATE_TEST_SUITE_P(Protocols, RpcApiPeer, testing::ValuesIn(kProtocols),
                         [](const testing::TestParamInfo<Protocol>& parameter) {
                             return std::string(parameter.param.name);
                         });
