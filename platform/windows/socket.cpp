// Winsock before windows.h: windows.h would bring the old socket header along.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/socket.h"
#include "platform/windows/wide.h"

namespace platform {

namespace {

constexpr int kBufferSize = 32768;

// Winsock is started once for the process and stays up until it ends.
void StartWinsock() {
    static const bool started = [] {
        WSADATA data{};
        if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) throw NetworkError("Cannot start Winsock.");
        return true;
    }();
    (void)started;
}

std::string ErrorText(int error) {
    return windows::ErrorText(static_cast<DWORD>(error));
}

SOCKET Sock(std::intptr_t handle) {
    return static_cast<SOCKET>(handle);
}

std::intptr_t AsHandle(SOCKET socket) {
    return socket == INVALID_SOCKET ? -1 : static_cast<std::intptr_t>(socket);
}

void CloseHandle(std::intptr_t& handle) noexcept {
    if (handle >= 0) ::closesocket(Sock(handle));
    handle = -1;
}

SOCKET NewSocket(int family, int type, int protocol) {
    // Not inherited: a started program must not keep our connections open.
    return ::WSASocketW(family, type, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

void SetNonBlocking(SOCKET socket) {
    u_long one = 1;
    ::ioctlsocket(socket, FIONBIO, &one);
}

// The abort event: a loopback datagram socket connected to itself. Waking sends it one datagram, which is never
// read, so it stays readable for good and every wait that watches it ends at once.
void MakeWakeChannel(std::intptr_t& readEnd, std::intptr_t& writeEnd) {
    StartWinsock();
    const SOCKET socket = NewSocket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (socket == INVALID_SOCKET)
        throw NetworkError("Cannot create a wake-up channel: " + ErrorText(::WSAGetLastError()));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        const int error = ::WSAGetLastError();
        ::closesocket(socket);
        throw NetworkError("Cannot create a wake-up channel: " + ErrorText(error));
    }
    SetNonBlocking(socket);
    readEnd = AsHandle(socket);
    writeEnd = -1; // the same socket does both
}

void Wake(std::intptr_t channel) noexcept {
    const char byte = 1;
    ::send(Sock(channel), &byte, 1, 0);
}

// Waits for events on socket or the wake channel; returns the events of socket, 0 on time-out, throws when woken.
// A connecting socket is checked for a failed connection between slices of waiting, since some versions of
// WSAPoll never report one.
short PollWithWake(SOCKET socket, short events, std::intptr_t wake, std::chrono::milliseconds timeout,
                   bool connecting = false) {
    WSAPOLLFD fds[2] = {{socket, events, 0}, {Sock(wake), POLLRDNORM, 0}};
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int slice = -1;
        if (timeout.count() > 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return 0;
            slice = static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 1 << 30));
        }
        if (connecting) slice = slice < 0 ? 250 : std::min(slice, 250);
        fds[0].revents = 0;
        fds[1].revents = 0;
        const int result = ::WSAPoll(fds, 2, slice);
        if (result < 0) throw NetworkError("Waiting on the connection failed: " + ErrorText(::WSAGetLastError()));
        if (fds[1].revents != 0) throw NetworkError("The connection was aborted.", NetworkError::Kind::Aborted);
        if (result > 0) return fds[0].revents;
        if (connecting) {
            int error = 0;
            int length = sizeof error;
            if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 && error != 0)
                return POLLERR;
        }
    }
}

// Name resolution cannot be interrupted, so it runs in a thread of its own that the waiting side may leave behind
// when it is aborted or times out; the shared state outlives whichever side ends last.
struct Resolution {
    std::mutex lock;
    int error = 0;
    std::vector<sockaddr_storage> addresses;
    std::vector<int> lengths;
    std::intptr_t signal = -1, unused = -1;
    ~Resolution() { CloseHandle(signal); }
};

void Resolve(const std::string& host, std::uint16_t port, AddressFamily family, std::intptr_t wake,
             std::chrono::milliseconds timeout, std::vector<sockaddr_storage>& addresses, std::vector<int>& lengths) {
    addrinfoW hints{};
    hints.ai_family = family == AddressFamily::IPv6 ? AF_INET6 : AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    const auto service = std::to_wstring(port);

    auto state = std::make_shared<Resolution>();
    MakeWakeChannel(state->signal, state->unused);
    std::thread([state, host = windows::Widen(host), service, hints] {
        addrinfoW* found = nullptr;
        const int error = ::GetAddrInfoW(host.c_str(), service.c_str(), &hints, &found);
        const std::lock_guard guard(state->lock);
        state->error = error;
        for (auto* entry = found; entry != nullptr; entry = entry->ai_next) {
            sockaddr_storage address{};
            std::memcpy(&address, entry->ai_addr, entry->ai_addrlen);
            state->addresses.push_back(address);
            state->lengths.push_back(static_cast<int>(entry->ai_addrlen));
        }
        if (found != nullptr) ::FreeAddrInfoW(found);
        Wake(state->signal);
    }).detach();

    if (PollWithWake(Sock(state->signal), POLLRDNORM, wake, timeout) == 0)
        throw NetworkError("Resolving " + host + " timed out.", NetworkError::Kind::TimedOut);
    const std::lock_guard guard(state->lock);
    if (state->error != 0 || state->addresses.empty())
        throw NetworkError("Cannot resolve host " + host + ": " + ErrorText(state->error));
    addresses = state->addresses;
    lengths = state->lengths;
}

bool IsClosedByPeer(int error) {
    return error == WSAECONNRESET || error == WSAECONNABORTED || error == WSAESHUTDOWN || error == WSAENOTCONN;
}

} // namespace

TcpSocket::TcpSocket() {
    MakeWakeChannel(wakeRead_, wakeWrite_);
}

TcpSocket::~TcpSocket() {
    CloseHandle(handle_);
    CloseHandle(wakeRead_);
}

void TcpSocket::Adopt(std::intptr_t handle) {
    handle_ = handle;
    SetNonBlocking(Sock(handle_));
    const BOOL one = TRUE;
    ::setsockopt(Sock(handle_), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
}

void TcpSocket::Connect(const std::string& host, std::uint16_t port, AddressFamily family,
                        std::chrono::milliseconds timeout) {
    CloseHandle(handle_);
    const auto start = std::chrono::steady_clock::now();
    const auto left = [&] {
        if (timeout.count() <= 0) return std::chrono::milliseconds(0);
        const auto rest =
            timeout - std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        return std::max(rest, std::chrono::milliseconds(1));
    };
    const auto where = host + ":" + std::to_string(port);

    std::vector<sockaddr_storage> addresses;
    std::vector<int> lengths;
    Resolve(host, port, family, wakeRead_, timeout, addresses, lengths);

    std::string lastError = "no address";
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const SOCKET socket = NewSocket(addresses[i].ss_family, SOCK_STREAM, IPPROTO_TCP);
        if (socket == INVALID_SOCKET) {
            lastError = ErrorText(::WSAGetLastError());
            continue;
        }
        ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&kBufferSize), sizeof kBufferSize);
        ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&kBufferSize), sizeof kBufferSize);
        Adopt(AsHandle(socket));
        if (::connect(socket, reinterpret_cast<const sockaddr*>(&addresses[i]), lengths[i]) == 0) return;
        if (const int error = ::WSAGetLastError(); error != WSAEWOULDBLOCK) {
            lastError = ErrorText(error);
            CloseHandle(handle_);
            continue;
        }
        try {
            if (PollWithWake(socket, POLLWRNORM, wakeRead_, left(), true) == 0) {
                CloseHandle(handle_);
                throw NetworkError("Connecting to " + where + " timed out.", NetworkError::Kind::TimedOut);
            }
        } catch (...) {
            CloseHandle(handle_);
            throw;
        }
        int error = 0;
        int length = sizeof error;
        ::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
        if (error == 0) return;
        lastError = ErrorText(error);
        CloseHandle(handle_);
    }
    throw NetworkError("Could not connect to " + where + ": " + lastError + ".");
}

bool TcpSocket::Wait(Direction direction, std::chrono::milliseconds timeout) {
    if (handle_ < 0) throw NetworkError("Not connected.");
    const short events = direction == Direction::Read ? POLLRDNORM : POLLWRNORM;
    // Readiness includes hang-up and error: the next Send or Receive then reports what happened.
    return PollWithWake(Sock(handle_), events, wakeRead_, timeout) != 0;
}

std::size_t TcpSocket::Send(const char* data, std::size_t size) {
    if (aborted_) throw NetworkError("The connection was aborted.", NetworkError::Kind::Aborted);
    const int chunk = static_cast<int>(std::min<std::size_t>(size, 1U << 30));
    const int sent = ::send(Sock(handle_), data, chunk, 0);
    if (sent >= 0) return static_cast<std::size_t>(sent);
    const int error = ::WSAGetLastError();
    if (error == WSAEWOULDBLOCK) return 0;
    if (IsClosedByPeer(error)) throw NetworkError("The connection was closed by the peer.");
    throw NetworkError("Sending failed: " + ErrorText(error));
}

std::ptrdiff_t TcpSocket::Receive(char* data, std::size_t size) {
    if (aborted_) throw NetworkError("The connection was aborted.", NetworkError::Kind::Aborted);
    const int chunk = static_cast<int>(std::min<std::size_t>(size, 1U << 30));
    const int received = ::recv(Sock(handle_), data, chunk, 0);
    if (received >= 0) return received;
    const int error = ::WSAGetLastError();
    if (error == WSAEWOULDBLOCK) return -1;
    if (IsClosedByPeer(error)) throw NetworkError("The connection was reset by the peer.");
    throw NetworkError("Receiving failed: " + ErrorText(error));
}

void TcpSocket::Abort() noexcept {
    aborted_ = true;
    Wake(wakeRead_);
}

bool TcpSocket::IsOpen() const noexcept {
    return handle_ >= 0 && !aborted_ && IsSocketOpen(handle_);
}

void TcpSocket::DiscardInput() noexcept {
    if (handle_ < 0) return;
    char scratch[4096];
    while (::recv(Sock(handle_), scratch, sizeof scratch, 0) > 0) {
    }
}

bool TcpSocket::HasInput() const noexcept {
    return SocketHasInput(handle_);
}

bool SocketHasInput(std::intptr_t handle) noexcept {
    if (handle < 0) return false;
    WSAPOLLFD fd{Sock(handle), POLLRDNORM, 0};
    return ::WSAPoll(&fd, 1, 0) > 0 && (fd.revents & (POLLRDNORM | POLLHUP | POLLERR)) != 0;
}

bool IsSocketOpen(std::intptr_t handle) noexcept {
    if (handle < 0) return false;
    WSAPOLLFD fd{Sock(handle), POLLRDNORM, 0};
    if (::WSAPoll(&fd, 1, 0) < 0) return false;
    if ((fd.revents & (POLLERR | POLLNVAL)) != 0) return false;
    if ((fd.revents & (POLLRDNORM | POLLHUP)) == 0) return true;
    // Readable: data (open) or the peer's end (closed). The socket may be a blocking one of a library, but a
    // readable socket never blocks here.
    char byte = 0;
    const int peeked = ::recv(Sock(handle), &byte, 1, MSG_PEEK);
    if (peeked > 0) return true;
    return peeked < 0 && ::WSAGetLastError() == WSAEWOULDBLOCK;
}

std::intptr_t OpenSocketHandle(int family, int type, int protocol) noexcept {
    try {
        StartWinsock();
    } catch (...) {
        return -1;
    }
    return AsHandle(NewSocket(family, type, protocol));
}

void CloseSocketHandle(std::intptr_t handle) noexcept {
    CloseHandle(handle);
}

TcpListener::TcpListener(AddressFamily family, std::uint16_t port) {
    MakeWakeChannel(wakeRead_, wakeWrite_);
    const bool v6 = family == AddressFamily::IPv6;
    const SOCKET socket = NewSocket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket == INVALID_SOCKET) {
        const int error = ::WSAGetLastError();
        CloseHandle(wakeRead_);
        throw NetworkError("Cannot create a listening socket: " + ErrorText(error));
    }
    handle_ = AsHandle(socket);
    SetNonBlocking(socket);
    // Exclusive: on Windows, SO_REUSEADDR would let another program take the port from under us.
    const BOOL one = TRUE;
    ::setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&one), sizeof one);
    sockaddr_storage address{};
    int length = 0;
    if (v6) {
        auto& in6 = reinterpret_cast<sockaddr_in6&>(address);
        in6.sin6_family = AF_INET6;
        in6.sin6_addr = in6addr_loopback;
        in6.sin6_port = htons(port);
        length = sizeof in6;
    } else {
        auto& in4 = reinterpret_cast<sockaddr_in&>(address);
        in4.sin_family = AF_INET;
        in4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        in4.sin_port = htons(port);
        length = sizeof in4;
    }
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(socket, 16) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const auto error = ErrorText(::WSAGetLastError());
        CloseHandle(handle_);
        CloseHandle(wakeRead_);
        throw NetworkError("Cannot listen on the loopback address: " + error);
    }
    port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                     : reinterpret_cast<sockaddr_in&>(address).sin_port);
}

TcpListener::~TcpListener() {
    CloseHandle(handle_);
    CloseHandle(wakeRead_);
}

std::unique_ptr<TcpSocket> TcpListener::Accept(std::chrono::milliseconds timeout) {
    try {
        if (PollWithWake(Sock(handle_), POLLRDNORM, wakeRead_, timeout) == 0) return nullptr;
    } catch (const NetworkError&) {
        return nullptr;
    }
    const SOCKET accepted = ::accept(Sock(handle_), nullptr, nullptr);
    if (accepted == INVALID_SOCKET) return nullptr;
    ::SetHandleInformation(reinterpret_cast<HANDLE>(accepted), HANDLE_FLAG_INHERIT, 0);
    auto socket = std::make_unique<TcpSocket>();
    socket->Adopt(AsHandle(accepted));
    return socket;
}

void TcpListener::Abort() noexcept {
    Wake(wakeRead_);
}

} // namespace platform
