#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform {

// A connection failed, timed out, was closed by the peer or aborted.
class NetworkError : public std::runtime_error {
public:
    enum class Kind : std::uint8_t { Failed, TimedOut, Aborted };
    explicit NetworkError(const std::string& message, Kind kind = Kind::Failed)
        : std::runtime_error(message), kind_(kind) {}
    [[nodiscard]] Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

} // namespace platform
