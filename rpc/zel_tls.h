#pragma once

// The one TLS policy of every connection to the groupware server and the maker's services: TLS 1.2 at least, the
// server's chain checked against the system's store and the deployment's own certificates, the host name checked.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/socket.h"

struct ssl_ctx_st;
struct ssl_st;

using TZelSslContext = std::unique_ptr<ssl_ctx_st, void (*)(ssl_ctx_st*)>;

// A client context that trusts the system's store and, when caFile is not empty, the PEM certificates in it. Throws
// EZelTransportError when caFile cannot be read.
TZelSslContext ZelNewClientContext(const std::filesystem::path& caFile);
// Applies the policy to a context that a library made: verification on, TLS 1.2 at least, caFile trusted beside what
// the context trusts already. Throws like ZelNewClientContext.
void ZelApplyTlsPolicy(ssl_ctx_st* context, const std::filesystem::path& caFile);

// A TLS session over socket: its reads and writes go through the socket, so they never block, never raise a signal
// and end when the socket is aborted. The socket must outlive the session.
ssl_st* ZelNewSession(ssl_ctx_st* context, platform::TcpSocket& socket);

// The reason of the last failure of a TLS operation on session, for an exception's message.
std::string ZelTlsErrorText(ssl_st* session, int result);

// The TLS library's text of a failure, after what it means where the library's words say nothing to an
// administrator (a server that answers without TLS is "wrong version number").
std::string ZelExplainTlsText(const std::string& libraryText);
