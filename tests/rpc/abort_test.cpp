// Abort from another thread ends a blocked exchange in every phase, for both transports. These tests also run under
// ThreadSanitizer (scripts/test-threads).

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "rpc/zel_jsonclient.h"
#include "rpc/zel_rpcpclient.h"
#include "tests/rpc/loopback.h"
#include "tests/support/test_support.h"

namespace {

using test::LoopbackServer;

// Reads whatever arrives and never answers, until the test ends.
void Silent(TZelNetStream& connection) {
    connection.ReadToEnd(1u << 30);
}

std::atomic<bool> deafUntilReleased{true};

// Accepts the connection and reads nothing at all, so that a large request fills every buffer on the way.
void Deaf(TZelNetStream& /*connection*/) {
    while (deafUntilReleased) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

struct Phase {
    const char* name;
    LoopbackServer::Handler server;
    bool tls;
    std::size_t requestSize;
};

const std::vector<Phase>& Phases() {
    static const std::vector<Phase> phases = {
        {"read", Silent, false, 10},
        {"write", Deaf, false, 64u << 20},
        // A plain server that never answers the client's hello: the handshake waits.
        {"handshake", Silent, true, 10},
    };
    return phases;
}

template <class Client>
void ExpectAbortEndsTheExchange(const Phase& phase) {
    SCOPED_TRACE(phase.name);
    deafUntilReleased = true;
    LoopbackServer server(phase.server);
    Client client;
    client.Host = "127.0.0.1";
    client.Port = server.Port();
    client.ReadTimeout = 0; // no limit: only the abort can end the wait
    client.UseTls = phase.tls;
    client.KeepAlive = true;
    const std::string request(phase.requestSize, 'r');

    std::atomic<bool> started{false};
    auto call = std::async(std::launch::async, [&] {
        started = true;
        std::string response;
        client.Call("RpcItems.Get", request, response);
    });
    ASSERT_TRUE(test::WaitUntil([&] { return started && server.Accepted() == 1; }));
    // The exchange is blocked now, or about to be; the abort must end it either way.
    client.Abort();
    ASSERT_EQ(call.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the exchange hangs";
    try {
        call.get();
        ADD_FAILURE() << "the aborted call succeeded";
    } catch (const EZelTransportError& error) {
        EXPECT_TRUE(error.kind() == EZelTransportError::Kind::Aborted ||
                    std::string(error.what()).find("abort") != std::string::npos)
            << error.what();
    }
    EXPECT_FALSE(client.Connected());

    // An aborted client stays aborted: a cancelled job cannot go on with it.
    std::string response;
    EXPECT_THROW(client.Call("RpcItems.Get", "", response), EZelTransportError);
    EXPECT_EQ(server.Accepted(), 1);
    deafUntilReleased = false;
}

TEST(Abort, EndsABlockedRpcpExchange) {
    for (const auto& phase : Phases()) ExpectAbortEndsTheExchange<TZelRpcpClient>(phase);
}

TEST(Abort, EndsABlockedHttpExchange) {
    for (const auto& phase : Phases()) ExpectAbortEndsTheExchange<TZelJsonClient>(phase);
}

TEST(Abort, WithoutAConnectionRaisesNothingAndRefusesLaterCalls) {
    TZelRpcpClient rpcp;
    TZelJsonClient json;
    for (TZelRpcClient* client : {static_cast<TZelRpcClient*>(&rpcp), static_cast<TZelRpcClient*>(&json)}) {
        client->Host = "127.0.0.1";
        client->Port = static_cast<std::uint16_t>(test::FreePort());
        EXPECT_NO_THROW(client->Abort());
        EXPECT_FALSE(client->Connected());
        std::string response;
        try {
            client->Call("A.B", "", response);
            ADD_FAILURE() << "no exception";
        } catch (const EZelTransportError& error) {
            EXPECT_EQ(error.kind(), EZelTransportError::Kind::Aborted) << error.what();
        }
    }
}

// Connected and Abort come from other threads while a worker runs its exchanges and clears its events.
TEST(Abort, ConnectedAndEventsAreSafeDuringExchanges) {
    LoopbackServer server([](TZelNetStream& connection) {
        test::RpcpRequest request;
        while (test::ReadRpcpRequest(connection, request)) test::WriteRpcpResponse(connection, 200, request.Body);
    });
    TZelRpcpClient client;
    client.Host = "127.0.0.1";
    client.Port = server.Port();
    client.KeepAlive = true;
    client.ReadTimeout = 10000;
    std::atomic<int> progress{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        std::string response;
        try {
            for (int i = 0; i < 200; ++i) client.Call("A.B", std::string(1000, 'w'), response);
        } catch (const EZelTransportError&) {
        }
        done = true;
    });
    while (!done) {
        client.SetWorkEvents({{}, [&](TZelRpcClient&, TZelWorkMode, std::int64_t) { ++progress; }, {}});
        [[maybe_unused]] const bool connected = client.Connected();
        client.ClearWorkEvents();
        if (progress > 50) client.Abort();
    }
    worker.join();
    EXPECT_FALSE(client.Connected());
}

} // namespace
