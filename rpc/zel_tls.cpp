#include "rpc/zel_tls.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <memory>
#include <string>

#include "platform/certificates.h"
#include "rpc/zel_rpcerror.h"

namespace {

platform::TcpSocket* SocketOf(BIO* bio) {
    return static_cast<platform::TcpSocket*>(BIO_get_data(bio));
}

int BioWrite(BIO* bio, const char* data, int size) {
    BIO_clear_retry_flags(bio);
    try {
        const auto sent = SocketOf(bio)->Send(data, static_cast<std::size_t>(size));
        if (sent == 0) {
            BIO_set_retry_write(bio);
            return -1;
        }
        return static_cast<int>(sent);
    } catch (const std::exception&) {
        return -1;
    }
}

int BioRead(BIO* bio, char* data, int size) {
    BIO_clear_retry_flags(bio);
    try {
        const auto received = SocketOf(bio)->Receive(data, static_cast<std::size_t>(size));
        if (received < 0) {
            BIO_set_retry_read(bio);
            return -1;
        }
        return static_cast<int>(received);
    } catch (const std::exception&) {
        return -1;
    }
}

long BioControl(BIO* /*bio*/, int command, long /*number*/, void* /*pointer*/) {
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int BioCreate(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
}

BIO_METHOD* SocketBioMethod() {
    static BIO_METHOD* const method = [] {
        BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "zel socket");
        BIO_meth_set_write(made, BioWrite);
        BIO_meth_set_read(made, BioRead);
        BIO_meth_set_ctrl(made, BioControl);
        BIO_meth_set_create(made, BioCreate);
        return made;
    }();
    return method;
}

std::string LastErrors() {
    std::string text;
    while (const unsigned long error = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(error, buffer, sizeof buffer);
        if (!text.empty()) text += "; ";
        text += buffer;
    }
    return text;
}

// Trusts every certificate of a PEM text; one that OpenSSL cannot read or holds already is passed over.
void AddCertificates(X509_STORE* store, const std::string& pem) {
    if (pem.empty()) return;
    const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                        &BIO_free);
    if (!bio) return;
    while (X509* certificate = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        X509_STORE_add_cert(store, certificate);
        X509_free(certificate);
    }
    ERR_clear_error();
}

} // namespace

void ZelApplyTlsPolicy(ssl_ctx_st* context, const std::filesystem::path& caFile) {
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    AddCertificates(SSL_CTX_get_cert_store(context), platform::SystemRootCertificatesPem());
    if (caFile.empty()) return;
    ERR_clear_error();
    // UTF-8, which OpenSSL's file functions take on Windows as well (where string() would be the code page's).
    const auto utf8 = caFile.u8string();
    const std::string name(utf8.begin(), utf8.end());
    if (SSL_CTX_load_verify_locations(context, name.c_str(), nullptr) != 1)
        throw EZelTransportError("Cannot read the trusted certificates of " + caFile.string() + ": " + LastErrors());
}

TZelSslContext ZelNewClientContext(const std::filesystem::path& caFile) {
    TZelSslContext context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    if (!context) throw EZelTransportError("Cannot create a TLS context: " + LastErrors());
    SSL_CTX_set_default_verify_paths(context.get());
    SSL_CTX_set_mode(context.get(), SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    ZelApplyTlsPolicy(context.get(), caFile);
    return context;
}

ssl_st* ZelNewSession(ssl_ctx_st* context, platform::TcpSocket& socket) {
    SSL* session = SSL_new(context);
    if (session == nullptr) throw EZelTransportError("Cannot create a TLS session: " + LastErrors());
    BIO* bio = BIO_new(SocketBioMethod());
    BIO_set_data(bio, &socket);
    SSL_set_bio(session, bio, bio);
    return session;
}

std::string ZelExplainTlsText(const std::string& libraryText) {
    // What OpenSSL reads when the first bytes back are plain text: an HTTP or RPCP answer, or a server's greeting.
    for (const char* plain : {"wrong version number", "packet length too long", "http request"})
        if (libraryText.find(plain) != std::string::npos)
            return "the server does not answer with TLS on this port; switch encryption off or choose its encrypted "
                   "port (" +
                   libraryText + ")";
    return libraryText;
}

std::string ZelTlsErrorText(ssl_st* session, int result) {
    const long verify = SSL_get_verify_result(session);
    if (verify != X509_V_OK) {
        ERR_clear_error();
        return std::string("the server's certificate was refused: ") + X509_verify_cert_error_string(verify);
    }
    auto text = LastErrors();
    if (!text.empty()) return ZelExplainTlsText(text);
    switch (SSL_get_error(session, result)) {
        case SSL_ERROR_ZERO_RETURN: return "the peer closed the connection";
        case SSL_ERROR_SYSCALL: return "the connection was closed or aborted";
        default: return "TLS failure";
    }
}
