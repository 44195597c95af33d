#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <fstream>

#include "foundation/zel_utils.h"
#include "rpc/zel_jsonclient.h"
#include "rpc/zel_xmlrpcclient.h"
#include "tests/rpc/loopback.h"
#include "tests/support/test_support.h"

namespace {

using test::HttpRequest;
using test::LoopbackServer;

const test::Certificates& Certs() {
    static const test::TempDir dir;
    static const test::Certificates certs(dir.path());
    return certs;
}

const char* const kXmlAnswer =
    "<?xml version=\"1.0\"?><methodResponse><params><param><value><i4>12</i4></value></param></params>"
    "</methodResponse>";
const char* const kXmlFault =
    "<?xml version=\"1.0\"?><methodResponse><fault><value><struct><member><name>faultCode</name><value><int>701"
    "</int></value></member><member><name>faultString</name><value><string>Item is locked</string></value>"
    "</member></struct></value></fault></methodResponse>";
const char* const kJsonAnswer = R"({"version":"1.1","result":12})";
const char* const kJsonError =
    R"({"version":"1.1","error":{"name":"JSONRPCError","code":701,"message":"Item is locked"}})";

// A server whose answer the test sets per request; it keeps every request it read.
struct HttpServer {
    using Answer = std::function<void(TZelNetStream&, const HttpRequest&)>;
    std::mutex lock;
    std::vector<HttpRequest> seen;
    Answer answer;
    LoopbackServer server;

    explicit HttpServer(Answer reply, const test::TlsSetup* tls = nullptr,
                        platform::AddressFamily family = platform::AddressFamily::IPv4)
        : answer(std::move(reply)),
          server(
              [this](TZelNetStream& connection) {
                  HttpRequest request;
                  while (test::ReadHttpRequest(connection, request)) {
                      Answer current;
                      {
                          const std::lock_guard guard(lock);
                          seen.push_back(request);
                          current = answer;
                      }
                      current(connection, request);
                  }
              },
              family, tls) {}

    void Set(Answer reply) {
        const std::lock_guard guard(lock);
        answer = std::move(reply);
    }
    HttpRequest Last() {
        const std::lock_guard guard(lock);
        return seen.back();
    }
};

HttpServer::Answer Reply(int status, const std::string& type, const std::string& body,
                         const std::vector<std::string>& extra = {}) {
    return [=](TZelNetStream& c, const HttpRequest&) { test::WriteHttpResponse(c, status, type, body, extra); };
}

template <class Client>
std::unique_ptr<Client> ClientFor(std::uint16_t port, const std::string& host = "127.0.0.1") {
    auto client = std::make_unique<Client>();
    client->Host = host;
    client->Port = port;
    client->ReadTimeout = 10000;
    return client;
}

TEST(HttpRpcClient, BaseUrlWritesThePortExceptForPlainHttpOn80) {
    TZelXmlRpcClient xml;
    xml.Host = "groupware.example";
    EXPECT_EQ(xml.Port, 80);
    EXPECT_EQ(xml.BaseUrl(), "http://groupware.example/xmlrpc/");
    xml.Port = 443;
    xml.UseTls = true;
    EXPECT_EQ(xml.BaseUrl(), "https://groupware.example:443/xmlrpc/");
    TZelJsonClient json;
    json.Host = "[::1]";
    json.Port = 8080;
    EXPECT_EQ(json.BaseUrl(), "http://[::1]:8080/json/");
    EXPECT_EQ(json.ProtocolKind(), pkJsonRpc);
    EXPECT_EQ(xml.ProtocolKind(), pkXmlRpc);
}

TEST(HttpRpcClient, XmlCallPostsTheEnvelopeWithTheRequestHeaders) {
    HttpServer http(Reply(200, "text/xml", kXmlAnswer));
    auto client = ClientFor<TZelXmlRpcClient>(http.server.Port());
    client->ClientVersion = "3.1 build 2";
    std::string response;
    client->Call("RpcItems.New", "<param><value><i4>5</i4></value></param>", response);
    EXPECT_EQ(response, kXmlAnswer);
    auto seen = http.Last();
    EXPECT_EQ(seen.Method, "POST");
    EXPECT_EQ(seen.Target, "/xmlrpc/");
    EXPECT_EQ(seen.Headers["content-type"], "text/xml; charset=utf-8");
    EXPECT_EQ(seen.Headers["accept"], "text/xml");
    EXPECT_EQ(seen.Headers["user-agent"], "VOLANDRIX RPC Client 3.1 build 2");
    EXPECT_EQ(seen.Headers.count("authorization"), 0u);
    EXPECT_EQ(seen.Headers.count("content-encoding"), 0u);
    EXPECT_NE(seen.Body.find("<methodName>RpcItems.New</methodName>"), std::string::npos) << seen.Body;
    EXPECT_NE(seen.Body.find("<param><value><i4>5</i4></value></param>"), std::string::npos) << seen.Body;

    client->UseCredentials = true;
    client->UserName = "inst-admin";
    client->Password = "pw";
    client->Call("RpcItems.New", "", response);
    EXPECT_EQ(http.Last().Headers["authorization"], "Basic " + Base64EncodeStr("inst-admin:pw"));
}

TEST(HttpRpcClient, JsonCallPostsToItsEndpoint) {
    HttpServer http(Reply(200, "application/json; charset=utf-8", kJsonAnswer), nullptr, platform::AddressFamily::IPv6);
    auto client = ClientFor<TZelJsonClient>(http.server.Port(), "[::1]");
    std::string response;
    client->Call("RpcItems.New", "5", response);
    EXPECT_EQ(response, kJsonAnswer);
    auto seen = http.Last();
    EXPECT_EQ(seen.Target, "/json/");
    EXPECT_EQ(seen.Headers["content-type"], "application/json; charset=utf-8");
    EXPECT_EQ(seen.Body, R"({"version":"1.1","method":"RpcItems.New","params":[5]})");
}

TEST(HttpRpcClient, ServerErrorsRaiseByTheCodeRuleAndKeepTheDocument) {
    struct Case {
        bool json;
        const char* type;
        const char* document;
    };
    for (const auto& c : {Case{false, "text/xml", kXmlFault}, Case{true, "application/json", kJsonError}}) {
        HttpServer http(Reply(200, c.type, c.document));
        std::unique_ptr<TZelHttpRpcClient> client;
        if (c.json) {
            client = ClientFor<TZelJsonClient>(http.server.Port());
        } else {
            client = ClientFor<TZelXmlRpcClient>(http.server.Port());
        }
        std::string response;
        try {
            client->Call("RpcItems.Lock", "", response);
            ADD_FAILURE() << "no exception";
        } catch (const EZelRpcUserError& error) {
            EXPECT_EQ(error.ErrorCode(), 1);
            EXPECT_STREQ(error.what(), "Item is locked");
        }
        EXPECT_EQ(response, c.document);
    }
}

TEST(HttpRpcClient, ContentTypeIsCheckedByItsLeadingCharacters) {
    HttpServer http(Reply(200, "TEXT/XML; charset=ISO-8859-1", kXmlAnswer));
    auto client = ClientFor<TZelXmlRpcClient>(http.server.Port());
    client->KeepAlive = true;
    std::string response;
    client->Call("A.B", "", response);
    EXPECT_EQ(response, kXmlAnswer);

    http.Set(Reply(200, "text/html", "<html>proxy login</html>"));
    try {
        client->Call("A.B", "", response);
        ADD_FAILURE() << "no exception";
    } catch (const EZelRpcError& error) {
        EXPECT_EQ(error.ErrorCode(), 200);
        EXPECT_STREQ(error.what(), "Invalid response content type. Server message: HTTP/1.1 200 OK.");
    }
    EXPECT_FALSE(client->Connected());
    http.Set(Reply(200, "text/xml", kXmlAnswer));
    client->Call("A.B", "", response);
    EXPECT_EQ(response, kXmlAnswer);
}

TEST(HttpRpcClient, DeflateWorksBothWaysAndIsReadInAnyLetterCase) {
    HttpServer http([](TZelNetStream& c, const HttpRequest&) {
        test::WriteHttpResponse(c, 200, "text/xml", test::Deflate(kXmlAnswer), {"Content-Encoding: Deflate"});
    });
    auto client = ClientFor<TZelXmlRpcClient>(http.server.Port());
    client->Compress = true;
    std::string response;
    client->Call("A.B", std::string(20000, 'p'), response);
    EXPECT_EQ(response, kXmlAnswer);
    const auto seen = http.Last();
    EXPECT_EQ(seen.Headers.at("content-encoding"), "deflate");
    EXPECT_NE(test::Inflate(seen.Body).find(std::string(20000, 'p')), std::string::npos);
    EXPECT_LT(seen.Body.size(), 1000u);
}

TEST(HttpRpcClient, KeepAliveSendsCallsOverOneConnection) {
    HttpServer http(Reply(200, "application/json", kJsonAnswer));
    auto client = ClientFor<TZelJsonClient>(http.server.Port());
    std::string response;
    client->Call("A.B", "", response);
    client->Call("A.B", "", response);
    EXPECT_EQ(http.server.Accepted(), 2);
    EXPECT_FALSE(client->Connected());

    client->KeepAlive = true;
    client->Call("A.B", "", response);
    EXPECT_TRUE(client->Connected());
    client->Call("A.B", "", response);
    EXPECT_EQ(http.server.Accepted(), 3);
    EXPECT_EQ(http.Last().Headers["connection"], "keep-alive");

    // The server ends the connection after its answer: the client notices.
    http.Set([](TZelNetStream& c, const HttpRequest&) {
        test::WriteHttpResponse(c, 200, "application/json", kJsonAnswer, {"Connection: close"});
        throw std::runtime_error("closing");
    });
    client->Call("A.B", "", response);
    EXPECT_TRUE(test::WaitUntil([&] { return !client->Connected(); }));
}

// Each misbehaving answer gives an exception and a closed connection; the next call works.
TEST(HttpRpcClient, BadAnswersFailCleanlyAndTheNextCallWorks) {
    struct Case {
        const char* name;
        HttpServer::Answer answer;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"error status", Reply(500, "text/html", "<h1>down</h1>"), "HTTP/1.1 500"},
        {"garbage", [](TZelNetStream& c, const HttpRequest&) { c.Write("garbage\r\n\r\n"); }, "failed"},
        {"truncated",
         [](TZelNetStream& c, const HttpRequest&) {
             c.Write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 500\r\n\r\n{\"ver");
             throw std::runtime_error("drop the line");
         },
         "failed"},
        {"garbled deflate", Reply(200, "application/json", "no zlib here", {"Content-Encoding: deflate"}),
         "decompressing"},
        {"header line too long", Reply(200, "application/json", kJsonAnswer, {"X-Long: " + std::string(70000, 'h')}),
         "line length"},
        {"silence", [](TZelNetStream&, const HttpRequest&) {}, "timed out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpServer http(c.answer);
        auto client = ClientFor<TZelJsonClient>(http.server.Port());
        client->KeepAlive = true;
        client->ReadTimeout = 300;
        std::string response;
        try {
            client->Call("A.B", "", response);
            ADD_FAILURE() << "no exception";
        } catch (const EZelRpcError& error) {
            ADD_FAILURE() << "a server error for a broken answer: " << error.what();
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        EXPECT_FALSE(client->Connected());
        http.Set(Reply(200, "application/json", kJsonAnswer));
        client->ReadTimeout = 10000;
        client->Call("A.B", "", response);
        EXPECT_EQ(response, kJsonAnswer);
    }
}

// A call ends within its bound also while the server keeps sending a byte now and then, in a header line or in the
// body, over either protocol, and says so rather than that the server fell silent.
TEST(HttpRpcClient, AnAnswerThatTricklesEndsWithinTheCallsBound) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n";
    for (const bool inBody : {false, true}) {
        for (const bool xml : {false, true}) {
            SCOPED_TRACE(std::string(inBody ? "body" : "header line") + (xml ? " XML-RPC" : " JSON-RPC"));
            HttpServer http([&](TZelNetStream& c, const HttpRequest&) {
                if (inBody) {
                    c.Write(head + "\r\n");
                    test::Trickle(c, std::string(100000, ' '), std::chrono::milliseconds(50));
                } else {
                    c.Write(head);
                    test::Trickle(c, "X-Slow: " + std::string(60000, 'h'), std::chrono::milliseconds(50));
                }
                throw std::runtime_error("the line ends");
            });
            std::unique_ptr<TZelRpcClient> client;
            if (xml)
                client = ClientFor<TZelXmlRpcClient>(http.server.Port());
            else
                client = ClientFor<TZelJsonClient>(http.server.Port());
            client->ReadTimeout = 500;
            client->ConnectTimeout = 500;
            const std::string message = test::MessageOfCall(*client);
            EXPECT_NE(message.find("not complete within 1500 ms"), std::string::npos) << message;
        }
    }
}

TEST(HttpRpcClient, ErrorStatusWithTheServersErrorDocumentReportsThatError) {
    HttpServer http(Reply(500, "application/json", R"({"version":"1.1","error":{"code":404,"message":"No method"}})"));
    auto client = ClientFor<TZelJsonClient>(http.server.Port());
    std::string response;
    try {
        client->Call("A.B", "", response);
        ADD_FAILURE() << "no exception";
    } catch (const EZelRpcError& error) {
        EXPECT_EQ(error.ErrorCode(), 404);
        EXPECT_STREQ(error.what(), "No method");
    }
}

TEST(HttpRpcClient, DownloadTakesTheFileNameFromTheContentType) {
    test::TempDir dir;
    const std::string content(40000, 'f');
    struct Case {
        const char* contentType;
        const char* expectedName;
        bool deflated;
    };
    for (const auto& c : {Case{"application/octet-stream; name=\"a%20b.txt\"", "a b.txt", false},
                          Case{"Application/Octet-Stream; name=a%20b.txt ", "a%20b.txt", false},
                          Case{"application/octet-stream", "/files/x?id=1", false},
                          Case{"application/octet-stream; name=\"packed.bin\"", "packed.bin", true}}) {
        SCOPED_TRACE(c.contentType);
        HttpServer http([&](TZelNetStream& s, const HttpRequest&) {
            if (c.deflated) {
                test::WriteHttpResponse(s, 200, c.contentType, test::Deflate(content), {"Content-Encoding: deflate"});
            } else {
                test::WriteHttpResponse(s, 200, c.contentType, content);
            }
        });
        auto client = ClientFor<TZelXmlRpcClient>(http.server.Port());
        client->DataDirectory = dir / "data";
        std::filesystem::path temp;
        std::string name;
        client->FetchFile("/files/x?id=1", temp, name);
        EXPECT_EQ(name, c.expectedName);
        EXPECT_EQ(LoadFileToString(temp), content);
        EXPECT_EQ(http.Last().Method, "GET");
        EXPECT_EQ(http.Last().Target, "/xmlrpc//files/x?id=1");
        EXPECT_EQ(http.Last().Headers["accept"], "application/octet-stream");
        std::filesystem::remove(temp);
        EXPECT_TRUE(std::filesystem::is_empty(dir / "data"));
    }
}

// A download that the server answers with its document fails, whether or not that document reports an error, and so
// does a file that does not inflate; none leaves a temporary file behind.
TEST(HttpRpcClient, DownloadAnsweredByADocumentOrByGarbageFails) {
    test::TempDir dir;
    struct Case {
        const char* name;
        HttpServer::Answer answer;
        bool rpcError;
        const char* message = nullptr;
    };
    for (const auto& c :
         {Case{"fault", Reply(200, "text/xml", kXmlFault), true},
          Case{"no fault", Reply(200, "text/xml", kXmlAnswer), false},
          Case{"other type", Reply(200, "text/html", "<html/>"), true},
          Case{"not found", Reply(404, "text/html", "<html/>"), false},
          Case{"garbled deflate",
               Reply(200, "application/octet-stream", "not deflated at all", {"Content-Encoding: deflate"}), false,
               "Error decompressing file."}}) {
        SCOPED_TRACE(c.name);
        HttpServer http(c.answer);
        auto client = ClientFor<TZelXmlRpcClient>(http.server.Port());
        client->DataDirectory = dir / "data";
        std::filesystem::path temp = "untouched";
        std::string name = "untouched";
        try {
            client->FetchFile("/files/1", temp, name);
            ADD_FAILURE() << "no exception";
        } catch (const EZelRpcError&) {
            EXPECT_TRUE(c.rpcError);
        } catch (const std::exception& error) {
            EXPECT_FALSE(c.rpcError) << error.what();
            if (c.message != nullptr) {
                EXPECT_STREQ(error.what(), c.message);
            }
        }
        EXPECT_TRUE(temp.empty());
        EXPECT_EQ(name, "untouched");
        EXPECT_TRUE(std::filesystem::is_empty(dir / "data"));
    }
}

TEST(HttpRpcClient, UploadPostsTheFileAndAcceptsNoContentOrAPlainDocument) {
    test::TempDir dir;
    const auto file = dir / "Angebot 7.pdf";
    std::ofstream(file, std::ios::binary) << std::string(30000, 'u');
    HttpServer http(Reply(204, "", ""));
    auto client = ClientFor<TZelJsonClient>(http.server.Port());
    client->SendFile("/upload", file, true, EncodeDateTime({2024, 3, 5, 14, 7, 9}), false);
    auto seen = http.Last();
    EXPECT_EQ(seen.Target, "/json//upload?convert=-1&antivirus=0&created=2024-03-05%2014:07:09");
    EXPECT_EQ(seen.Headers["content-type"], "application/octet-stream; name=\"" + UrlEncode("Angebot 7.pdf") + "\"");
    EXPECT_EQ(seen.Headers["accept"], "application/json");
    EXPECT_EQ(seen.Body, std::string(30000, 'u'));

    http.Set(Reply(200, "application/json", kJsonAnswer));
    client->Compress = true;
    client->DataDirectory = dir / "data";
    client->SendFile("/upload", file, false, {}, false);
    seen = http.Last();
    EXPECT_EQ(seen.Headers["content-encoding"], "deflate");
    EXPECT_EQ(test::Inflate(seen.Body), std::string(30000, 'u'));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "data"));

    http.Set(Reply(200, "application/json", kJsonError));
    EXPECT_THROW(client->SendFile("/upload", file, false, {}, false), EZelRpcUserError);
    try {
        client->SendFile("/upload", dir / "none.pdf", false, {}, false);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "File \"" + (dir / "none.pdf").string() + "\" does not exist");
    }
}

TEST(HttpRpcClient, HttpsChecksTheCertificateAndTheProtocolVersion) {
    const test::TlsSetup trusted{Certs().ServerCert, Certs().ServerKey};
    HttpServer http(Reply(200, "text/xml", kXmlAnswer), &trusted);
    auto client = ClientFor<TZelXmlRpcClient>(http.server.Port(), "localhost");
    client->UseTls = true;
    client->CaFile = Certs().CaFile;
    client->KeepAlive = true;
    std::string response;
    client->Call("A.B", "", response);
    client->Call("A.B", "", response);
    EXPECT_EQ(response, kXmlAnswer);
    EXPECT_EQ(http.server.Accepted(), 1);

    const test::TlsSetup untrusted{Certs().UntrustedCert, Certs().UntrustedKey};
    const test::TlsSetup old{Certs().ServerCert, Certs().ServerKey, TLS1_1_VERSION};
    for (const auto* setup : {&untrusted, &old}) {
        HttpServer refusing(Reply(200, "text/xml", kXmlAnswer), setup);
        auto refused = ClientFor<TZelXmlRpcClient>(refusing.server.Port(), "localhost");
        refused->UseTls = true;
        refused->CaFile = Certs().CaFile;
        EXPECT_THROW(refused->Call("A.B", "", response), EZelTransportError);
        EXPECT_TRUE(refusing.seen.empty());
    }

    // Encryption switched on for a plain port: said so, with the library's words after it.
    LoopbackServer plain([](TZelNetStream& connection) {
        connection.Write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", {});
    });
    auto mismatched = ClientFor<TZelXmlRpcClient>(plain.Port(), "localhost");
    mismatched->UseTls = true;
    mismatched->CaFile = Certs().CaFile;
    try {
        mismatched->Call("A.B", "", response);
        ADD_FAILURE() << "no exception";
    } catch (const EZelTransportError& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("does not answer with TLS on this port"), std::string::npos) << text;
        EXPECT_NE(text.find("wrong version number"), std::string::npos) << text;
    }
}

} // namespace

namespace {

TEST(HttpRpcClient, PeerThatClosesWhileWeSendGivesAnErrorNotASignal) {
    LoopbackServer server([](TZelNetStream&) {});
    auto client = ClientFor<TZelJsonClient>(server.Port());
    std::string response;
    EXPECT_THROW(client->Call("A.B", std::string(16u << 20, 'x'), response), EZelTransportError);
    EXPECT_FALSE(client->Connected());
}

// The plain client that the maker's web services use: redirects when asked, Basic authentication, a file as target.
TEST(HttpClient, FollowsRedirectsWhenAskedAndDownloadsIntoAFile) {
    test::TempDir dir;
    HttpServer http([](TZelNetStream& c, const HttpRequest& request) {
        if (request.Target == "/files/versions.json") {
            test::WriteHttpResponse(c, 302, "", "", {"Location: /files/v2.json"});
        } else {
            test::WriteHttpResponse(c, 200, "application/json", R"({"releases":[]})");
        }
    });
    TZelHttpClient client;
    client.Options.UserAgent = "KRV-Fenwix";
    client.Options.UseBasicAuth = true;
    client.Options.UserName = "storage";
    client.Options.Password = "secret";
    TZelHttpRequest request;
    request.Url = "http://127.0.0.1:" + std::to_string(http.server.Port()) + "/files/versions.json";
    auto answer = client.Perform(request);
    EXPECT_EQ(answer.StatusCode, 302);
    EXPECT_EQ(answer.Header("location"), "/files/v2.json");

    client.Options.FollowRedirects = true;
    request.ResponseFile = dir / "versions.json";
    std::int64_t received = 0;
    TZelHttpProgress progress;
    progress.OnProgress = [&](bool sending, std::int64_t done) {
        if (!sending) received = done;
    };
    answer = client.Perform(request, progress);
    EXPECT_EQ(answer.StatusCode, 200);
    EXPECT_TRUE(answer.Body.empty());
    EXPECT_EQ(LoadFileToString(dir / "versions.json"), R"({"releases":[]})");
    EXPECT_EQ(received, 15);
    const auto seen = http.Last();
    EXPECT_EQ(seen.Target, "/files/v2.json");
    EXPECT_EQ(seen.Headers.at("user-agent"), "KRV-Fenwix");
    EXPECT_EQ(seen.Headers.at("authorization"), "Basic " + Base64EncodeStr("storage:secret"));
}

} // namespace
