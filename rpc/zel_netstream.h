#pragma once

// A buffered byte stream over one TCP connection, plain or TLS, whose waits are bounded by a time-out and end at once
// when another thread aborts the stream.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/network_error.h"
#include "platform/socket.h"
#include "rpc/zel_tls.h"

struct TZelNetOptions {
    std::string Host; // a name or address, without brackets
    std::uint16_t Port = 0;
    platform::AddressFamily Family = platform::AddressFamily::IPv4;
    bool UseTls = false;
    std::filesystem::path CaFile;
    std::chrono::milliseconds ConnectTimeout{0}; // 0: the system's limit
    std::chrono::milliseconds IoTimeout{0};      // each wait for the peer; 0: no limit
};

class TZelNetStream {
public:
    // A client stream; Open connects it.
    explicit TZelNetStream(TZelNetOptions options);
    // The server side of an accepted connection; with a server context, Open runs the server's TLS handshake.
    TZelNetStream(std::unique_ptr<platform::TcpSocket> accepted, ssl_ctx_st* serverContext,
                  std::chrono::milliseconds ioTimeout);
    ~TZelNetStream();
    TZelNetStream(const TZelNetStream&) = delete;
    TZelNetStream& operator=(const TZelNetStream&) = delete;

    // Connects and, with TLS, completes the handshake with the server's certificate checked (on the server side: only
    // the handshake). Throws EZelTransportError.
    void Open();

    // Writes all of data; progress receives the bytes written so far after each piece.
    void Write(std::string_view data, const std::function<void(std::int64_t)>& progress = {});
    // The next line without its line feed; nullopt when the time-out passed first. A line longer than maxLength
    // fails, and so does a connection closed before the line feed.
    std::optional<std::string> ReadLine(std::size_t maxLength);
    // Reads exactly size bytes and hands them on piece by piece; memory grows only with what has arrived.
    void Read(std::int64_t size, const std::function<void(const char*, std::size_t)>& sink);
    // Everything up to the peer's close, at most limit bytes.
    std::string ReadToEnd(std::size_t limit);
    // Drops what has arrived and not been read.
    void DiscardInput();
    // The limit of each later wait for the peer; 0: no limit.
    void SetIoTimeout(std::chrono::milliseconds timeout) { options_.IoTimeout = timeout; }
    // Bounds every later wait by a point in time as well, so that a peer that sends a byte now and then cannot stretch
    // an exchange without end: once it has passed, a wait fails with this message (a time-out). Cleared by
    // ClearDeadline.
    void SetDeadline(std::chrono::steady_clock::time_point deadline, std::string message);
    void ClearDeadline() { deadline_.reset(); }
    // The error of a wait that ran out of the time-out: the peer sent nothing for that long.
    [[nodiscard]] platform::NetworkError Silence() const;

    // Thread-safe: ends the running wait and every later one.
    void Abort() noexcept;
    // True while the connection is up and the peer has not closed it; never throws. Not to be called while another
    // thread uses the stream.
    [[nodiscard]] bool IsOpen() noexcept;
    // Sends the TLS close notice when there is a session, then closes the connection.
    void Shutdown() noexcept;

private:
    // Waits for data and appends it to the buffer; false on time-out, throws when closed.
    bool Fill();
    void WaitFor(platform::TcpSocket::Direction direction, const char* what);
    // Waits for the socket within the time-out and the deadline; false when the time-out passed, throws when the
    // deadline did.
    bool WaitPeer(platform::TcpSocket::Direction direction);
    // The time left before the deadline; throws when none is left.
    [[nodiscard]] std::chrono::milliseconds BeforeDeadline() const;
    void Handshake(bool server);
    [[noreturn]] void Fail(const std::string& what, int result);

    TZelNetOptions options_;
    std::unique_ptr<platform::TcpSocket> socket_;
    TZelSslContext context_{nullptr, nullptr};
    ssl_st* session_ = nullptr;
    std::string buffer_;
    std::size_t start_ = 0; // first unread byte of buffer_
    bool server_ = false;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    std::string deadlineMessage_;
};
