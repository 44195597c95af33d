#include "tests/rpc/loopback.h"

#include <openssl/ssl.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <future>
#include <stdexcept>

namespace test {

namespace {

void Run(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
}

std::string Quote(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

void MakeKey(const std::filesystem::path& key) {
    Run("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out " + Quote(key));
}

void MakeSigned(const std::filesystem::path& dir, const std::string& name, const std::string& altNames) {
    const auto key = dir / (name + ".key");
    MakeKey(key);
    std::ofstream(dir / (name + ".ext")) << "subjectAltName=" << altNames << "\n";
    Run("openssl req -new -key " + Quote(key) + " -subj /CN=" + name + " -out " + Quote(dir / (name + ".csr")));
    Run("openssl x509 -req -in " + Quote(dir / (name + ".csr")) + " -CA " + Quote(dir / "ca.pem") + " -CAkey " +
        Quote(dir / "ca.key") + " -CAcreateserial -days 2 -extfile " + Quote(dir / (name + ".ext")) + " -out " +
        Quote(dir / (name + ".pem")));
}

} // namespace

Certificates::Certificates(const std::filesystem::path& dir) {
    MakeKey(dir / "ca.key");
    Run("openssl req -x509 -new -key " + Quote(dir / "ca.key") + " -subj '/CN=Loopback Test CA' -days 2 -out " +
        Quote(dir / "ca.pem"));
    MakeSigned(dir, "server", "DNS:localhost,IP:127.0.0.1,IP:::1");
    MakeSigned(dir, "other", "DNS:other.example");
    MakeKey(dir / "untrusted.key");
    Run("openssl req -x509 -new -key " + Quote(dir / "untrusted.key") +
        " -subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -days 2 -out " +
        Quote(dir / "untrusted.pem"));
    CaFile = dir / "ca.pem";
    ServerCert = dir / "server.pem";
    ServerKey = dir / "server.key";
    OtherNameCert = dir / "other.pem";
    OtherNameKey = dir / "other.key";
    UntrustedCert = dir / "untrusted.pem";
    UntrustedKey = dir / "untrusted.key";
}

LoopbackServer::LoopbackServer(Handler handler, platform::AddressFamily family, const TlsSetup* tls)
    : handler_(std::move(handler)), listener_(family) {
    if (tls != nullptr) {
        SSL_CTX* context = SSL_CTX_new(TLS_server_method());
        if (tls->MaxVersion != 0) {
            SSL_CTX_set_security_level(context, 0);
            SSL_CTX_set_min_proto_version(context, 0);
            SSL_CTX_set_max_proto_version(context, tls->MaxVersion);
        }
        if (SSL_CTX_use_certificate_file(context, tls->Cert.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_use_PrivateKey_file(context, tls->Key.c_str(), SSL_FILETYPE_PEM) != 1) {
            SSL_CTX_free(context);
            throw std::runtime_error("cannot load the server certificate");
        }
        context_ = context;
    }
    acceptor_ = std::thread([this] { Serve(); });
}

LoopbackServer::~LoopbackServer() {
    {
        const std::lock_guard guard(lock_);
        stopping_ = true;
        for (auto* stream : open_) stream->Abort();
    }
    listener_.Abort();
    acceptor_.join();
    for (auto& thread : threads_) thread.join();
    if (context_ != nullptr) SSL_CTX_free(static_cast<SSL_CTX*>(context_));
}

void LoopbackServer::Serve() {
    while (!stopping_) {
        auto socket = listener_.Accept(std::chrono::milliseconds(0));
        if (!socket) continue;
        ++accepted_;
        auto stream = std::make_shared<TZelNetStream>(std::move(socket), static_cast<SSL_CTX*>(context_),
                                                      std::chrono::milliseconds(0));
        {
            const std::lock_guard guard(lock_);
            if (stopping_) return;
            open_.push_back(stream.get());
        }
        threads_.emplace_back([this, stream] {
            try {
                stream->Open();
                handler_(*stream);
                stream->Shutdown();
            } catch (const std::exception&) {
            }
            const std::lock_guard guard(lock_);
            open_.erase(std::find(open_.begin(), open_.end(), stream.get()));
        });
    }
}

bool ReadRpcpRequest(TZelNetStream& connection, RpcpRequest& request) {
    std::optional<std::string> line;
    try {
        line = connection.ReadLine(65535);
    } catch (const std::exception&) {
        return false;
    }
    if (!line || !request.Header.LoadFromString(*line)) return false;
    request.Body.clear();
    connection.Read(request.Header.ContentLength,
                    [&](const char* data, std::size_t size) { request.Body.append(data, size); });
    if (request.Header.Compressed && request.Header.MessageType == 3) request.Body = Inflate(request.Body);
    return true;
}

void WriteRpcpResponse(TZelNetStream& connection, std::int32_t status, const std::string& body,
                       const std::string& message, bool compressed, const std::string& fileName, bool keepAlive) {
    TZelRpcpHeader header;
    header.MessageType = 4;
    header.KeepAlive = keepAlive;
    header.Status = status;
    header.Message = message;
    header.Compressed = compressed;
    header.FileName = fileName;
    header.ContentLength = static_cast<std::int32_t>(body.size());
    std::string line;
    header.SaveToString(line);
    connection.Write(line + "\n" + body);
}

void Trickle(TZelNetStream& connection, const std::string& data, std::chrono::milliseconds pause) {
    try {
        for (char byte : data) {
            connection.Write(std::string_view(&byte, 1));
            std::this_thread::sleep_for(pause);
        }
    } catch (const std::exception&) {
        // The client gave up and closed the line.
    }
}

std::string MessageOfCall(TZelRpcClient& client) {
    auto call = std::async(std::launch::async, [&] {
        std::string response;
        client.Call("A.B", "", response);
    });
    if (call.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
        client.Abort();
        call.wait();
        return "the call did not end";
    }
    try {
        call.get();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no exception";
}

bool ReadHttpRequest(TZelNetStream& connection, HttpRequest& request) {
    request = {};
    try {
        auto line = connection.ReadLine(65535);
        if (!line) return false;
        if (!line->empty() && line->back() == '\r') line->pop_back();
        const auto first = line->find(' ');
        const auto second = line->find(' ', first + 1);
        request.Method = line->substr(0, first);
        request.Target = line->substr(first + 1, second - first - 1);
        for (;;) {
            auto header = connection.ReadLine(65535);
            if (!header) return false;
            if (!header->empty() && header->back() == '\r') header->pop_back();
            if (header->empty()) break;
            const auto colon = header->find(':');
            auto name = header->substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            auto value = header->substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            request.Headers[name] = value;
        }
    } catch (const std::exception&) {
        return false;
    }
    const auto length = request.Headers.find("content-length");
    if (length != request.Headers.end()) {
        connection.Read(std::stoll(length->second),
                        [&](const char* data, std::size_t size) { request.Body.append(data, size); });
    }
    return true;
}

void WriteHttpResponse(TZelNetStream& connection, int status, const std::string& contentType, const std::string& body,
                       const std::vector<std::string>& extraHeaders) {
    std::string text = "HTTP/1.1 " + std::to_string(status) + (status < 300 ? " OK" : " Failed") + "\r\n";
    if (!contentType.empty()) text += "Content-Type: " + contentType + "\r\n";
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    for (const auto& header : extraHeaders) text += header + "\r\n";
    text += "\r\n";
    connection.Write(text + body);
}

std::string Deflate(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(data.size()), 1);
    out.resize(size);
    return out;
}

std::string Inflate(const std::string& data) {
    z_stream stream{};
    inflateInit(&stream);
    std::string out;
    char buffer[65536];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::runtime_error("test inflate failed");
    return out;
}

std::string DeflatedZeros(std::size_t size) {
    z_stream stream{};
    deflateInit(&stream, 9);
    const std::string zeros(1 << 20, '\0');
    std::string out;
    char buffer[65536];
    std::size_t left = size;
    int flush = Z_NO_FLUSH;
    do {
        const std::size_t piece = std::min(left, zeros.size());
        left -= piece;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = static_cast<uInt>(piece);
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    return out;
}

} // namespace test
