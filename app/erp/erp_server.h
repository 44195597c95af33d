#pragma once

// Where the ERP's server listens, and the client configuration that the library connects with.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/erp/erp_connection.h"

struct TErpServerAddress {
    std::string Host;
    std::string Instance; // empty for the default instance
    std::uint16_t Port = 1433;
    // Why the port is the default one although an instance was named: the SQL Browser did not answer, or knew no
    // such instance. Said with a failed connect, which otherwise names neither.
    std::string BrowserNote;
};

// Splits "host\instance" and checks both, for they go into a configuration file: a host is letters, digits, ".",
// "-", "_" and ":" (IPv6), an instance letters, digits, "_", "$" and "#". Throws EErpError for anything else and
// for a port outside 1 to 65535.
TErpServerAddress ParseErpServer(std::string_view host, std::int32_t port);

// The TCP port of instance from a SQL Browser answer, or nullopt when it names none.
std::optional<std::uint16_t> BrowserAnswerPort(std::string_view answer, std::string_view instance);

// A named instance on the default port asks the host's SQL Browser for its own port, and keeps 1433 when the
// Browser gives none within timeout; any other port is used as it is.
TErpServerAddress ResolveErpServer(const TErpConnectionSettings& settings, std::chrono::milliseconds timeout);

// The library's configuration of one server, named section: always TDS 7.4, encrypted, the certificate verified
// against caFile (empty: the system's store) and the host name, UTF-8 towards the program. Throws EErpError for a CA
// file name that the configuration cannot hold.
std::string ErpServerConfig(std::string_view section, const TErpServerAddress& address,
                            const std::filesystem::path& caFile, std::int32_t connectTimeout,
                            std::int32_t queryTimeout);
