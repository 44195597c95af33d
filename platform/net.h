#pragma once

// Small pieces of networking that a library cannot do for the program.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Sends request as one datagram to host:port and gives the first datagram that comes back from there within
// timeout, or nullopt (no such host, no answer). Host is a name or a numeric address.
std::optional<std::string> UdpExchange(const std::string& host, std::uint16_t port, std::string_view request,
                                       std::chrono::milliseconds timeout);

// Ends all traffic on a connected socket that another thread may be blocked on, which then returns at once. The
// socket stays open: its owner still closes it.
void ShutdownSocket(int socket) noexcept;

} // namespace platform
