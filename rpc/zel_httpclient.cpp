#include "rpc/zel_httpclient.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>

#include "foundation/ansi.h"
#include "foundation/zel_utils.h"
#include "platform/socket.h"
#include "rpc/zel_rpcerror.h"
#include "rpc/zel_tls.h"

namespace {

using platform::NetworkError;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxHeaderLine = 65535;

void InitCurlOnce() {
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    if (!done) throw NetworkError("The HTTP library cannot be initialised.");
}

CURL* Easy(void* handle) {
    return static_cast<CURL*>(handle);
}

CURLM* Multi(void* handle) {
    return static_cast<CURLM*>(handle);
}

} // namespace

std::string TZelHttpResponse::Header(std::string_view name) const {
    for (const auto& [key, value] : Headers) {
        if (AnsiSameText(key, name)) return value;
    }
    return {};
}

// The state of one request, reached by the library's callbacks.
struct TZelHttpClient::Transfer {
    TZelHttpClient& client;
    const TZelHttpRequest& request;
    const TZelHttpProgress& progress;
    TZelHttpResponse response;

    std::ifstream bodyFile;
    std::size_t bodyPos = 0;
    std::int64_t bodySize = 0;
    std::int64_t sent = 0;
    bool sendEnded = false;

    std::ofstream out;
    std::int64_t received = 0;
    bool receiving = false;

    bool connected = false;
    Clock::time_point lastActivity = Clock::now();
    std::optional<std::string> failure; // why a callback stopped the transfer
    std::optional<std::string> tlsFailure;

    void Touch() { lastActivity = Clock::now(); }

    void EndSending() {
        if (sendEnded) return;
        sendEnded = true;
        if (progress.OnEnd) progress.OnEnd(true);
    }

    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
        auto& t = *static_cast<Transfer*>(self);
        const std::size_t length = size * count;
        t.Touch();
        std::string_view line(data, length);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        if (line.size() > kMaxHeaderLine) {
            t.failure = "Max line length exceeded.";
            return 0;
        }
        if (line.starts_with("HTTP/")) {
            // A new answer: an interim one (100 Continue) or the next after a redirect replaces what came before.
            t.response.StatusLine = std::string(line);
            t.response.Headers.clear();
            const auto blank = line.find(' ');
            t.response.StatusCode = 0;
            if (blank != std::string_view::npos) {
                for (std::size_t i = blank + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
                    t.response.StatusCode = t.response.StatusCode * 10 + (line[i] - '0');
            }
            t.EndSending();
        } else if (line.empty()) {
            if (t.response.StatusCode >= 200 && !t.receiving) {
                t.receiving = true;
                std::int64_t total = 0;
                try {
                    total = std::stoll(t.response.Header("Content-Length"));
                } catch (const std::exception&) {
                }
                if (t.progress.OnBegin) t.progress.OnBegin(false, total);
            }
        } else {
            const auto colon = line.find(':');
            if (colon != std::string_view::npos)
                t.response.Headers.emplace_back(TrimText(line.substr(0, colon)), TrimText(line.substr(colon + 1)));
        }
        return length;
    }

    static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* self) {
        auto& t = *static_cast<Transfer*>(self);
        const std::size_t length = size * count;
        t.Touch();
        if (!t.request.ResponseFile.empty()) {
            t.out.write(data, static_cast<std::streamsize>(length));
            if (!t.out) {
                t.failure = "Cannot write the downloaded file.";
                return 0;
            }
        } else {
            if (t.response.Body.size() + length > t.request.MaxBodySize) {
                t.failure = "The answer is larger than " + std::to_string(t.request.MaxBodySize) + " bytes.";
                return 0;
            }
            t.response.Body.append(data, length);
        }
        t.received += static_cast<std::int64_t>(length);
        if (t.progress.OnProgress) t.progress.OnProgress(false, t.received);
        return length;
    }

    static std::size_t OnRead(char* data, std::size_t size, std::size_t count, void* self) {
        auto& t = *static_cast<Transfer*>(self);
        const std::size_t room = size * count;
        t.Touch();
        std::size_t got = 0;
        if (!t.request.BodyFile.empty()) {
            t.bodyFile.read(data, static_cast<std::streamsize>(room));
            got = static_cast<std::size_t>(t.bodyFile.gcount());
            if (got == 0 && t.sent < t.bodySize) {
                t.failure = "The file to upload cannot be read.";
                return CURL_READFUNC_ABORT;
            }
        } else {
            got = std::min(room, t.request.Body.size() - t.bodyPos);
            t.request.Body.copy(data, got, t.bodyPos);
            t.bodyPos += got;
        }
        t.sent += static_cast<std::int64_t>(got);
        if (got > 0 && t.progress.OnProgress) t.progress.OnProgress(true, t.sent);
        return got;
    }

    // Called once the connection stands, new or reused: from here on the read time-out counts.
    static int OnConnected(void* self, char* /*remoteIp*/, char* /*localIp*/, int /*remotePort*/, int /*localPort*/) {
        auto& t = *static_cast<Transfer*>(self);
        t.connected = true;
        t.Touch();
        return CURL_PREREQFUNC_OK;
    }

    static CURLcode OnSslContext(CURL* /*easy*/, void* context, void* self) {
        auto& t = *static_cast<Transfer*>(self);
        try {
            ZelApplyTlsPolicy(static_cast<ssl_ctx_st*>(context), t.client.Options.CaFile);
            return CURLE_OK;
        } catch (const std::exception& error) {
            t.tlsFailure = error.what();
            return CURLE_SSL_CACERT_BADFILE;
        }
    }
};

namespace {

// The sockets of the library's connections, watched so that Connected can tell whether the kept one still stands.
struct SocketWatch {
    static curl_socket_t Open(void* client, curlsocktype /*purpose*/, curl_sockaddr* address) {
        const auto fd = platform::OpenSocketHandle(address->family, address->socktype, address->protocol);
        if (fd < 0) return CURL_SOCKET_BAD;
        static_cast<std::atomic<std::intptr_t>*>(client)->store(fd);
        return static_cast<curl_socket_t>(fd);
    }
    static int Close(void* client, curl_socket_t fd) {
        auto& last = *static_cast<std::atomic<std::intptr_t>*>(client);
        std::intptr_t expected = fd;
        last.compare_exchange_strong(expected, -1);
        platform::CloseSocketHandle(fd);
        return 0;
    }
};

} // namespace

TZelHttpClient::TZelHttpClient(TZelHttpOptions options) : Options(std::move(options)) {}

TZelHttpClient::~TZelHttpClient() {
    Close();
}

void TZelHttpClient::EnsureHandles() {
    if (multi_ != nullptr) return;
    InitCurlOnce();
    const std::lock_guard guard(handleLock_);
    multi_ = curl_multi_init();
    easy_ = curl_easy_init();
    if (multi_ == nullptr || easy_ == nullptr) throw NetworkError("The HTTP library cannot create a connection.");
}

void TZelHttpClient::Close() noexcept {
    const std::lock_guard guard(handleLock_);
    if (easy_ != nullptr) curl_easy_cleanup(Easy(easy_));
    if (multi_ != nullptr) curl_multi_cleanup(Multi(multi_));
    easy_ = nullptr;
    multi_ = nullptr;
}

TZelHttpResponse TZelHttpClient::Perform(const TZelHttpRequest& request, const TZelHttpProgress& progress) {
    const std::lock_guard exchange(exchangeLock_);
    if (aborted_) throw NetworkError("The connection was aborted.", NetworkError::Kind::Aborted);
    EnsureHandles();
    CURL* easy = Easy(easy_);
    CURLM* multi = Multi(multi_);

    Transfer t{*this, request, progress, {}};
    if (!request.BodyFile.empty()) {
        t.bodyFile.open(request.BodyFile, std::ios::binary);
        std::error_code error;
        t.bodySize = static_cast<std::int64_t>(std::filesystem::file_size(request.BodyFile, error));
        if (!t.bodyFile || error) throw std::runtime_error("The file to upload cannot be read.");
    } else {
        t.bodySize = static_cast<std::int64_t>(request.Body.size());
    }
    if (!request.ResponseFile.empty()) {
        t.out.open(request.ResponseFile, std::ios::binary | std::ios::trunc);
        if (!t.out) throw std::runtime_error("Cannot create the file for the download.");
    }

    // Nothing of the previous request carries over; the kept connection does.
    curl_easy_reset(easy);
    char errorText[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    for (const auto& header : request.Headers) headers = curl_slist_append(headers, header.c_str());
    // No "100 Continue" round trip before a body.
    headers = curl_slist_append(headers, "Expect:");
    const std::unique_ptr<curl_slist, void (*)(curl_slist*)> headerGuard(headers, curl_slist_free_all);

    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy, CURLOPT_URL, request.Url.c_str());
    const char* protocols = Options.HttpsOnly ? "https" : "http,https";
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 32768L);
    if (Options.ConnectTimeout.count() > 0)
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(Options.ConnectTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, Options.FollowRedirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, Options.KeepAlive ? 0L : 1L);
    if (!Options.UserAgent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, Options.UserAgent.c_str());
    if (Options.UseBasicAuth) {
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(easy, CURLOPT_USERNAME, Options.UserName.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, Options.Password.c_str());
    }
    // Every HTTPS connection checks chain and host name; the deployment's certificates join the system's store.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &Transfer::OnSslContext);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &t);

    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Transfer::OnConnected);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, &t);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &SocketWatch::Open);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &lastSocket_);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &SocketWatch::Close);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, &lastSocket_);
    if (request.Method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.bodySize));
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Transfer::OnRead);
        curl_easy_setopt(easy, CURLOPT_READDATA, &t);
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }

    const auto fail = [&](const std::string& message, NetworkError::Kind kind) {
        curl_multi_remove_handle(multi, easy);
        Close();
        throw NetworkError(message, kind);
    };

    if (request.Method == "POST" && progress.OnBegin) progress.OnBegin(true, t.bodySize);
    const auto deadline = Clock::now() + request.TimeLimit;
    curl_multi_add_handle(multi, easy);
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            fail("The HTTP library failed.", NetworkError::Kind::Failed);
        if (aborted_) fail("The connection was aborted.", NetworkError::Kind::Aborted);
        if (running == 0) break;
        int waitMs = 1000;
        if (request.TimeLimit.count() > 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) fail(request.TimeLimitMessage, NetworkError::Kind::TimedOut);
            waitMs = static_cast<int>(std::min<std::int64_t>(waitMs, left.count()));
        }
        if (Options.ReadTimeout.count() > 0 && t.connected) {
            const auto silent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t.lastActivity);
            const auto left = Options.ReadTimeout - silent;
            if (left.count() <= 0)
                fail("Read timed out: the server sent nothing for " + std::to_string(Options.ReadTimeout.count()) +
                         " ms.",
                     NetworkError::Kind::TimedOut);
            waitMs = static_cast<int>(std::min<std::int64_t>(waitMs, left.count() + 1));
        }
        curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
        if (aborted_) fail("The connection was aborted.", NetworkError::Kind::Aborted);
        // Bytes that wait on the line are the server's doing, also when they do not yet make a whole header line
        // that the library would hand on: the server is not silent.
        if (t.connected && platform::SocketHasInput(lastSocket_.load())) t.Touch();
    }

    CURLcode result = CURLE_OK;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE) result = message->data.result;
    }
    curl_multi_remove_handle(multi, easy);
    if (result != CURLE_OK) {
        std::string reason = errorText[0] != '\0' ? errorText : curl_easy_strerror(result);
        if (t.failure) reason = *t.failure;
        if (t.tlsFailure) reason = *t.tlsFailure;
        Close();
        switch (result) {
            case CURLE_OPERATION_TIMEDOUT: throw NetworkError(reason, NetworkError::Kind::TimedOut);
            case CURLE_PEER_FAILED_VERIFICATION:
            case CURLE_SSL_CONNECT_ERROR:
            case CURLE_SSL_CACERT_BADFILE:
                throw NetworkError("The TLS connection to " + request.Url + " failed: " + ZelExplainTlsText(reason));
            default:
                if (t.failure) throw NetworkError(reason);
                throw NetworkError("The HTTP request to " + request.Url + " failed: " + reason);
        }
    }
    t.EndSending();
    if (t.receiving && progress.OnEnd) progress.OnEnd(false);
    if (t.out.is_open()) {
        t.out.close();
        if (!t.out) {
            Close();
            throw std::runtime_error("Cannot write the downloaded file.");
        }
    }
    if (!Options.KeepAlive) Close();
    return std::move(t.response);
}

bool TZelHttpClient::Connected() noexcept {
    if (aborted_) return false;
    const std::unique_lock exchange(exchangeLock_, std::try_to_lock);
    if (!exchange.owns_lock()) return true; // a request is running on it
    const auto socket = lastSocket_.load();
    return easy_ != nullptr && socket >= 0 && platform::IsSocketOpen(socket);
}

void TZelHttpClient::Abort() noexcept {
    aborted_ = true;
    const std::lock_guard guard(handleLock_);
    if (multi_ != nullptr) curl_multi_wakeup(Multi(multi_));
}
