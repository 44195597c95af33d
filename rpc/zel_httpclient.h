#pragma once

// A plain HTTP/1.1 client: GET and POST from and into memory or files, Basic authentication, keep-alive, a connect
// and a read time-out, TLS by the one policy of the program, transfer progress, and an abort from any other thread
// that ends a blocked transfer at once. It knows nothing of RPC: the RPC transports and the maker's web services
// (release list, setup download, storage service) build on it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rpc/zel_inflate.h"

struct TZelHttpOptions {
    std::chrono::milliseconds ConnectTimeout{0}; // 0: the library's limit
    std::chrono::milliseconds ReadTimeout{0};    // longest silence of the peer once connected; 0: no limit
    // PEM certificates trusted beside the system's store.
    std::filesystem::path CaFile;
    std::string UserAgent;
    bool UseBasicAuth = false;
    std::string UserName;
    std::string Password;
    // The connection stays open for the next request.
    bool KeepAlive = false;
    bool FollowRedirects = false;
    // Refuses plain HTTP, for the request and for every redirect: what comes this way is run.
    bool HttpsOnly = false;
};

struct TZelHttpRequest {
    std::string Method = "GET"; // "GET" or "POST"
    // Sent as given; characters that a URL cannot hold must already be encoded.
    std::string Url;
    // Whole header lines, "Name: value"; nothing else carries over from an earlier request.
    std::vector<std::string> Headers;
    std::string Body;
    // When set, the body is this file instead of Body.
    std::filesystem::path BodyFile;
    // When set, the answer's body goes into this file instead of the response's Body.
    std::filesystem::path ResponseFile;
    // The most that an answer held in memory may grow to.
    std::size_t MaxBodySize = kMaxAnswerSize;
    // When above 0, the whole request, connect and answer included, fails with TimeLimitMessage once it has taken
    // this long, also while the server keeps sending a byte now and then.
    std::chrono::milliseconds TimeLimit{0};
    std::string TimeLimitMessage;
};

struct TZelHttpResponse {
    std::int32_t StatusCode = 0;
    std::string StatusLine; // without its line end, "HTTP/1.1 200 OK"
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Body;

    // The value of the first header of that name, letter case ignored; empty when there is none.
    [[nodiscard]] std::string Header(std::string_view name) const;
    [[nodiscard]] bool Succeeded() const { return StatusCode >= 200 && StatusCode < 300; }
};

// Progress of the request's body being sent (sending true) and of the answer's body arriving.
struct TZelHttpProgress {
    std::function<void(bool sending, std::int64_t total)> OnBegin; // total 0 when unknown
    std::function<void(bool sending, std::int64_t done)> OnProgress;
    std::function<void(bool sending)> OnEnd;
};

class TZelHttpClient {
public:
    explicit TZelHttpClient(TZelHttpOptions options = {});
    ~TZelHttpClient();
    TZelHttpClient(const TZelHttpClient&) = delete;
    TZelHttpClient& operator=(const TZelHttpClient&) = delete;

    // Changing the options takes effect with the next request.
    TZelHttpOptions Options;

    // One request. Any status is an answer; a failed connection, TLS refusal, time-out, abort, a header line above
    // 65535 bytes or a body above MaxBodySize throws EZelTransportError, and the connection is closed.
    TZelHttpResponse Perform(const TZelHttpRequest& request, const TZelHttpProgress& progress = {});

    // True while a kept connection is open and the peer has not closed it. Never throws.
    bool Connected() noexcept;
    // From any thread: ends the running request at once and refuses every later one. Never throws.
    void Abort() noexcept;
    // Closes the kept connection.
    void Close() noexcept;

private:
    struct Transfer;
    void EnsureHandles();

    std::mutex exchangeLock_; // held through each request
    std::mutex handleLock_;   // guards the handles against Abort from another thread
    void* multi_ = nullptr;
    void* easy_ = nullptr;
    std::atomic<bool> aborted_{false};
    // The socket of the newest connection while it is open, -1 otherwise.
    std::atomic<std::intptr_t> lastSocket_{-1};
};
