#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/socket.h"
#include "tests/support/test_support.h"

using platform::AddressFamily;
using platform::NetworkError;
using platform::TcpListener;
using platform::TcpSocket;
using namespace std::chrono_literals;

namespace {

void SendAll(TcpSocket& socket, std::string_view bytes) {
    while (!bytes.empty()) {
        ASSERT_TRUE(socket.Wait(TcpSocket::Direction::Write, 10s));
        bytes.remove_prefix(socket.Send(bytes.data(), bytes.size()));
    }
}

std::string ReceiveUntilClosed(TcpSocket& socket) {
    std::string received;
    char buffer[4096];
    for (;;) {
        if (!socket.Wait(TcpSocket::Direction::Read, 10s)) return received + "<timeout>";
        const auto got = socket.Receive(buffer, sizeof buffer);
        if (got == 0) return received;
        if (got > 0) received.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace

TEST(TcpSocket, CarriesBytesBothWaysAndSeesThePeerClose) {
    for (const auto family : {AddressFamily::IPv4, AddressFamily::IPv6}) {
        std::unique_ptr<TcpListener> listener;
        try {
            listener = std::make_unique<TcpListener>(family);
        } catch (const NetworkError&) {
            continue; // a machine without IPv6 on the loopback
        }
        const std::string host = family == AddressFamily::IPv4 ? "127.0.0.1" : "::1";
        auto client = std::make_unique<TcpSocket>();
        client->Connect(host, listener->Port(), family, 10s);
        auto server = listener->Accept(10s);
        ASSERT_TRUE(server);

        SendAll(*server, "reply");
        ASSERT_TRUE(test::WaitUntil([&] { return client->HasInput(); }));
        client->DiscardInput();
        EXPECT_FALSE(client->HasInput());
        EXPECT_TRUE(client->IsOpen());

        // More than the send buffer takes at once, so that Send reports a full buffer on the way; then the client
        // goes and the server reads everything up to the close.
        std::string request(300000, 'x');
        for (std::size_t i = 0; i < request.size(); ++i) request[i] = static_cast<char>('a' + i % 26);
        auto received = std::async(std::launch::async, [&] { return ReceiveUntilClosed(*server); });
        SendAll(*client, request);
        client.reset();
        EXPECT_EQ(received.get(), request);
        EXPECT_FALSE(server->IsOpen());
    }
}

TEST(TcpSocket, AbortEndsAWaitOfAnotherThreadAtOnce) {
    TcpListener listener;
    TcpSocket client;
    client.Connect("localhost", listener.Port(), AddressFamily::IPv4, 10s);
    auto waiting = std::async(std::launch::async, [&] {
        try {
            client.Wait(TcpSocket::Direction::Read, 0ms); // no limit: only the abort ends it
            return std::string("returned");
        } catch (const NetworkError& error) {
            return std::string(error.kind() == NetworkError::Kind::Aborted ? "aborted" : error.what());
        }
    });
    EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
    client.Abort();
    EXPECT_EQ(waiting.get(), "aborted");
    EXPECT_TRUE(client.Aborted());
    EXPECT_FALSE(client.IsOpen());
    // Sticky: every later wait fails too, and so does a connect.
    EXPECT_THROW(client.Wait(TcpSocket::Direction::Write, 1s), NetworkError);
    EXPECT_THROW(client.Connect("127.0.0.1", listener.Port(), AddressFamily::IPv4, 1s), NetworkError);

    listener.Abort();
    EXPECT_EQ(listener.Accept(0ms), nullptr);
}

TEST(TcpSocket, AConnectionNobodyTakesFails) {
    const auto port = static_cast<std::uint16_t>(test::FreePort());
    TcpSocket client;
    try {
        client.Connect("127.0.0.1", port, AddressFamily::IPv4, 20s);
        FAIL() << "connected to a closed port";
    } catch (const NetworkError& error) {
        EXPECT_EQ(error.kind(), NetworkError::Kind::Failed) << error.what();
    }
    EXPECT_THROW(client.Connect("no-such-host.invalid", 80, AddressFamily::IPv4, 20s), NetworkError);
}
