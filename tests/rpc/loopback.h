#pragma once

// Small servers on the loopback address for the transport tests: each accepted connection runs the test's handler
// in a thread of its own, plain or TLS. A handler can answer, stay silent, drop the line or send garbage.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket.h"
#include "rpc/zel_netstream.h"
#include "rpc/zel_rpcclient.h"
#include "rpc/zel_rpcpheader.h"

namespace test {

// Certificates made with the openssl command: a CA with a server certificate for localhost, 127.0.0.1 and ::1 that
// it signed, and a self-signed certificate for the same names that nobody trusts.
struct Certificates {
    explicit Certificates(const std::filesystem::path& dir);
    std::filesystem::path CaFile, ServerCert, ServerKey, UntrustedCert, UntrustedKey, OtherNameCert, OtherNameKey;
};

struct TlsSetup {
    std::filesystem::path Cert, Key;
    int MaxVersion = 0; // e.g. TLS1_1_VERSION to offer an old protocol only
};

class LoopbackServer {
public:
    using Handler = std::function<void(TZelNetStream& connection)>;
    explicit LoopbackServer(Handler handler, platform::AddressFamily family = platform::AddressFamily::IPv4,
                            const TlsSetup* tls = nullptr);
    // Aborts every connection and waits for the handlers.
    ~LoopbackServer();

    [[nodiscard]] std::uint16_t Port() const { return listener_.Port(); }
    [[nodiscard]] int Accepted() const { return accepted_; }

private:
    void Serve();

    Handler handler_;
    platform::TcpListener listener_;
    void* context_ = nullptr;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::mutex lock_;
    std::vector<TZelNetStream*> open_;
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

// One RPCP request as the server reads it.
struct RpcpRequest {
    TZelRpcpHeader Header;
    std::string Body;
};
// Reads a request; false when the peer closed the connection.
bool ReadRpcpRequest(TZelNetStream& connection, RpcpRequest& request);
// The answer says that the connection stays open unless keepAlive is false.
void WriteRpcpResponse(TZelNetStream& connection, std::int32_t status, const std::string& body,
                       const std::string& message = {}, bool compressed = false, const std::string& fileName = {},
                       bool keepAlive = true);
// Writes data one byte at a time, with the pause between them, until all is out or the connection ends.
void Trickle(TZelNetStream& connection, const std::string& data, std::chrono::milliseconds pause);

// Runs one call of the client and gives the message of the exception that ended it ("no exception" when none did); a
// call that has not ended after a minute is aborted and gives "the call did not end".
std::string MessageOfCall(TZelRpcClient& client);

// One HTTP request as the server reads it.
struct HttpRequest {
    std::string Method, Target;
    std::map<std::string, std::string> Headers; // names in lower case
    std::string Body;
};
bool ReadHttpRequest(TZelNetStream& connection, HttpRequest& request);
void WriteHttpResponse(TZelNetStream& connection, int status, const std::string& contentType, const std::string& body,
                       const std::vector<std::string>& extraHeaders = {});

// zlib streams made independently of the code under test.
std::string Deflate(const std::string& data);
std::string Inflate(const std::string& data);
// A zlib stream of size zero bytes, made piece by piece.
std::string DeflatedZeros(std::size_t size);

} // namespace test
