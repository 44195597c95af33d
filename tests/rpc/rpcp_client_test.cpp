#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <fstream>
#include <future>
#include <thread>

#include "foundation/zel_utils.h"
#include "rpc/zel_rpcpclient.h"
#include "tests/rpc/loopback.h"
#include "tests/support/test_support.h"

namespace {

using test::LoopbackServer;
using test::RpcpRequest;

const test::Certificates& Certs() {
    static const test::TempDir dir;
    static const test::Certificates certs(dir.path());
    return certs;
}

// Answers every call with "echo:" and the request body, and keeps the requests it saw.
struct EchoServer {
    std::mutex lock;
    std::vector<RpcpRequest> seen;
    LoopbackServer server;

    explicit EchoServer(platform::AddressFamily family = platform::AddressFamily::IPv4,
                        const test::TlsSetup* tls = nullptr)
        : server(
              [this](TZelNetStream& connection) {
                  RpcpRequest request;
                  while (test::ReadRpcpRequest(connection, request)) {
                      {
                          const std::lock_guard guard(lock);
                          seen.push_back(request);
                      }
                      test::WriteRpcpResponse(connection, 200, "echo:" + request.Body);
                  }
              },
              family, tls) {}

    RpcpRequest Last() {
        const std::lock_guard guard(lock);
        return seen.back();
    }
};

std::unique_ptr<TZelRpcpClient> ClientFor(std::uint16_t port, std::string host = "127.0.0.1") {
    auto client = std::make_unique<TZelRpcpClient>();
    client->Host = std::move(host);
    client->Port = port;
    client->ReadTimeout = 10000;
    return client;
}

TEST(RpcpClient, CallCarriesTheRequestAndReturnsTheAnswer) {
    EchoServer echo;
    auto client = ClientFor(echo.server.Port());
    client->ClientVersion = "2.5 build 7";
    client->UserName = "inst-admin";
    client->Password = "se\\cret";
    client->ReadTimeout = 4321;

    std::string response;
    client->Call("RpcItems.Get", test::Bytes({0x67, 0x12, 0, 0, 1, 0, 0, 0}), response);
    EXPECT_EQ(response, "echo:" + test::Bytes({0x67, 0x12, 0, 0, 1, 0, 0, 0}));
    auto seen = echo.Last();
    EXPECT_EQ(seen.Header.MessageType, 3);
    EXPECT_EQ(seen.Header.Method, "RpcItems.Get");
    EXPECT_EQ(seen.Header.ClientId, "VOLANDRIX RPC Client 2.5 build 7");
    EXPECT_EQ(seen.Header.Timeout, 4321);
    EXPECT_FALSE(seen.Header.KeepAlive);
    EXPECT_EQ(seen.Header.UserName, "") << "credentials travel only when asked for";

    client->UseCredentials = true;
    client->Call("RpcUsers.GetUserInfo", "", response);
    seen = echo.Last();
    EXPECT_EQ(seen.Header.UserName, "inst-admin");
    EXPECT_EQ(seen.Header.Password, "se\\cret");
    EXPECT_EQ(seen.Header.ContentLength, 0);
    EXPECT_EQ(response, "echo:");
}

TEST(RpcpClient, KeepAliveReusesOneConnectionAndWithoutItEachCallConnects) {
    EchoServer echo;
    auto client = ClientFor(echo.server.Port());
    std::string response;
    client->Call("A.B", "1", response);
    client->Call("A.B", "2", response);
    EXPECT_EQ(echo.server.Accepted(), 2);
    EXPECT_FALSE(client->Connected());

    client->KeepAlive = true;
    client->Call("A.B", "3", response);
    EXPECT_TRUE(client->Connected());
    client->Call("A.B", "4", response);
    EXPECT_EQ(response, "echo:4");
    EXPECT_EQ(echo.server.Accepted(), 3);
    EXPECT_TRUE(echo.Last().Header.KeepAlive);
}

// A kept connection is only reused while the server keeps it too: an answer that says it does not, and a line that the
// server closed while it lay idle, make the next call connect anew. A request whose bytes went out is never sent a
// second time, whatever became of its answer.
TEST(RpcpClient, FollowsTheServersKeepAliveAndNeverSendsARequestTwice) {
    std::atomic<int> requests{0};
    std::atomic<bool> keep{false};
    LoopbackServer server([&](TZelNetStream& connection) {
        RpcpRequest request;
        if (!test::ReadRpcpRequest(connection, request)) return;
        ++requests;
        if (request.Body != "lost")
            test::WriteRpcpResponse(connection, 200, "got:" + request.Body, {}, false, {}, keep);
        // The line ends here in every case.
    });
    auto client = ClientFor(server.Port());
    client->KeepAlive = true;
    std::string response;
    for (const char* body : {"1", "2", "3"}) {
        client->Call("A.B", body, response);
        EXPECT_EQ(response, std::string("got:") + body);
    }
    EXPECT_FALSE(client->Connected());
    EXPECT_EQ(server.Accepted(), 3);

    // The answer promised to keep the line, and the server closed it all the same before the next call.
    keep = true;
    client->Call("A.B", "4", response);
    ASSERT_TRUE(test::WaitUntil([&] { return !client->Connected(); }));
    client->Call("A.B", "5", response);
    EXPECT_EQ(response, "got:5");
    EXPECT_EQ(server.Accepted(), 5);

    ASSERT_TRUE(test::WaitUntil([&] { return !client->Connected(); }));
    EXPECT_THROW(client->Call("RpcItems.New", "lost", response), std::exception);
    EXPECT_EQ(requests.load(), 6);
    EXPECT_EQ(server.Accepted(), 6);
}

// A call ends within its bound also while the server keeps sending a byte now and then, in the header line or in the
// body, and says so rather than that the server fell silent.
TEST(RpcpClient, AnAnswerThatTricklesEndsWithinTheCallsBound) {
    TZelRpcpHeader header;
    header.MessageType = 4;
    header.Status = 200;
    header.KeepAlive = true;
    header.ContentLength = 100000;
    std::string line;
    ASSERT_TRUE(header.SaveToString(line));
    // A header line that never ends, and a body that takes its time.
    for (const std::string& answer : {line + std::string(60000, 'x'), line + "\n" + std::string(100000, 'x')}) {
        const bool inBody = answer[line.size()] == '\n';
        SCOPED_TRACE(inBody ? "body" : "header line");
        LoopbackServer server([&](TZelNetStream& connection) {
            RpcpRequest request;
            if (!test::ReadRpcpRequest(connection, request)) return;
            if (inBody) connection.Write(answer.substr(0, line.size() + 1));
            test::Trickle(connection, answer.substr(inBody ? line.size() + 1 : 0), std::chrono::milliseconds(50));
        });
        auto client = ClientFor(server.Port());
        client->ReadTimeout = 500;
        client->ConnectTimeout = 500;
        const std::string message = test::MessageOfCall(*client);
        EXPECT_NE(message.find("not complete within 1500 ms"), std::string::npos) << message;
    }
}

// A server that ends the connection after one answer; over TLS it sends its close notice first.
TEST(RpcpClient, ConnectedTurnsFalseWhenThePeerCloses) {
    const test::TlsSetup tls{Certs().ServerCert, Certs().ServerKey};
    for (const auto* setup : {static_cast<const test::TlsSetup*>(nullptr), &tls}) {
        SCOPED_TRACE(setup != nullptr ? "TLS" : "plain");
        std::atomic<bool> answered{false};
        std::atomic<bool> mayClose{false};
        LoopbackServer server(
            [&](TZelNetStream& connection) {
                RpcpRequest request;
                if (!test::ReadRpcpRequest(connection, request)) return;
                test::WriteRpcpResponse(connection, 200, "x");
                answered = true;
                while (!mayClose) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            },
            platform::AddressFamily::IPv4, setup);
        auto client = ClientFor(server.Port(), "localhost");
        client->UseTls = setup != nullptr;
        client->CaFile = Certs().CaFile;
        client->KeepAlive = true;
        EXPECT_FALSE(client->Connected());
        std::string response;
        client->Call("A.B", "", response);
        ASSERT_TRUE(test::WaitUntil([&] { return answered.load(); }));
        EXPECT_TRUE(client->Connected());
        mayClose = true;
        EXPECT_TRUE(test::WaitUntil([&] { return !client->Connected(); }));
    }
}

TEST(RpcpClient, CompressionWorksBothWays) {
    std::mutex lock;
    RpcpRequest seen;
    LoopbackServer server([&](TZelNetStream& connection) {
        RpcpRequest request;
        while (test::ReadRpcpRequest(connection, request)) {
            {
                const std::lock_guard guard(lock);
                seen = request;
            }
            // The server deflates its answer whatever the client asked for.
            test::WriteRpcpResponse(connection, 200, test::Deflate("answer:" + request.Body), {}, true);
        }
    });
    auto client = ClientFor(server.Port());
    const std::string big(100000, 'a');
    std::string response;
    client->Call("A.B", big, response);
    EXPECT_EQ(response, "answer:" + big);
    {
        const std::lock_guard guard(lock);
        EXPECT_FALSE(seen.Header.Compressed);
        EXPECT_EQ(seen.Header.ContentLength, 100000);
    }
    client->Compress = true;
    client->Call("A.B", big, response);
    EXPECT_EQ(response, "answer:" + big);
    const std::lock_guard guard(lock);
    EXPECT_TRUE(seen.Header.Compressed);
    EXPECT_LT(seen.Header.ContentLength, 1000);
    EXPECT_EQ(seen.Body, big);
}

TEST(RpcpClient, ServerStatusBecomesTheMatchingErrorAndTheNextCallWorks) {
    struct Case {
        std::int32_t status;
        bool userError;
        std::int32_t code;
    };
    for (const auto& c : {Case{500, false, 500}, Case{700, false, 700}, Case{701, true, 1}, Case{742, true, 42}}) {
        LoopbackServer server([&](TZelNetStream& connection) {
            RpcpRequest request;
            while (test::ReadRpcpRequest(connection, request)) {
                if (request.Body == "fail") {
                    test::WriteRpcpResponse(connection, c.status, "", "Item id (7) not found");
                } else {
                    test::WriteRpcpResponse(connection, 200, "fine");
                }
            }
        });
        auto client = ClientFor(server.Port());
        client->KeepAlive = true;
        std::string response;
        try {
            client->Call("RpcItems.Get", "fail", response);
            ADD_FAILURE() << "no exception for status " << c.status;
        } catch (const EZelRpcUserError& error) {
            EXPECT_TRUE(c.userError) << c.status;
            EXPECT_EQ(error.ErrorCode(), c.code);
            EXPECT_STREQ(error.what(), "Item id (7) not found");
        } catch (const EZelRpcError& error) {
            EXPECT_FALSE(c.userError) << c.status;
            EXPECT_EQ(error.ErrorCode(), c.code);
        }
        EXPECT_FALSE(client->Connected());
        client->Call("RpcItems.Get", "ok", response);
        EXPECT_EQ(response, "fine");
    }
}

// Each misbehaving answer gives an exception and a closed connection; the next call works.
TEST(RpcpClient, BadAnswersFailCleanlyAndTheNextCallWorks) {
    struct Case {
        const char* name;
        std::function<void(TZelNetStream&)> answer;
        const char* message; // part of the exception's text
    };
    const std::string bomb = test::DeflatedZeros(300u << 20);
    const std::vector<Case> cases = {
        {"garbage line", [](TZelNetStream& c) { c.Write("HTTP/1.1 200 OK\r\n"); }, "Invalid response header"},
        {"empty line", [](TZelNetStream& c) { c.Write("\n"); }, "Invalid response header"},
        {"truncated header",
         [](TZelNetStream& c) {
             std::string line;
             TZelRpcpHeader header;
             header.MessageType = 4;
             header.SaveToString(line);
             c.Write(line.substr(0, 20) + "\n");
         },
         "Invalid response header"},
        {"version 1.1",
         [](TZelNetStream& c) {
             TZelRpcpHeader header;
             header.MessageType = 4;
             header.Version = "1.1";
             header.Status = 200;
             std::string line;
             header.SaveToString(line);
             c.Write(line + "\n");
         },
         "Invalid response header"},
        {"not a response",
         [](TZelNetStream& c) {
             TZelRpcpHeader header;
             header.MessageType = 3;
             header.Status = 200;
             std::string line;
             header.SaveToString(line);
             c.Write(line + "\n");
         },
         "Invalid response header"},
        {"body cut short",
         [](TZelNetStream& c) {
             TZelRpcpHeader header;
             header.MessageType = 4;
             header.Status = 200;
             header.ContentLength = 1000;
             std::string line;
             header.SaveToString(line);
             c.Write(line + "\n" + std::string(10, 'x'));
         },
         "closed"},
        // A peer that announces 2 GB but sends a few bytes costs no memory up front.
        {"oversized length",
         [](TZelNetStream& c) {
             TZelRpcpHeader header;
             header.MessageType = 4;
             header.Status = 200;
             header.ContentLength = 0x7FFFFFF0;
             std::string line;
             header.SaveToString(line);
             c.Write(line + "\n" + "abc");
         },
         "larger than allowed"},
        {"garbled deflate", [](TZelNetStream& c) { test::WriteRpcpResponse(c, 200, "not deflated at all", {}, true); },
         "decompressing"},
        {"deflate bomb", [&](TZelNetStream& c) { test::WriteRpcpResponse(c, 200, bomb, {}, true); }, "exceeds"},
        {"endless line", [](TZelNetStream& c) { c.Write(std::string(70000, 'R')); }, "line length"},
        {"silence", [](TZelNetStream&) {}, "timed out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server([&](TZelNetStream& connection) {
            RpcpRequest request;
            while (test::ReadRpcpRequest(connection, request)) {
                if (request.Body == "bad") {
                    c.answer(connection);
                    if (std::string(c.name) == "silence") test::ReadRpcpRequest(connection, request);
                    return;
                }
                test::WriteRpcpResponse(connection, 200, "good");
            }
        });
        auto client = ClientFor(server.Port());
        client->KeepAlive = true;
        client->ReadTimeout = 300;
        std::string response;
        try {
            client->Call("A.B", "bad", response);
            ADD_FAILURE() << "no exception";
        } catch (const EZelRpcError& error) {
            ADD_FAILURE() << "a server error for a broken answer: " << error.what();
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        EXPECT_FALSE(client->Connected());
        client->ReadTimeout = 10000;
        client->Call("A.B", "ok", response);
        EXPECT_EQ(response, "good");
    }
}

TEST(RpcpClient, RefusedConnectionIsATransportError) {
    const auto port = static_cast<std::uint16_t>(test::FreePort());
    auto client = ClientFor(port);
    std::string response;
    EXPECT_THROW(client->Call("A.B", "", response), EZelTransportError);
    EXPECT_FALSE(client->Connected());
}

TEST(RpcpClient, RequestHeaderStringsAreLimitedTo255Bytes) {
    EchoServer echo;
    auto client = ClientFor(echo.server.Port());
    std::string response;
    client->Call(std::string(255, 'm'), "", response);
    try {
        client->Call(std::string(256, 'm'), "", response);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Invalid request header");
    }
    EXPECT_EQ(echo.server.Accepted(), 1) << "nothing is sent for an invalid header";
}

TEST(RpcpClient, BracketedHostIsIPv6AndOtherHostsIPv4) {
    EchoServer six(platform::AddressFamily::IPv6);
    std::string response;
    ClientFor(six.server.Port(), "[::1]")->Call("A.B", "6", response);
    EXPECT_EQ(response, "echo:6");

    EchoServer four;
    ClientFor(four.server.Port(), "localhost")->Call("A.B", "4", response);
    EXPECT_EQ(response, "echo:4");
    // "[]" is too short for an address and is taken as a name, which resolves to nothing.
    EXPECT_THROW(ClientFor(four.server.Port(), "[]")->Call("A.B", "", response), EZelTransportError);
}

TEST(RpcpClient, UploadSendsTheFileAndOnlyStatus204Succeeds) {
    test::TempDir dir;
    const auto file = dir / "Bericht 1.txt";
    std::ofstream(file, std::ios::binary) << std::string(50000, 'u');
    std::mutex lock;
    RpcpRequest seen;
    std::atomic<std::int32_t> status{204};
    LoopbackServer server([&](TZelNetStream& connection) {
        RpcpRequest request;
        while (test::ReadRpcpRequest(connection, request)) {
            {
                const std::lock_guard guard(lock);
                seen = request;
            }
            test::WriteRpcpResponse(connection, status, "", "refused");
        }
    });
    auto client = ClientFor(server.Port());
    client->SendFile("/files/1", file, true, {}, false);
    {
        const std::lock_guard guard(lock);
        EXPECT_EQ(seen.Header.MessageType, 2);
        EXPECT_EQ(seen.Header.Method, "/files/1?convert=-1&antivirus=0");
        EXPECT_EQ(seen.Header.FileName, "Bericht 1.txt");
        EXPECT_EQ(seen.Body, std::string(50000, 'u'));
    }

    client->Compress = true;
    client->DataDirectory = dir / "data";
    client->SendFile("/files/2", file, false, {}, true);
    {
        const std::lock_guard guard(lock);
        EXPECT_TRUE(seen.Header.Compressed);
        EXPECT_EQ(test::Inflate(seen.Body), std::string(50000, 'u'));
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir / "data")) << "the compressed copy is removed";

    status = 200;
    try {
        client->SendFile("/files/3", file, false, {}, false);
        ADD_FAILURE() << "200 is no success for an upload";
    } catch (const EZelRpcError& error) {
        EXPECT_EQ(error.ErrorCode(), 200);
    }
    try {
        client->SendFile("/files/4", dir / "missing.txt", false, {}, false);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "File \"" + (dir / "missing.txt").string() + "\" does not exist");
    }
}

TEST(RpcpClient, DownloadStoresTheFileAndInflatesIt) {
    test::TempDir dir;
    const std::string content(70000, 'd');
    LoopbackServer server([&](TZelNetStream& connection) {
        RpcpRequest request;
        while (test::ReadRpcpRequest(connection, request)) {
            if (request.Header.Method == "/plain") {
                test::WriteRpcpResponse(connection, 200, content, {}, false, "plain.bin");
            } else if (request.Header.Method == "/packed") {
                test::WriteRpcpResponse(connection, 200, test::Deflate(content), {}, true, "packed.bin");
            } else if (request.Header.Method == "/garbled") {
                test::WriteRpcpResponse(connection, 200, "not deflated at all", {}, true, "garbled.bin");
            } else {
                test::WriteRpcpResponse(connection, 404, "", "No such file");
            }
        }
    });
    auto client = ClientFor(server.Port());
    client->DataDirectory = dir / "data";
    std::filesystem::path temp;
    std::string name;
    client->FetchFile("/plain", temp, name);
    EXPECT_EQ(name, "plain.bin");
    EXPECT_EQ(temp.parent_path(), dir / "data");
    EXPECT_EQ(LoadFileToString(temp), content);
    std::filesystem::remove(temp);

    client->FetchFile("/packed", temp, name);
    EXPECT_EQ(name, "packed.bin");
    EXPECT_EQ(LoadFileToString(temp), content);
    std::filesystem::remove(temp);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "data")) << "the inflated copy is removed";

    EXPECT_THROW(client->FetchFile("/missing", temp, name), EZelRpcError);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "data"));
    try {
        client->FetchFile("/garbled", temp, name);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Error decompressing file");
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir / "data")) << "neither the download nor its copy is left";
    client->DataDirectory.clear();
    try {
        client->FetchFile("/plain", temp, name);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Invalid data directory");
    }
}

TEST(RpcpClient, TlsChecksTheCertificateAndTheHostName) {
    const test::TlsSetup trusted{Certs().ServerCert, Certs().ServerKey};
    EchoServer echo(platform::AddressFamily::IPv4, &trusted);
    std::string response;
    {
        auto client = ClientFor(echo.server.Port(), "localhost");
        client->UseTls = true;
        client->CaFile = Certs().CaFile;
        client->KeepAlive = true;
        client->Call("A.B", "secret", response);
        EXPECT_EQ(response, "echo:secret");
        EXPECT_TRUE(client->Connected());
        client->Call("A.B", "again", response);
        EXPECT_EQ(echo.server.Accepted(), 1);
    }
    {
        auto client = ClientFor(echo.server.Port(), "[::1]");
        client->UseTls = true;
        client->CaFile = Certs().CaFile;
        EXPECT_THROW(client->Call("A.B", "", response), EZelTransportError) << "the server listens on IPv4 only";
    }
    struct Case {
        const char* name;
        test::TlsSetup server;
        std::filesystem::path caFile;
        const char* reason;
    };
    const std::vector<Case> refused = {
        {"not trusted", {Certs().UntrustedCert, Certs().UntrustedKey}, Certs().CaFile, "certificate"},
        {"no CaFile", {Certs().ServerCert, Certs().ServerKey}, {}, "certificate"},
        {"other host name", {Certs().OtherNameCert, Certs().OtherNameKey}, Certs().CaFile, "certificate"},
        {"TLS 1.1", {Certs().ServerCert, Certs().ServerKey, TLS1_1_VERSION}, Certs().CaFile, "protocol version"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EchoServer server(platform::AddressFamily::IPv4, &c.server);
        auto client = ClientFor(server.server.Port(), "localhost");
        client->UseTls = true;
        client->CaFile = c.caFile;
        try {
            client->Call("A.B", "", response);
            ADD_FAILURE() << "no exception";
        } catch (const EZelTransportError& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
        EXPECT_FALSE(client->Connected());
        EXPECT_TRUE(server.seen.empty());
    }
    // Encryption switched on for a port that has none: said so, with the library's words after it.
    {
        LoopbackServer plain([](TZelNetStream& connection) { connection.Write("RPCP 1.0 400 Bad request\n", {}); });
        auto client = ClientFor(plain.Port(), "localhost");
        client->UseTls = true;
        client->CaFile = Certs().CaFile;
        try {
            client->Call("A.B", "", response);
            ADD_FAILURE() << "no exception";
        } catch (const EZelTransportError& error) {
            const std::string text = error.what();
            EXPECT_NE(text.find("does not answer with TLS on this port"), std::string::npos) << text;
            EXPECT_NE(text.find("wrong version number"), std::string::npos) << text;
        }
    }
    // A refused certificate leaves the client usable: trusting the right authority makes the next call work.
    auto client = ClientFor(echo.server.Port(), "localhost");
    client->UseTls = true;
    client->CaFile = Certs().CaFile.string() + ".missing";
    EXPECT_THROW(client->Call("A.B", "", response), EZelTransportError);
    client->CaFile.clear();
    EXPECT_THROW(client->Call("A.B", "", response), EZelTransportError);
    client->CaFile = Certs().CaFile;
    client->Call("A.B", "trusted now", response);
    EXPECT_EQ(response, "echo:trusted now");
}

TEST(RpcpClient, PeerThatClosesWhileWeWriteGivesAnErrorNotASignal) {
    LoopbackServer server([](TZelNetStream&) {});
    auto client = ClientFor(server.Port());
    std::string response;
    EXPECT_THROW(client->Call("A.B", std::string(16u << 20, 'x'), response), std::exception);
    EXPECT_FALSE(client->Connected());
}

TEST(RpcpClient, WorkEventsReportBothTransfers) {
    EchoServer echo;
    auto client = ClientFor(echo.server.Port());
    std::vector<std::string> events;
    client->SetWorkEvents({
        [&](TZelRpcClient& sender, TZelWorkMode mode, std::int64_t max) {
            EXPECT_EQ(&sender, client.get());
            events.push_back((mode == wmWrite ? "begin write " : "begin read ") + std::to_string(max));
        },
        [&](TZelRpcClient&, TZelWorkMode mode, std::int64_t count) {
            events.push_back((mode == wmWrite ? "write " : "read ") + std::to_string(count));
        },
        [&](TZelRpcClient&, TZelWorkMode mode) { events.push_back(mode == wmWrite ? "end write" : "end read"); },
    });
    std::string response;
    client->Call("A.B", "12345", response);
    ASSERT_GE(events.size(), 6u);
    EXPECT_EQ(events.front().rfind("begin write ", 0), 0u);
    EXPECT_EQ(events[events.size() - 3], "begin read 10");
    EXPECT_EQ(events[events.size() - 2], "read 10");
    EXPECT_EQ(events.back(), "end read");

    client->ClearWorkEvents();
    events.clear();
    client->Call("A.B", "1", response);
    EXPECT_TRUE(events.empty());
}

} // namespace
