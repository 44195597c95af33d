#pragma once

// TCP connections whose every wait another thread can end at once. The socket is non-blocking; a wait watches the
// socket together with a wake-up channel, so Abort from any thread ends a blocked connect, read or write at once
// and makes every later wait fail. Writing to a peer that has gone never raises a signal.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/network_error.h"

namespace platform {

enum class AddressFamily : std::uint8_t { IPv4, IPv6 };

class TcpSocket {
public:
    // An unconnected socket; its wake-up channel exists from here on, so Abort works before Connect too.
    TcpSocket();
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Resolves host within the family and connects to the first address that answers. A timeout of 0 leaves the
    // limit to the system. Throws NetworkError.
    void Connect(const std::string& host, std::uint16_t port, AddressFamily family, std::chrono::milliseconds timeout);

    enum class Direction : std::uint8_t { Read, Write };
    // Waits until the socket can be read or written; false when the time-out passed (0: no limit). Throws
    // NetworkError when aborted.
    bool Wait(Direction direction, std::chrono::milliseconds timeout);

    // Never block. Send gives the bytes taken, 0 when the send buffer is full. Receive gives the bytes read, 0 when
    // the peer closed the connection, -1 when nothing is there yet. Both throw NetworkError on a failed connection.
    std::size_t Send(const char* data, std::size_t size);
    std::ptrdiff_t Receive(char* data, std::size_t size);

    // Thread-safe and sticky: wakes every wait of this socket now and later with an "aborted" NetworkError.
    void Abort() noexcept;
    [[nodiscard]] bool Aborted() const noexcept { return aborted_.load(); }

    // True while connected and the peer has not closed its side; never throws and never consumes data.
    [[nodiscard]] bool IsOpen() const noexcept;
    // Drops bytes that have arrived and not been read.
    void DiscardInput() noexcept;
    // True when bytes (or the peer's close) are waiting to be read; never waits.
    [[nodiscard]] bool HasInput() const noexcept;

    // The system's handle, for libraries that take one.
    [[nodiscard]] std::intptr_t Handle() const noexcept { return handle_; }

private:
    friend class TcpListener;
    void Adopt(std::intptr_t handle);

    std::intptr_t handle_ = -1;
    std::intptr_t wakeRead_ = -1;
    std::intptr_t wakeWrite_ = -1;
    std::atomic<bool> aborted_{false};
};

// True while the connection behind a handle that a library opened is up and not closed by the peer.
bool IsSocketOpen(std::intptr_t handle) noexcept;
// True when bytes (or the peer's end) wait to be read on a handle that a library opened; never waits.
bool SocketHasInput(std::intptr_t handle) noexcept;
// A new socket handle for a library that connects it itself, closed by CloseSocketHandle; -1 on failure. The handle is
// not inherited by child processes.
std::intptr_t OpenSocketHandle(int family, int type, int protocol) noexcept;
// Closes a handle that a library opened and leaves to its user to close.
void CloseSocketHandle(std::intptr_t handle) noexcept;

// A listening socket on a loopback address, for servers that only this machine may reach.
class TcpListener {
public:
    // Port 0 takes a free port; Port() tells which.
    explicit TcpListener(AddressFamily family = AddressFamily::IPv4, std::uint16_t port = 0);
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    [[nodiscard]] std::uint16_t Port() const noexcept { return port_; }
    // The next connection; null when the time-out passed or the listener was aborted.
    std::unique_ptr<TcpSocket> Accept(std::chrono::milliseconds timeout);
    void Abort() noexcept;

private:
    std::intptr_t handle_ = -1;
    std::uint16_t port_ = 0;
    std::intptr_t wakeRead_ = -1;
    std::intptr_t wakeWrite_ = -1;
};

} // namespace platform
