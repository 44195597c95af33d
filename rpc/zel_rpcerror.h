#pragma once

// The exceptions of the RPC layer. A groupware failure is an EZelRpcError (or an EZelRpcUserError for the server's
// user errors); the application tells groupware failures from all others by these two classes. Transport failures
// (refused or lost connections, time-outs, TLS, HTTP status errors, an abort) are EZelTransportError, and protocol
// violations and local file problems are plain std::runtime_error.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/network_error.h"

class EZelRpcError : public std::runtime_error {
public:
    EZelRpcError(const std::string& message, std::int32_t errorCode) : std::runtime_error(message), code_(errorCode) {}
    [[nodiscard]] std::int32_t ErrorCode() const noexcept { return code_; }

private:
    std::int32_t code_;
};

// An error that the server reports as the user's: its codes arrive above 700 and are kept reduced by 700.
class EZelRpcUserError : public EZelRpcError {
public:
    using EZelRpcError::EZelRpcError;
};

// The one rule by which a server's error code becomes an exception: up to 700 an EZelRpcError with the code as it
// came, above 700 an EZelRpcUserError with the code reduced by 700 (so 701 arrives as user error 1).
[[noreturn]] void RaiseServerError(std::int32_t code, const std::string& message);

// The connection failed, timed out, was aborted or refused by TLS, or the HTTP server answered with an error status.
using EZelTransportError = platform::NetworkError;

// An HTTP answer whose status is not a success; StatusCode is the number of the status line.
class EZelHttpError : public EZelTransportError {
public:
    EZelHttpError(const std::string& statusLine, std::int32_t statusCode)
        : EZelTransportError(statusLine), status_(statusCode) {}
    [[nodiscard]] std::int32_t StatusCode() const noexcept { return status_; }

private:
    std::int32_t status_;
};
