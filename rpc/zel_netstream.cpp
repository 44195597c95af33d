#include "rpc/zel_netstream.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <array>
#include <utility>

#include "rpc/zel_rpcerror.h"

namespace {

using platform::NetworkError;
using Direction = platform::TcpSocket::Direction;

constexpr std::size_t kChunk = 32768;

bool IsIpAddress(const std::string& host) {
    return host.find(':') != std::string::npos ||
           std::all_of(host.begin(), host.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

} // namespace

TZelNetStream::TZelNetStream(TZelNetOptions options)
    : options_(std::move(options)), socket_(std::make_unique<platform::TcpSocket>()) {}

TZelNetStream::TZelNetStream(std::unique_ptr<platform::TcpSocket> accepted, ssl_ctx_st* serverContext,
                             std::chrono::milliseconds ioTimeout)
    : socket_(std::move(accepted)), server_(true) {
    options_.IoTimeout = ioTimeout;
    if (serverContext != nullptr) session_ = ZelNewSession(serverContext, *socket_);
}

TZelNetStream::~TZelNetStream() {
    if (session_ != nullptr) SSL_free(session_);
}

void TZelNetStream::Open() {
    if (server_) {
        if (session_ != nullptr) Handshake(true);
        return;
    }
    socket_->Connect(options_.Host, options_.Port, options_.Family, options_.ConnectTimeout);
    if (!options_.UseTls) return;
    context_ = ZelNewClientContext(options_.CaFile);
    session_ = ZelNewSession(context_.get(), *socket_);
    if (IsIpAddress(options_.Host)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(session_), options_.Host.c_str());
    } else {
        SSL_set_tlsext_host_name(session_, options_.Host.c_str());
        SSL_set1_host(session_, options_.Host.c_str());
    }
    Handshake(false);
}

void TZelNetStream::Handshake(bool server) {
    for (;;) {
        ERR_clear_error();
        const int result = server ? SSL_accept(session_) : SSL_connect(session_);
        if (result == 1) return;
        const int error = SSL_get_error(session_, result);
        if (error == SSL_ERROR_WANT_READ) {
            WaitFor(Direction::Read, "The TLS handshake timed out.");
        } else if (error == SSL_ERROR_WANT_WRITE) {
            WaitFor(Direction::Write, "The TLS handshake timed out.");
        } else {
            Fail("The TLS handshake with " + options_.Host + " failed", result);
        }
    }
}

void TZelNetStream::WaitFor(Direction direction, const char* what) {
    if (!WaitPeer(direction)) throw NetworkError(what, NetworkError::Kind::TimedOut);
}

void TZelNetStream::SetDeadline(std::chrono::steady_clock::time_point deadline, std::string message) {
    deadline_ = deadline;
    deadlineMessage_ = std::move(message);
}

platform::NetworkError TZelNetStream::Silence() const {
    return NetworkError(
        "Read timed out: the server sent nothing for " + std::to_string(options_.IoTimeout.count()) + " ms.",
        NetworkError::Kind::TimedOut);
}

std::chrono::milliseconds TZelNetStream::BeforeDeadline() const {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - std::chrono::steady_clock::now());
    if (left.count() <= 0) throw NetworkError(deadlineMessage_, NetworkError::Kind::TimedOut);
    return left;
}

bool TZelNetStream::WaitPeer(Direction direction) {
    if (!deadline_) return socket_->Wait(direction, options_.IoTimeout);
    const auto left = BeforeDeadline();
    const bool byDeadline = options_.IoTimeout.count() == 0 || left < options_.IoTimeout;
    if (socket_->Wait(direction, byDeadline ? left : options_.IoTimeout)) return true;
    if (byDeadline) throw NetworkError(deadlineMessage_, NetworkError::Kind::TimedOut);
    return false;
}

void TZelNetStream::Fail(const std::string& what, int result) {
    if (socket_->Aborted()) {
        ERR_clear_error();
        throw NetworkError("The connection was aborted.", NetworkError::Kind::Aborted);
    }
    throw NetworkError(what + ": " + ZelTlsErrorText(session_, result) + ".");
}

void TZelNetStream::Write(std::string_view data, const std::function<void(std::int64_t)>& progress) {
    std::size_t done = 0;
    while (done < data.size()) {
        const auto piece = std::min(kChunk, data.size() - done);
        std::size_t written = 0;
        if (session_ == nullptr) {
            written = socket_->Send(data.data() + done, piece);
            if (written == 0) WaitFor(Direction::Write, "Write timed out.");
        } else {
            ERR_clear_error();
            const int result = SSL_write(session_, data.data() + done, static_cast<int>(piece));
            if (result > 0) {
                written = static_cast<std::size_t>(result);
            } else {
                const int error = SSL_get_error(session_, result);
                if (error == SSL_ERROR_WANT_WRITE) {
                    WaitFor(Direction::Write, "Write timed out.");
                } else if (error == SSL_ERROR_WANT_READ) {
                    WaitFor(Direction::Read, "Write timed out.");
                } else {
                    Fail("Sending failed", result);
                }
            }
        }
        if (written > 0) {
            done += written;
            if (progress) progress(static_cast<std::int64_t>(done));
        }
    }
}

bool TZelNetStream::Fill() {
    if (start_ > 0 && start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    }
    std::array<char, kChunk> chunk{};
    for (;;) {
        // Also a peer that never lets a wait begin (its bytes are always there already) meets the deadline.
        if (deadline_) (void)BeforeDeadline();
        if (session_ == nullptr) {
            const auto received = socket_->Receive(chunk.data(), chunk.size());
            if (received > 0) {
                buffer_.append(chunk.data(), static_cast<std::size_t>(received));
                return true;
            }
            if (received == 0) throw NetworkError("The connection was closed by the peer.");
            if (!WaitPeer(Direction::Read)) return false;
            continue;
        }
        ERR_clear_error();
        const int result = SSL_read(session_, chunk.data(), static_cast<int>(chunk.size()));
        if (result > 0) {
            buffer_.append(chunk.data(), static_cast<std::size_t>(result));
            return true;
        }
        const int error = SSL_get_error(session_, result);
        if (error == SSL_ERROR_WANT_READ) {
            if (!WaitPeer(Direction::Read)) return false;
        } else if (error == SSL_ERROR_WANT_WRITE) {
            if (!WaitPeer(Direction::Write)) return false;
        } else if (error == SSL_ERROR_ZERO_RETURN) {
            throw NetworkError("The connection was closed by the peer.");
        } else {
            Fail("Receiving failed", result);
        }
    }
}

std::optional<std::string> TZelNetStream::ReadLine(std::size_t maxLength) {
    std::size_t searched = 0; // bytes behind start_ known to hold no line feed; Fill may move the buffer
    for (;;) {
        const auto end = buffer_.find('\n', start_ + searched);
        if (end != std::string::npos && end - start_ <= maxLength) {
            std::string line = buffer_.substr(start_, end - start_);
            start_ = end + 1;
            return line;
        }
        if (buffer_.size() - start_ > maxLength) throw NetworkError("Max line length exceeded.");
        searched = buffer_.size() - start_;
        if (!Fill()) return std::nullopt;
    }
}

void TZelNetStream::Read(std::int64_t size, const std::function<void(const char*, std::size_t)>& sink) {
    auto left = static_cast<std::uint64_t>(std::max<std::int64_t>(size, 0));
    while (left > 0) {
        if (start_ == buffer_.size() && !Fill()) throw Silence();
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer_.size() - start_));
        sink(buffer_.data() + start_, piece);
        start_ += piece;
        left -= piece;
    }
}

std::string TZelNetStream::ReadToEnd(std::size_t limit) {
    std::string text;
    for (;;) {
        text.append(buffer_, start_, std::string::npos);
        buffer_.clear();
        start_ = 0;
        if (text.size() > limit) throw NetworkError("The answer is too large.");
        try {
            if (!Fill()) throw Silence();
        } catch (const NetworkError& error) {
            if (error.kind() != NetworkError::Kind::Failed) throw;
            return text;
        }
    }
}

void TZelNetStream::DiscardInput() {
    buffer_.clear();
    start_ = 0;
    if (session_ == nullptr) {
        socket_->DiscardInput();
        return;
    }
    // Records that arrive between exchanges (session tickets, for one) are consumed here; application data is
    // dropped like that of a plain connection.
    std::array<char, 4096> scratch{};
    while (SSL_pending(session_) > 0 || socket_->HasInput()) {
        ERR_clear_error();
        if (SSL_read(session_, scratch.data(), static_cast<int>(scratch.size())) <= 0) break;
    }
    ERR_clear_error();
}

void TZelNetStream::Abort() noexcept {
    socket_->Abort();
}

bool TZelNetStream::IsOpen() noexcept {
    if (!socket_->IsOpen()) return false;
    if (session_ == nullptr) return true;
    // A peer that ends a TLS connection first sends its close notice, so readable bytes may mean "closed".
    if (SSL_pending(session_) == 0 && !socket_->HasInput()) return true;
    ERR_clear_error();
    char byte = 0;
    const int result = SSL_peek(session_, &byte, 1);
    if (result > 0) return true;
    const int error = SSL_get_error(session_, result);
    ERR_clear_error();
    return error == SSL_ERROR_WANT_READ && socket_->IsOpen();
}

void TZelNetStream::Shutdown() noexcept {
    if (session_ != nullptr && !socket_->Aborted()) {
        ERR_clear_error();
        SSL_shutdown(session_);
        ERR_clear_error();
    }
}
