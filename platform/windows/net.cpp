// Winsock before windows.h: windows.h would bring the old socket header along.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/net.h"

#include <array>
#include <memory>

#include "platform/windows/wide.h"

namespace platform {
namespace {

// Started once for the process; it stays up until the process ends.
bool StartWinsock() {
    static const bool started = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

} // namespace

std::optional<std::string> UdpExchange(const std::string& host, std::uint16_t port, std::string_view request,
                                       std::chrono::milliseconds timeout) {
    if (!StartWinsock()) return std::nullopt;
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    ADDRINFOW* found = nullptr;
    if (::GetAddrInfoW(windows::Widen(host).c_str(), std::to_wstring(port).c_str(), &hints, &found) != 0)
        return std::nullopt;
    const std::unique_ptr<ADDRINFOW, decltype(&::FreeAddrInfoW)> addresses(found, &::FreeAddrInfoW);

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (const ADDRINFOW* address = found; address != nullptr; address = address->ai_next) {
        // Not inheritable: no started program holds it.
        const SOCKET socket = ::WSASocketW(address->ai_family, address->ai_socktype, address->ai_protocol, nullptr, 0,
                                           WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
        if (socket == INVALID_SOCKET) continue;
        const std::unique_ptr<const SOCKET, void (*)(const SOCKET*)> closer(&socket,
                                                                            [](const SOCKET* s) { ::closesocket(*s); });
        // Connected, so that only datagrams from that address and port are taken.
        if (::connect(socket, address->ai_addr, static_cast<int>(address->ai_addrlen)) != 0) continue;
        if (::send(socket, request.data(), static_cast<int>(request.size()), 0) != static_cast<int>(request.size()))
            continue;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            WSAPOLLFD wait{socket, POLLRDNORM, 0};
            const int ready = ::WSAPoll(&wait, 1, static_cast<INT>(left.count()));
            if (ready <= 0) return std::nullopt;
            std::array<char, 65536> buffer{};
            const int got = ::recv(socket, buffer.data(), static_cast<int>(buffer.size()), 0);
            // Refused (the system reports the refusal of the earlier datagram here): the next address may do
            // better. A datagram too large for the buffer is no answer either.
            if (got < 0) break;
            return std::string(buffer.data(), static_cast<std::size_t>(got));
        }
    }
    return std::nullopt;
}

void ShutdownSocket(int socket) noexcept {
    if (socket < 0) return;
    const auto handle = static_cast<SOCKET>(socket);
    ::shutdown(handle, SD_BOTH);
    // A thread blocked in a receive on the socket is not woken by the shutdown alone.
    ::CancelIoEx(reinterpret_cast<HANDLE>(handle), nullptr);
}

} // namespace platform
