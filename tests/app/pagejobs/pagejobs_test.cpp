// The jobs behind the settings pages against the stand-ins: what the contact pages list, and what the connection
// tests report when a login, a host, a table or a server's answer is missing.

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/erp/erp_values.h"
#include "app/pagejobs/zel_connectiontests.h"
#include "app/pagejobs/zel_contactlists.h"
#include "rpc/api/rpc_infolib_intf.h"
#include "rpc/zel_rpcerror.h"
#include "rpc/zel_rpcpclient.h"
#include "tests/support/peer_process.h"
#include "tests/support/tds_peer.h"
#include "tests/support/test_support.h"

namespace {

using std::chrono::steady_clock;

// The message of what fn threw; empty when it returned.
template <class Fn>
std::string Failure(Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// Cancels the job from another thread after a while, as the wait overlay's cancel button does.
class CancelLater {
public:
    CancelLater(TZelJobState& job, std::chrono::milliseconds delay)
        : thread_([&job, delay] {
              std::this_thread::sleep_for(delay);
              job.Cancel();
          }) {}

private:
    std::jthread thread_;
};

class ErpJobs : public testing::Test {
protected:
    static void SetUpTestSuite() { peer_ = std::make_unique<test::TdsPeer>(); }
    static void TearDownTestSuite() { peer_.reset(); }
    void TearDown() override { peer_->Rules(""); }

    static std::unique_ptr<test::TdsPeer> peer_;
    TZelJobState job;
};

std::unique_ptr<test::TdsPeer> ErpJobs::peer_;

TEST_F(ErpJobs, LoadsTheCustomerGroupsAndCategoriesInTheDatabasesOrder) {
    TZelKrvData data;
    LoadKrvDataExecute(peer_->Settings(), job, data);
    EXPECT_EQ(data.CustomerGroupNames, (TZelNameList{{"Endkunden", 1},
                                                     {"H\xE4ndler", 2},
                                                     {"Gro\xDF"
                                                      "kunden",
                                                      3},
                                                     {"Beh\xF6rden & \xD6"
                                                      "ffentliche",
                                                      4}}));
    ASSERT_EQ(data.CustomerCategoryNames.size(), 4U);
    EXPECT_EQ(data.CustomerCategoryNames[2], (TZelNamedId{"Premium \x80-Kunde", 3}));
}

TEST_F(ErpJobs, AFailedLoadKeepsWhatWasReadBefore) {
    peer_->Rules(R"({"fail": ["tKundenKategorie"]})");
    TZelKrvData data;
    const std::string failure = Failure([&] { LoadKrvDataExecute(peer_->Settings(), job, data); });
    EXPECT_FALSE(failure.empty());
    EXPECT_EQ(data.CustomerGroupNames.size(), 4U);
    EXPECT_TRUE(data.CustomerCategoryNames.empty());
}

TEST_F(ErpJobs, TheDatabaseTestSucceedsOnTheErpDatabase) {
    EXPECT_EQ(Failure([&] { CheckDatabaseExecute(peer_->Settings(), job); }), "");
}

// Each failure carries the cause that the database or the way to it gave.
TEST_F(ErpJobs, TheDatabaseTestReportsTheRealCause) {
    struct Case {
        const char* name;
        void (*change)(TErpConnectionSettings&);
        const char* expected;
    };
    const Case cases[] = {
        {"wrong password", [](TErpConnectionSettings& s) { s.Password = "falsch"; }, "Login failed for user"},
        {"unknown database", [](TErpConnectionSettings& s) { s.Database = "nirgends"; }, "nirgends"},
        {"nobody listening", [](TErpConnectionSettings& s) { s.Port = test::FreePort(); }, ""},
        {"untrusted certificate", [](TErpConnectionSettings& s) { s.CaFile = peer_->OtherCa(); }, "certificate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TErpConnectionSettings settings = peer_->Settings();
        c.change(settings);
        const std::string failure = Failure([&] { CheckDatabaseExecute(settings, job); });
        EXPECT_FALSE(failure.empty());
        EXPECT_NE(failure.find(c.expected), std::string::npos) << failure;
    }
}

TEST_F(ErpJobs, CancellingEndsATestThatWaitsOnASilentServer) {
    peer_->Rules(R"({"hang": ["tKunde"]})");
    const auto start = steady_clock::now();
    std::string failure;
    {
        CancelLater cancel(job, std::chrono::milliseconds(300));
        failure = Failure([&] { CheckDatabaseExecute(peer_->Settings(), job); });
    }
    EXPECT_EQ(failure, EErpAborted().what());
    // Well before the statement's own time-out of 30 seconds.
    EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(20));
}

// Last, since it takes the customer table away for good.
TEST_F(ErpJobs, TheDatabaseTestFailsWithoutTheCustomerTable) {
    static_cast<void>(peer_->Sql(R"(DROP TABLE "dbo"."tKunde";)"));
    const std::string failure = Failure([&] { CheckDatabaseExecute(peer_->Settings(), job); });
    EXPECT_NE(failure.find("Invalid object name"), std::string::npos) << failure;
}

class GroupwareJobs : public testing::Test {
protected:
    void SetUp() override {
        std::ofstream(control) << "{}";
        peer = std::make_unique<test::PeerProcess>(
            "groupware_peer.py", std::vector<std::string>{"--rpcp", "0", "--control", control.string()});
        client.Host = "127.0.0.1";
        client.Port = static_cast<std::uint16_t>(peer->Port("rpcp"));
        client.UseCredentials = true;
        client.UserName = "0123456789ABCDEF0123456789ABCDEF-admin";
        client.Password = "admin";
        client.ConnectTimeout = 10000;
        client.ReadTimeout = 30000;
    }

    void Rules(const std::string& json) const { std::ofstream(control) << json; }

    test::TempDir dir;
    std::filesystem::path control = dir / "control.json";
    std::unique_ptr<test::PeerProcess> peer;
    TZelRpcpClient client;
    TZelJobState job;
};

TEST_F(GroupwareJobs, ListsTheGroupsThatTheUserSees) {
    const TRpcGroupList groups = UpdateGroupsExecute(job, client);
    std::vector<std::pair<std::int32_t, std::int32_t>> idsAndParents;
    for (const TRpcGroup& group : groups) idsAndParents.emplace_back(group.ID, group.ParentRef);
    EXPECT_EQ(idsAndParents, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 0}, {2, 1}}));
    EXPECT_EQ(job.Snapshot().Caption, "Gruppen aktualisieren");
}

TEST_F(GroupwareJobs, TheConnectionTestAsksForAnUpdateOnItsClient) {
    EXPECT_FALSE(CheckConnectionExecute(job, client, nullptr).UpdateAvailable);

    bool onItsClient = false;
    const TZelConnectionTestResult result =
        CheckConnectionExecute(job, client, [&](TZelJobProgress&, TZelRpcClient& asked) {
            onItsClient = &asked == &client;
            return std::optional<std::string>("9.1.0");
        });
    EXPECT_TRUE(onItsClient);
    EXPECT_TRUE(result.UpdateAvailable);
    EXPECT_EQ(result.UpdateVersion, "9.1.0");

    // A release list that cannot be read fails the test with the update check's own message.
    const std::string failure = Failure([&] {
        CheckConnectionExecute(job, client, [](TZelJobProgress&, TZelRpcClient&) -> std::optional<std::string> {
            throw std::runtime_error("Cannot get and validate application update information: 404");
        });
    });
    EXPECT_EQ(failure, "Cannot get and validate application update information: 404");
}

// A refused login fails the test before the update check, which never runs then.
TEST_F(GroupwareJobs, TheConnectionTestReportsTheServersRefusal) {
    client.Password = "falsch";
    bool asked = false;
    const std::string failure = Failure([&] {
        CheckConnectionExecute(job, client, [&](TZelJobProgress&, TZelRpcClient&) {
            asked = true;
            return std::optional<std::string>();
        });
    });
    EXPECT_FALSE(failure.empty());
    EXPECT_FALSE(asked);

    client.Password = "admin";
    client.Port = static_cast<std::uint16_t>(test::FreePort());
    EXPECT_FALSE(Failure([&] { CheckConnectionExecute(job, client, nullptr); }).empty());
}

} // namespace
