#include "platform/net.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>

namespace platform {

std::optional<std::string> UdpExchange(const std::string& host, std::uint16_t port, std::string_view request,
                                       std::chrono::milliseconds timeout) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return std::nullopt;
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
        const int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (fd < 0) continue;
        const std::unique_ptr<const int, void (*)(const int*)> closer(&fd, [](const int* f) { ::close(*f); });
        // Connected, so that only datagrams from that address and port are taken.
        if (::connect(fd, address->ai_addr, address->ai_addrlen) != 0) continue;
        if (::send(fd, request.data(), request.size(), 0) != static_cast<ssize_t>(request.size())) continue;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd wait{fd, POLLIN, 0};
            const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return std::nullopt;
            std::array<char, 65536> buffer{};
            const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (got < 0 && errno == EINTR) continue;
            // Refused (nothing listens there): the next address may do better.
            if (got < 0) break;
            return std::string(buffer.data(), static_cast<std::size_t>(got));
        }
    }
    return std::nullopt;
}

void ShutdownSocket(int socket) noexcept {
    if (socket >= 0) ::shutdown(socket, SHUT_RDWR);
}

} // namespace platform
