#include "rpc/zel_rpcpclient.h"

#include <fstream>
#include <limits>
#include <stdexcept>

#include "foundation/ansi.h"
#include "foundation/zel_utils.h"
#include "rpc/zel_inflate.h"
#include "rpc/zel_netstream.h"
#include "rpc/zel_tempfile.h"

namespace {

using platform::NetworkError;

constexpr std::size_t kMaxLine = 65535;
constexpr std::int32_t kStatusOk = 200;
constexpr std::int32_t kStatusUploaded = 204;

std::runtime_error InvalidResponseHeader() {
    return std::runtime_error("Invalid response header");
}

} // namespace

TZelRpcpClient::TZelRpcpClient() : TZelRpcClient(pkRpcp) {
    Port = kDefaultPort;
}

TZelRpcpClient::~TZelRpcpClient() {
    Close();
}

void TZelRpcpClient::Connect(std::chrono::milliseconds timeLimit) {
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    auto bound = [&] {
        if (timeLimit.count() > 0)
            stream_->SetDeadline(deadline, CallTimeLimitMessage());
        else
            stream_->ClearDeadline();
    };
    // A kept connection that the server closed while it lay idle is made anew; nothing of the request has gone out
    // yet, so nothing is sent twice. One that closes only after this check fails the call, and is not retried.
    if (stream_ && !stream_->IsOpen()) Close();
    if (stream_) {
        // A kept connection: what the previous answer left unread belongs to nobody.
        stream_->DiscardInput();
        stream_->SetIoTimeout(std::chrono::milliseconds(std::max(ReadTimeout, 0)));
        bound();
        return;
    }
    TZelNetOptions options;
    if (Host.size() >= 3 && Host.front() == '[' && Host.back() == ']') {
        options.Host = Host.substr(1, Host.size() - 2);
        options.Family = platform::AddressFamily::IPv6;
    } else {
        options.Host = Host;
        options.Family = platform::AddressFamily::IPv4;
    }
    options.Port = Port != 0 ? Port : kDefaultPort;
    options.UseTls = UseTls;
    options.CaFile = CaFile;
    options.ConnectTimeout = std::chrono::milliseconds(std::max(ConnectTimeout, 0));
    options.IoTimeout = std::chrono::milliseconds(std::max(ReadTimeout, 0));
    {
        const std::lock_guard guard(connectionLock_);
        if (aborted_) throw NetworkError("The connection was aborted.", NetworkError::Kind::Aborted);
        stream_ = std::make_unique<TZelNetStream>(options);
    }
    bound();
    stream_->Open();
}

// The server's answer says whether it keeps the line; a line that it closes is not kept for the next exchange.
void TZelRpcpClient::CloseUnlessKept() noexcept {
    if (!KeepAlive || !responseHeader_.KeepAlive) Close();
}

void TZelRpcpClient::Close() noexcept {
    std::unique_ptr<TZelNetStream> old;
    {
        const std::lock_guard guard(connectionLock_);
        old = std::move(stream_);
    }
    if (old) old->Shutdown();
}

void TZelRpcpClient::PrepareHeader(std::uint8_t messageType, const std::string& method, std::int64_t contentLength) {
    if (contentLength > std::numeric_limits<std::int32_t>::max())
        throw std::runtime_error("The request is too large for one message");
    requestHeader_.Reset();
    requestHeader_.MessageType = messageType;
    requestHeader_.Compressed = Compress;
    requestHeader_.KeepAlive = KeepAlive;
    requestHeader_.ClientId = ClientId();
    requestHeader_.Method = method;
    requestHeader_.ContentLength = static_cast<std::int32_t>(contentLength);
    requestHeader_.Timeout = ReadTimeout;
    if (UseCredentials) {
        requestHeader_.UserName = UserName;
        requestHeader_.Password = Password;
    }
}

std::string TZelRpcpClient::HeaderLine() {
    std::string line;
    if (!requestHeader_.SaveToString(line)) throw std::runtime_error("Invalid request header");
    line += '\n';
    return line;
}

// Line and body leave as one transmission, so a small call is one packet.
void TZelRpcpClient::WriteMessage(const std::string& line, const std::string& body) {
    const std::string message = line + body;
    DoWorkBegin(wmWrite, static_cast<std::int64_t>(message.size()));
    stream_->Write(message, [this](std::int64_t done) { DoWork(wmWrite, done); });
    DoWorkEnd(wmWrite);
}

void TZelRpcpClient::ReadResponseHeader() {
    const auto line = stream_->ReadLine(kMaxLine);
    if (!line) throw stream_->Silence();
    if (!responseHeader_.LoadFromString(*line) || responseHeader_.Version != "1.0" ||
        responseHeader_.MessageType != kRpcpResponse)
        throw InvalidResponseHeader();
}

void TZelRpcpClient::Call(const std::string& methodName, const std::string& request, std::string& response) {
    const std::lock_guard exchange(exchangeLock_);
    const std::string body = Compress ? CompressString(request) : request;
    PrepareHeader(kRpcpCall, methodName, static_cast<std::int64_t>(body.size()));
    const std::string line = HeaderLine();
    try {
        Connect(CallTimeLimit());
        WriteMessage(line, body);
        ReadResponseHeader();
        if (responseHeader_.Status != kStatusOk) RaiseServerError(responseHeader_.Status, responseHeader_.Message);
        response.clear();
        const std::int32_t length = responseHeader_.ContentLength;
        if (length > 0) {
            // The announced length is only a claim: memory grows with the bytes that really arrive.
            if (static_cast<std::size_t>(length) > kMaxAnswerSize)
                throw std::runtime_error("The answer of " + std::to_string(length) + " bytes is larger than allowed");
            DoWorkBegin(wmRead, length);
            std::int64_t done = 0;
            stream_->Read(length, [&](const char* data, std::size_t size) {
                response.append(data, size);
                done += static_cast<std::int64_t>(size);
                DoWork(wmRead, done);
            });
            DoWorkEnd(wmRead);
            if (responseHeader_.Compressed) response = InflateBounded(response);
        }
        CloseUnlessKept();
    } catch (...) {
        Close();
        throw;
    }
}

void TZelRpcpClient::SendFile(const std::string& path, const std::filesystem::path& fileName, bool convert,
                              TDateTime created, bool antivirus) {
    Upload(BuildUploadPath(path, convert, created, antivirus), fileName);
}

void TZelRpcpClient::Upload(const std::string& path, const std::filesystem::path& fileName) {
    const std::lock_guard exchange(exchangeLock_);
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileName, error))
        throw std::runtime_error("File \"" + PathToAnsi(fileName) + "\" does not exist");

    TZelTempFileGuard compressed;
    std::filesystem::path bodyFile = fileName;
    if (Compress) {
        CompressToTransferFile(fileName, DataDirectory, compressed);
        bodyFile = compressed.path();
    }
    std::ifstream body(bodyFile, std::ios::binary);
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(bodyFile, error));
    if (!body || error) throw std::runtime_error("File \"" + PathToAnsi(bodyFile) + "\" cannot be read");

    PrepareHeader(kRpcpUpload, path, size);
    requestHeader_.FileName = PathToAnsi(fileName.filename());
    const std::string line = HeaderLine();
    try {
        Connect(std::chrono::milliseconds(0));
        DoWorkBegin(wmWrite, static_cast<std::int64_t>(line.size()) + size);
        stream_->Write(line);
        std::int64_t done = static_cast<std::int64_t>(line.size());
        std::string chunk(32768, '\0');
        while (body.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || body.gcount() > 0) {
            const auto got = static_cast<std::size_t>(body.gcount());
            stream_->Write(std::string_view(chunk.data(), got));
            done += static_cast<std::int64_t>(got);
            DoWork(wmWrite, done);
        }
        DoWorkEnd(wmWrite);
        ReadResponseHeader();
        // A call's success status is an error here: only "uploaded" means the file arrived.
        if (responseHeader_.Status != kStatusUploaded)
            RaiseServerError(responseHeader_.Status, responseHeader_.Message);
        CloseUnlessKept();
    } catch (...) {
        Close();
        throw;
    }
}

void TZelRpcpClient::FetchFile(const std::string& path, std::filesystem::path& tempFile, std::string& fileName) {
    Download(path, tempFile, fileName);
}

void TZelRpcpClient::Download(const std::string& path, std::filesystem::path& tempFile, std::string& fileName) {
    const std::lock_guard exchange(exchangeLock_);
    TZelTempFileGuard target(NewTransferFileName(DataDirectory));
    PrepareHeader(kRpcpDownload, path, 0);
    const std::string line = HeaderLine();
    try {
        Connect(std::chrono::milliseconds(0));
        WriteMessage(line, {});
        ReadResponseHeader();
        if (responseHeader_.Status != kStatusOk) RaiseServerError(responseHeader_.Status, responseHeader_.Message);
        {
            std::ofstream out(target.path(), std::ios::binary | std::ios::trunc);
            if (!out) throw std::runtime_error("Cannot create the file " + PathToAnsi(target.path()));
            const std::int32_t length = std::max(responseHeader_.ContentLength, 0);
            DoWorkBegin(wmRead, length);
            std::int64_t done = 0;
            stream_->Read(length, [&](const char* data, std::size_t size) {
                out.write(data, static_cast<std::streamsize>(size));
                if (!out) throw std::runtime_error("Cannot write the file " + PathToAnsi(target.path()));
                done += static_cast<std::int64_t>(size);
                DoWork(wmRead, done);
            });
            DoWorkEnd(wmRead);
        }
        if (responseHeader_.Compressed && InflateTransferFile(target.path(), DataDirectory) != TZelInflateResult::Done)
            throw std::runtime_error("Error decompressing file");
        CloseUnlessKept();
    } catch (...) {
        Close();
        throw;
    }
    fileName = responseHeader_.FileName;
    tempFile = target.Release();
}

bool TZelRpcpClient::Connected() noexcept {
    if (aborted_) return false;
    const std::unique_lock exchange(exchangeLock_, std::try_to_lock);
    if (!exchange.owns_lock()) {
        // An exchange is running in another thread; its connection is in use, so it is open as far as anyone knows.
        const std::lock_guard guard(connectionLock_);
        return stream_ != nullptr;
    }
    return stream_ != nullptr && stream_->IsOpen();
}

void TZelRpcpClient::Abort() noexcept {
    aborted_ = true;
    const std::lock_guard guard(connectionLock_);
    if (stream_) stream_->Abort();
}
