// The API client classes against a scripted client: what each protocol puts on the wire for a method, how the
// answer becomes the result, and the notification receivers.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "rpc/api/rpc_filterslib_types.h"
#include "rpc/api/rpc_groupslib_types.h"
#include "rpc/api/rpc_infolib_types.h"
#include "rpc/api/rpc_itemslib_intf.h"
#include "rpc/api/rpc_ruleslib_types.h"
#include "rpc/api/rpc_topicslib_types.h"
#include "rpc/api/rpc_userfieldslib_types.h"
#include "rpc/api/rpc_userslib_intf.h"
#include "rpc/zel_rpcerror.h"
#include "rpc/zel_rpcutils.h"
#include "tests/support/test_support.h"

namespace {

// Answers every call with the next scripted answer (or error) and remembers what was sent.
class ScriptedClient : public TZelRpcClient {
public:
    explicit ScriptedClient(TZelRpcProtocolKind kind) : TZelRpcClient(kind) {}

    struct Sent {
        std::string Method;
        std::string Request;
    };
    std::vector<Sent> sent;
    std::vector<std::string> answers;
    bool fail = false;

    void Call(const std::string& methodName, const std::string& request, std::string& response) override {
        sent.push_back({methodName, request});
        if (fail) throw EZelRpcError("Item id (7) not found", 404);
        response = answers.at(sent.size() - 1);
    }
    void SendFile(const std::string&, const std::filesystem::path&, bool, TDateTime, bool) override {}
    void FetchFile(const std::string&, std::filesystem::path&, std::string&) override {}
    bool Connected() noexcept override { return false; }
    void Abort() noexcept override {}
};

} // namespace

TEST(RpcApi, EachProtocolSendsTheParametersInOrderAndReadsTheResult) {
    struct Case {
        TZelRpcProtocolKind kind;
        std::string request;
        std::string answer;
    };
    const Case cases[] = {
        {pkRpcp, test::Bytes({0x67, 0x12, 0, 0, 1, 0, 0, 0}),
         // Return is an object: its length, then its own body.
         [] {
             TRpcDetailedItem item;
             item.ID = 5;
             item.Subject =
                 "Gr\xFC\xDF"
                 "e";
             item.LockData.LockState = lsLocked;
             item.LockData.UserName = "admin";
             const std::string body = item.SaveTo(pkRpcp);
             return IntToRaw4(static_cast<std::int32_t>(body.size())) + body;
         }()},
        {pkXmlRpc, "<param><value><i4>4711</i4></value></param><param><value><boolean>1</boolean></value></param>",
         "<?xml version='1.0' encoding='UTF-8'?><methodResponse><params><param><value><struct>"
         "<member><name>ID</name><value><i4>5</i4></value></member>"
         "<member><name>Subject</name><value><string>Grüße</string></value></member>"
         "<member><name>LockData</name><value><struct><member><name>LockState</name><value><i4>2</i4></value>"
         "</member><member><name>UserName</name><value>admin</value></member></struct></value></member>"
         "</struct></value></param></params></methodResponse>"},
        {pkJsonRpc, "4711,true",
         R"({"version":"1.1","result":{"ID":5,"Subject":"Grüße","LockData":{"LockState":2,"UserName":"admin"}},)"
         R"("error":null})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        ScriptedClient client(c.kind);
        client.answers = {c.answer};
        TRpcItems items(client);
        const TRpcDetailedItem item = items.Get(4711, true);
        ASSERT_EQ(1U, client.sent.size());
        EXPECT_EQ("RpcItems.Get", client.sent[0].Method);
        EXPECT_EQ(c.request, client.sent[0].Request);
        EXPECT_EQ(5, item.ID);
        EXPECT_EQ(
            "Gr\xFC\xDF"
            "e",
            item.Subject);
        EXPECT_EQ(lsLocked, item.LockData.LockState);
        EXPECT_EQ("admin", item.LockData.UserName);
        EXPECT_EQ(0, item.Properties.Contact.ComLinks.Count());
    }
}

TEST(RpcApi, MethodsWithoutParametersOrResult) {
    {
        ScriptedClient client(pkJsonRpc);
        client.answers = {R"({"version":"1.1","result":null,"error":null})",
                          R"({"version":"1.1","result":12,"error":null})", R"({"version":"1.1","result":[]})"};
        TRpcUsers users(client);
        // A method without parameters sends the list that holds null; a result of null leaves an empty record.
        EXPECT_EQ(0, users.GetUserInfo().ID);
        EXPECT_EQ("null", client.sent[0].Request);
        TRpcUser user;
        user.Username = "neu";
        EXPECT_EQ(12, users.New(user));
        EXPECT_EQ(0, user.ID) << "New leaves the object passed in as it was";
        EXPECT_EQ(0, users.GetList(false).Count());
    }
    {
        ScriptedClient client(pkRpcp);
        client.answers = {"", test::Bytes({0x0C, 0, 0, 0})};
        TRpcItems items(client);
        items.Unlock(3);
        EXPECT_EQ(test::Bytes({3, 0, 0, 0}), client.sent[0].Request);
        // The integer result of New: four bytes.
        EXPECT_EQ(12, items.New(TRpcDetailedItem{}, false));
    }
    {
        ScriptedClient client(pkXmlRpc);
        client.answers = {"<?xml version=\"1.0\"?><methodResponse><params></params></methodResponse>"};
        TRpcUsers users(client);
        EXPECT_EQ(0, users.GetUserInfo().UserFields.Count());
        EXPECT_EQ("", client.sent[0].Request);
    }
}

TEST(RpcApi, ServerErrorsPassUnchanged) {
    ScriptedClient client(pkRpcp);
    client.fail = true;
    TRpcItems items(client);
    try {
        (void)items.Get(7, false);
        FAIL() << "no exception";
    } catch (const EZelRpcError& error) {
        EXPECT_STREQ("Item id (7) not found", error.what());
        EXPECT_EQ(404, error.ErrorCode());
    }
}

TEST(RpcApi, EnumerationsAndSetsHaveTheServersOrdinals) {
    // Ordinals and bit masks are what travels, so each value must sit where the server expects it.
    EXPECT_EQ(2048, TRpcItemFlags{ifProtocol}.Mask());
    EXPECT_EQ(1 << 17, TRpcItemFlags{ifArchiveFailure}.Mask());
    EXPECT_EQ(8, TRpcComLinkKinds{clkPhone}.Mask());
    EXPECT_EQ(256, TRpcUserFieldKinds{ufkContact}.Mask());
    EXPECT_EQ(1024, TRpcUserFieldKinds{ufkUser}.Mask());
    EXPECT_EQ(4, dtSunday);
    EXPECT_EQ(6, odSunday);
    EXPECT_EQ(9, rtNextMessage);
    EXPECT_EQ(3, rpc_groupslib_types::wsShared);
    EXPECT_EQ(3, rpc_filterslib_types::wsForeign);
    EXPECT_EQ(3, rpc_topicslib_types::wsForeign);
    // The readers test an enumeration against its bounds: a group's work space has five values, a filter's four.
    const auto high = [](const TZelRpcItem& item, const char* name) { return item.Properties().Find(name)->High; };
    EXPECT_EQ(4, high(TRpcGroup{}, "WorkSpace"));
    EXPECT_EQ(3, high(TRpcFilter{}, "WorkSpace"));
    EXPECT_EQ(1, high(TRpcLetterProperties{}, "Kind"));
    EXPECT_EQ(54U, static_cast<const TZelRpcItem&>(TRpcDetailedItem{}).Properties().size());
    EXPECT_EQ(43U, TRpcFilter{}.Properties().size());
    EXPECT_EQ(38U, static_cast<const TZelRpcItem&>(TRpcServerInfo{}).Properties().size());
}

TEST(RpcApi, NotificationsReachTheirHandlersWhileSubscribed) {
    // "RpcItems.LockStateChanged" with the IDs 3 and 5 and the lock data of user 7, "admin", in each encoding.
    const std::pair<TZelRpcProtocolKind, std::string> payloads[] = {
        {pkRpcp, test::Bytes({12, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 5, 0,   0,   0,   17,  0,  0,
                              0,  2, 0, 0, 0, 7, 0, 0, 0, 5, 0, 0, 0, 'a', 'd', 'm', 'i', 'n'})},
        {pkXmlRpc,
         "<?xml version=\"1.0\"?><methodCall><methodName>RpcItems.LockStateChanged</methodName><params>"
         "<param><value><array><data><value><i4>3</i4></value><value><i4>5</i4></value></data></array></value></param>"
         "<param><value><struct><member><name>LockState</name><value><i4>2</i4></value></member><member><name>UserRef"
         "</name><value><i4>7</i4></value></member><member><name>UserName</name><value>admin</value></member>"
         "</struct></value></param></params></methodCall>"},
        {pkJsonRpc, R"({"version":"1.1","method":"RpcItems.LockStateChanged","params":[[3,5],)"
                    R"({"LockState":2,"UserRef":7,"UserName":"admin"}]})"},
    };
    for (const auto& [kind, payload] : payloads) {
        SCOPED_TRACE(static_cast<int>(kind));
        ScriptedClient client(kind);
        TZelRpcEventSource source(kind);
        std::vector<std::int32_t> ids;
        TRpcLockData lock;
        {
            TRpcItems items(client);
            items.Subscribe(source);
            items.OnLockStateChanged = [&](const TZelRpcIntegerArray& changed, const TRpcLockData& data) {
                ids = changed.Items();
                lock = data;
            };
            ASSERT_EQ(1U, source.Handlers("RpcItems.LockStateChanged").size());
            ASSERT_EQ(1U, source.Handlers("RpcItems.ViewOptionChanged").size());
            const auto handler = source.Handlers("RpcItems.LockStateChanged")[0];
            handler.Code(handler.Object, payload);
            EXPECT_EQ((std::vector<std::int32_t>{3, 5}), ids);
            EXPECT_EQ(lsLocked, lock.LockState);
            EXPECT_EQ(7, lock.UserRef);
            EXPECT_EQ("admin", lock.UserName);
            // Without a handler a receiver does nothing, not even read.
            items.DoReadingStateChanged("garbage");
        }
        EXPECT_TRUE(source.Handlers("RpcItems.LockStateChanged").empty()) << "the destructor unregisters";
        EXPECT_TRUE(source.Handlers("RpcItems.ViewOptionChanged").empty());
    }
}
