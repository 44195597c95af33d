// The connection pool, against a loopback RPCP server whose connections stay open until the client closes them.
// These tests also run under ThreadSanitizer (scripts/test-threads).

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "foundation/zel_utils.h"
#include "rpc/zel_jsonclient.h"
#include "rpc/zel_rpcclientmanager.h"
#include "rpc/zel_rpcpclient.h"
#include "rpc/zel_xmlrpcclient.h"
#include "tests/rpc/loopback.h"
#include "tests/support/test_support.h"

namespace {

using test::LoopbackServer;

void Echo(TZelNetStream& connection) {
    test::RpcpRequest request;
    while (test::ReadRpcpRequest(connection, request)) {
        if (request.Body == "hang") {
            connection.ReadToEnd(1u << 20);
            return;
        }
        test::WriteRpcpResponse(connection, 200, request.Body);
    }
}

struct PoolTest : ::testing::Test {
    LoopbackServer server{Echo};
    TZelRpcClientManager pool;

    void SetUp() override { Configure(Settings()); }
    // The loopback server's settings.
    [[nodiscard]] TZelRpcPoolSettings Settings(std::int32_t poolSize = TZelRpcPoolSettings::kDefaultPoolSize) const {
        TZelRpcPoolSettings settings;
        settings.Host = "127.0.0.1";
        settings.Port = static_cast<std::uint16_t>(server.Port());
        settings.ReadTimeout = 10000;
        settings.PoolSize = poolSize;
        return settings;
    }
    void Configure(const TZelRpcPoolSettings& settings) { pool.Configure(settings); }
    // A lent client that has called once, so that its connection is open.
    TZelRpcClient* AcquireConnected() {
        TZelRpcClient* client = pool.Acquire();
        if (client != nullptr) {
            std::string response;
            client->Call("A.B", "x", response);
        }
        return client;
    }
};

TEST_F(PoolTest, LendsUpToPoolSizeAndReusesTheLiveClient) {
    Configure(Settings(1));
    TZelRpcClient* first = AcquireConnected();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->KeepAlive);
    EXPECT_EQ(first->Host, "127.0.0.1");
    EXPECT_EQ(pool.Acquire(), nullptr);
    EXPECT_EQ(pool.ActiveCount(), 1);
    TZelRpcClient* released = first;
    pool.Release(released);
    EXPECT_EQ(released, nullptr);
    EXPECT_EQ(pool.IdleCount(), 1);
    TZelRpcClient* again = pool.Acquire();
    EXPECT_EQ(again, first);
    pool.Release(again);
}

TEST_F(PoolTest, TheMostRecentlyReleasedClientComesFirst) {
    TZelRpcClient* a = AcquireConnected();
    TZelRpcClient* b = AcquireConnected();
    TZelRpcClient* const bAddress = b;
    pool.Release(a);
    pool.Release(b);
    TZelRpcClient* next = pool.Acquire();
    EXPECT_EQ(next, bAddress);
    pool.Release(next);
}

TEST_F(PoolTest, AClosedClientIsFreedAtRelease) {
    TZelRpcClient* never = pool.Acquire(); // never connected
    pool.Release(never);
    EXPECT_EQ(pool.IdleCount(), 0);

    TZelRpcClient* failed = AcquireConnected();
    std::string response;
    failed->ReadTimeout = 50;
    EXPECT_THROW(failed->Call("A.B", "hang", response), EZelTransportError);
    pool.Release(failed);
    EXPECT_EQ(pool.IdleCount(), 0) << "a failed call closed the connection";
}

TEST_F(PoolTest, PruneFreesClientsIdleForAMinuteAndDeadOnes) {
    const double ticksPerSecond = 1e9 / PerfSecondsBetween(0, 1'000'000'000);
    TZelRpcClient* young = AcquireConnected();
    TZelRpcClient* old = AcquireConnected();
    TZelRpcClient* const youngAddress = young;
    TZelRpcClient* const oldAddress = old;
    pool.Release(old);
    pool.Release(young);
    youngAddress->ReleaseStamp = PerfCounter() - static_cast<std::int64_t>(59 * ticksPerSecond);
    oldAddress->ReleaseStamp = PerfCounter() - static_cast<std::int64_t>(60 * ticksPerSecond);
    EXPECT_TRUE(pool.PruneIdleClients());
    EXPECT_EQ(pool.IdleCount(), 1);
    TZelRpcClient* left = pool.Acquire();
    EXPECT_EQ(left, youngAddress);
    pool.Release(left);
}

TEST_F(PoolTest, CancelAllAbortsTheLentClientsAndLendsNothingUntilReset) {
    TZelRpcClient* lent = AcquireConnected();
    auto blocked = std::async(std::launch::async, [lent] {
        std::string response;
        lent->Call("A.B", "hang", response);
    });
    ASSERT_TRUE(test::WaitUntil([&] { return server.Accepted() == 1; }));
    pool.CancelAll();
    EXPECT_TRUE(pool.Cancelled());
    ASSERT_EQ(blocked.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_THROW(blocked.get(), EZelTransportError);
    EXPECT_EQ(pool.Acquire(), nullptr);
    pool.CancelAll(); // a second cancel changes nothing

    try {
        pool.ResetConnections();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "You cannot reset the connections while there are active connections.");
    }
    EXPECT_TRUE(pool.Cancelled());
    pool.Release(lent);
    EXPECT_EQ(pool.IdleCount(), 0) << "an aborted client is not kept";
    pool.ResetConnections();
    EXPECT_FALSE(pool.Cancelled());
    EXPECT_EQ(pool.Settings().Host, "localhost");
    Configure(Settings());
    TZelRpcClient* fresh = AcquireConnected();
    ASSERT_NE(fresh, nullptr);
    pool.Release(fresh);
}

// Configuring while a client is lent (a job still runs) aborts that client but takes none of the new settings, and
// configuring once it is back replaces every setting and the idle clients made with the old ones.
TEST_F(PoolTest, ConfigureTakesEffectOnlyOnceNothingIsLent) {
    TZelRpcClient* idle = AcquireConnected();
    TZelRpcClient* lent = AcquireConnected();
    pool.Release(idle);
    TZelRpcPoolSettings other = Settings(1);
    other.UserName = "other";
    EXPECT_THROW(pool.Configure(other), std::runtime_error);
    std::string response;
    EXPECT_THROW(lent->Call("A.B", "x", response), EZelTransportError) << "the lent client was aborted";
    EXPECT_EQ(pool.Settings().UserName, "");
    EXPECT_EQ(pool.Settings().PoolSize, TZelRpcPoolSettings::kDefaultPoolSize);
    EXPECT_EQ(pool.Acquire(), nullptr) << "cancelled until the pool is configured again";

    pool.Release(lent);
    pool.Configure(other);
    EXPECT_FALSE(pool.Cancelled());
    EXPECT_EQ(pool.IdleCount(), 0) << "the idle client had the old settings";
    TZelRpcClient* fresh = pool.Acquire();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->UserName, "other");
    EXPECT_EQ(pool.Acquire(), nullptr) << "the new pool size";
    pool.Release(fresh);
}

TEST_F(PoolTest, ProtocolKindPicksTheTransportAndAChangeRestoresTheDefaults) {
    EXPECT_EQ(pool.ProtocolKind(), pkRpcp);
    TZelRpcPoolSettings settings = Settings();
    settings.ClientVersion = "9.9";
    settings.UseTlsForHttp = true;
    Configure(settings);
    pool.SetProtocolKind(pkRpcp);
    EXPECT_EQ(pool.Settings().ClientVersion, "9.9");

    pool.SetProtocolKind(pkJsonRpc);
    EXPECT_EQ(pool.Settings().ClientVersion, "1.0.0 build 1");
    EXPECT_EQ(pool.Settings().Port, 9000);
    EXPECT_FALSE(pool.Settings().UseTlsForHttp);
    settings.ProtocolKind = pkJsonRpc;
    Configure(settings);
    TZelRpcClient* json = pool.Acquire();
    ASSERT_NE(dynamic_cast<TZelJsonClient*>(json), nullptr);
    EXPECT_TRUE(json->UseTls);
    EXPECT_THROW(pool.SetProtocolKind(pkXmlRpc), std::runtime_error);
    EXPECT_EQ(pool.ProtocolKind(), pkJsonRpc);
    pool.Release(json);
    pool.SetProtocolKind(pkXmlRpc);
    TZelRpcClient* xml = pool.Acquire();
    EXPECT_NE(dynamic_cast<TZelXmlRpcClient*>(xml), nullptr);
    EXPECT_FALSE(xml->UseTls);
    pool.Release(xml);
}

TEST_F(PoolTest, ReleaseIgnoresNullAndClientsItDidNotLend) {
    TZelRpcClient* none = nullptr;
    pool.Release(none);
    TZelRpcpClient stranger;
    TZelRpcClient* pointer = &stranger;
    pool.Release(pointer);
    EXPECT_EQ(pointer, nullptr);
    EXPECT_EQ(pool.ActiveCount(), 0);
    EXPECT_EQ(pool.IdleCount(), 0);
}

TEST_F(PoolTest, TheHostIsGivenInItsAsciiForm) {
    TZelRpcPoolSettings settings = Settings();
    settings.Host = "server.m\xFCnchen"; // Windows-1252
    Configure(settings);
    TZelRpcClient* client = pool.Acquire();
    EXPECT_EQ(client->Host, "server.xn--mnchen-3ya");
    pool.Release(client);
}

TEST_F(PoolTest, LeaseGivesTheClientBack) {
    {
        const TZelRpcClientLease lease(pool);
        ASSERT_TRUE(lease);
        std::string response;
        lease->Call("A.B", "lease", response);
        EXPECT_EQ(response, "lease");
        EXPECT_EQ(pool.ActiveCount(), 1);
    }
    EXPECT_EQ(pool.ActiveCount(), 0);
    EXPECT_EQ(pool.IdleCount(), 1);
}

// Workers borrow, call and give back while the main thread cancels: once CancelAll has returned, no client is lent
// any more, and every call that was running fails.
TEST_F(PoolTest, CancelAllWhileWorkersBorrowLeavesNoClientLentUnaborted) {
    Configure(Settings(3));
    std::atomic<bool> cancelled{false};
    std::atomic<int> calls{0};
    std::atomic<int> lentAfterCancel{0};
    std::vector<std::thread> workers;
    workers.reserve(6);
    for (int i = 0; i < 6; ++i) {
        workers.emplace_back([&] {
            for (int round = 0; round < 400; ++round) {
                const bool wasCancelled = cancelled;
                TZelRpcClient* client = pool.Acquire();
                if (client == nullptr) {
                    std::this_thread::yield();
                    continue;
                }
                if (wasCancelled) ++lentAfterCancel;
                try {
                    std::string response;
                    client->Call("A.B", "w", response);
                    ++calls;
                } catch (const EZelTransportError&) {
                }
                pool.Release(client);
            }
        });
    }
    ASSERT_TRUE(test::WaitUntil([&] { return calls > 20; }));
    pool.CancelAll();
    cancelled = true;
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(lentAfterCancel, 0);
    EXPECT_EQ(pool.ActiveCount(), 0);
}

TEST(Pool, MonitorRunsTheChangeHandler) {
    TZelRpcClientManager pool;
    std::atomic<int> notified{0};
    pool.SetOnChange([&](TZelRpcClientManager& sender) {
        EXPECT_EQ(&sender, &pool);
        ++notified;
    });
    EXPECT_TRUE(pool.Changed());
    pool.NotifyChange();
    // The monitor thread may have taken the change first and be calling the handler right now.
    EXPECT_TRUE(test::WaitUntil([&] { return notified == 1; }));
    EXPECT_FALSE(pool.Changed());
    pool.NotifyChange();
    EXPECT_EQ(notified, 1);
}

} // namespace
