#pragma once

#include <cstdint>

// Names both a client's transport and the encoding of its values.
enum TZelRpcProtocolKind : std::uint8_t {
    pkRpcp = 0,    // binary RPCP over TCP, optionally TLS
    pkXmlRpc = 1,  // XML-RPC over HTTP or HTTPS
    pkJsonRpc = 2, // JSON-RPC 1.1 over HTTP or HTTPS
};
