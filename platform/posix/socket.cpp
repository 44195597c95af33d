#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

#ifdef MSG_NOSIGNAL
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = 0; // SO_NOSIGPIPE is set on the socket instead
#endif

constexpr int kBufferSize = 32768;

std::string ErrorText(int error) {
    return std::strerror(error); // NOLINT(concurrency-mt-unsafe): messages only, never parsed
}

int Fd(std::intptr_t handle) {
    return static_cast<int>(handle);
}

void CloseHandle(std::intptr_t& handle) noexcept {
    if (handle >= 0) ::close(Fd(handle));
    handle = -1;
}

void SetNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// The wake-up channel: a pipe whose read end turns readable for good once a byte was written.
void MakeWakeChannel(std::intptr_t& readEnd, std::intptr_t& writeEnd) {
    int fds[2];
    if (::pipe(fds) != 0) throw NetworkError("Cannot create a wake-up channel: " + ErrorText(errno));
    SetNonBlocking(fds[0]);
    SetNonBlocking(fds[1]);
    readEnd = fds[0];
    writeEnd = fds[1];
}

void Wake(std::intptr_t writeEnd) noexcept {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(Fd(writeEnd), &byte, 1);
}

int PollTimeout(std::chrono::milliseconds timeout) {
    if (timeout.count() <= 0) return -1;
    return static_cast<int>(std::min<std::chrono::milliseconds::rep>(timeout.count(), 1 << 30));
}

// Waits for events on fd or the wake channel; returns the events of fd, 0 on time-out, throws when woken.
short PollWithWake(int fd, short events, std::intptr_t wakeRead, std::chrono::milliseconds timeout) {
    pollfd fds[2] = {{fd, events, 0}, {Fd(wakeRead), POLLIN, 0}};
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto left = timeout;
        if (timeout.count() > 0) {
            left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return 0;
        }
        const int result = ::poll(fds, 2, PollTimeout(left));
        if (result < 0) {
            if (errno == EINTR) continue;
            throw NetworkError("Waiting on the connection failed: " + ErrorText(errno));
        }
        if (fds[1].revents != 0) throw NetworkError("The connection was aborted.", NetworkError::Kind::Aborted);
        if (result == 0) {
            if (timeout.count() > 0) return 0;
            continue;
        }
        return fds[0].revents;
    }
}

// Name resolution cannot be interrupted, so it runs in a thread of its own that the waiting side may leave behind
// when it is aborted or times out; the shared state outlives whichever side ends last.
struct Resolution {
    std::mutex lock;
    bool done = false;
    int error = 0;
    std::vector<sockaddr_storage> addresses;
    std::vector<socklen_t> lengths;
    std::intptr_t signalRead = -1, signalWrite = -1;
    ~Resolution() {
        CloseHandle(signalRead);
        CloseHandle(signalWrite);
    }
};

void Resolve(const std::string& host, std::uint16_t port, AddressFamily family, std::intptr_t wakeRead,
             std::chrono::milliseconds timeout, std::vector<sockaddr_storage>& addresses,
             std::vector<socklen_t>& lengths) {
    addrinfo hints{};
    hints.ai_family = family == AddressFamily::IPv6 ? AF_INET6 : AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    const auto service = std::to_string(port);

    auto state = std::make_shared<Resolution>();
    MakeWakeChannel(state->signalRead, state->signalWrite);
    std::thread([state, host, service, hints] {
        addrinfo* found = nullptr;
        const int error = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
        const std::lock_guard guard(state->lock);
        state->error = error;
        for (auto* entry = found; entry != nullptr; entry = entry->ai_next) {
            sockaddr_storage address{};
            std::memcpy(&address, entry->ai_addr, entry->ai_addrlen);
            state->addresses.push_back(address);
            state->lengths.push_back(entry->ai_addrlen);
        }
        if (found != nullptr) ::freeaddrinfo(found);
        state->done = true;
        Wake(state->signalWrite);
    }).detach();

    if (PollWithWake(Fd(state->signalRead), POLLIN, wakeRead, timeout) == 0)
        throw NetworkError("Resolving " + host + " timed out.", NetworkError::Kind::TimedOut);
    const std::lock_guard guard(state->lock);
    if (state->error != 0 || state->addresses.empty())
        throw NetworkError("Cannot resolve host " + host + ": " + ::gai_strerror(state->error));
    addresses = state->addresses;
    lengths = state->lengths;
}

} // namespace

TcpSocket::TcpSocket() {
    MakeWakeChannel(wakeRead_, wakeWrite_);
}

TcpSocket::~TcpSocket() {
    CloseHandle(handle_);
    CloseHandle(wakeRead_);
    CloseHandle(wakeWrite_);
}

void TcpSocket::Adopt(std::intptr_t handle) {
    handle_ = handle;
    SetNonBlocking(Fd(handle_));
    const int one = 1;
    ::setsockopt(Fd(handle_), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
#ifdef SO_NOSIGPIPE
    ::setsockopt(Fd(handle_), SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one);
#endif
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
    std::vector<socklen_t> lengths;
    Resolve(host, port, family, wakeRead_, timeout, addresses, lengths);

    std::string lastError = "no address";
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const int fd = ::socket(addresses[i].ss_family, SOCK_STREAM, 0);
        if (fd < 0) {
            lastError = ErrorText(errno);
            continue;
        }
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kBufferSize, sizeof kBufferSize);
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kBufferSize, sizeof kBufferSize);
        Adopt(fd);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addresses[i]), lengths[i]) == 0) return;
        if (errno != EINPROGRESS) {
            lastError = ErrorText(errno);
            CloseHandle(handle_);
            continue;
        }
        try {
            if (PollWithWake(fd, POLLOUT, wakeRead_, left()) == 0) {
                CloseHandle(handle_);
                throw NetworkError("Connecting to " + where + " timed out.", NetworkError::Kind::TimedOut);
            }
        } catch (...) {
            CloseHandle(handle_);
            throw;
        }
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error == 0) return;
        lastError = ErrorText(error);
        CloseHandle(handle_);
    }
    throw NetworkError("Could not connect to " + where + ": " + lastError + ".");
}

bool TcpSocket::Wait(Direction direction, std::chrono::milliseconds timeout) {
    if (handle_ < 0) throw NetworkError("Not connected.");
    const short events = direction == Direction::Read ? POLLIN : POLLOUT;
    // Readiness includes hang-up and error: the next Send or Receive then reports what happened.
    return PollWithWake(Fd(handle_), events, wakeRead_, timeout) != 0;
}

std::size_t TcpSocket::Send(const char* data, std::size_t size) {
    if (aborted_) throw NetworkError("The connection was aborted.", NetworkError::Kind::Aborted);
    for (;;) {
        const auto sent = ::send(Fd(handle_), data, size, kSendFlags);
        if (sent >= 0) return static_cast<std::size_t>(sent);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        if (errno == EPIPE || errno == ECONNRESET) throw NetworkError("The connection was closed by the peer.");
        throw NetworkError("Sending failed: " + ErrorText(errno));
    }
}

std::ptrdiff_t TcpSocket::Receive(char* data, std::size_t size) {
    if (aborted_) throw NetworkError("The connection was aborted.", NetworkError::Kind::Aborted);
    for (;;) {
        const auto received = ::recv(Fd(handle_), data, size, 0);
        if (received >= 0) return received;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return -1;
        if (errno == ECONNRESET) throw NetworkError("The connection was reset by the peer.");
        throw NetworkError("Receiving failed: " + ErrorText(errno));
    }
}

void TcpSocket::Abort() noexcept {
    aborted_ = true;
    Wake(wakeWrite_);
}

bool TcpSocket::IsOpen() const noexcept {
    return handle_ >= 0 && !aborted_ && IsSocketOpen(handle_);
}

void TcpSocket::DiscardInput() noexcept {
    if (handle_ < 0) return;
    char scratch[4096];
    while (::recv(Fd(handle_), scratch, sizeof scratch, MSG_DONTWAIT) > 0) {
    }
}

bool TcpSocket::HasInput() const noexcept {
    return SocketHasInput(handle_);
}

bool SocketHasInput(std::intptr_t handle) noexcept {
    if (handle < 0) return false;
    pollfd fd{Fd(handle), POLLIN, 0};
    return ::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

bool IsSocketOpen(std::intptr_t handle) noexcept {
    if (handle < 0) return false;
    pollfd fd{Fd(handle), POLLIN, 0};
    if (::poll(&fd, 1, 0) < 0) return false;
    if ((fd.revents & (POLLERR | POLLNVAL)) != 0) return false;
    if ((fd.revents & (POLLIN | POLLHUP)) == 0) return true;
    char byte = 0;
    const auto peeked = ::recv(Fd(handle), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (peeked > 0) return true;
    return peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

std::intptr_t OpenSocketHandle(int family, int type, int protocol) noexcept {
    const int fd = ::socket(family, type, protocol);
    if (fd >= 0) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

void CloseSocketHandle(std::intptr_t handle) noexcept {
    CloseHandle(handle);
}

TcpListener::TcpListener(AddressFamily family, std::uint16_t port) {
    MakeWakeChannel(wakeRead_, wakeWrite_);
    const bool v6 = family == AddressFamily::IPv6;
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw NetworkError("Cannot create a listening socket: " + ErrorText(errno));
    handle_ = fd;
    SetNonBlocking(fd);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_storage address{};
    socklen_t length = 0;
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
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const auto error = ErrorText(errno);
        CloseHandle(handle_);
        CloseHandle(wakeRead_);
        CloseHandle(wakeWrite_);
        throw NetworkError("Cannot listen on the loopback address: " + error);
    }
    port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                     : reinterpret_cast<sockaddr_in&>(address).sin_port);
}

TcpListener::~TcpListener() {
    CloseHandle(handle_);
    CloseHandle(wakeRead_);
    CloseHandle(wakeWrite_);
}

std::unique_ptr<TcpSocket> TcpListener::Accept(std::chrono::milliseconds timeout) {
    try {
        if (PollWithWake(Fd(handle_), POLLIN, wakeRead_, timeout) == 0) return nullptr;
    } catch (const NetworkError&) {
        return nullptr;
    }
    const int fd = ::accept(Fd(handle_), nullptr, nullptr);
    if (fd < 0) return nullptr;
    auto socket = std::make_unique<TcpSocket>();
    socket->Adopt(fd);
    return socket;
}

void TcpListener::Abort() noexcept {
    Wake(wakeWrite_);
}

} // namespace platform
