#include "rpc/zel_httprpcclient.h"

#include <stdexcept>

#include "foundation/ansi.h"
#include "foundation/zel_utils.h"
#include "rpc/zel_inflate.h"
#include "rpc/zel_tempfile.h"

namespace {

constexpr std::string_view kOctetStream = "application/octet-stream";

bool StartsWithText(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && AnsiSameText(text.substr(0, prefix.size()), prefix);
}

bool IsDeflated(const TZelHttpResponse& answer) {
    return AnsiSameText(answer.Header("Content-Encoding"), "deflate");
}

// Server paths and the upload query go into the URL as they are, except for what a URL cannot hold at all (a
// created date carries a blank, a file name may carry anything).
std::string EncodeForUrl(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || std::string_view("\"<>\\^`{|}#").find(c) != std::string_view::npos) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

TZelHttpRpcClient::TZelHttpRpcClient(TZelRpcProtocolKind kind, std::string path)
    : TZelRpcClient(kind), Path(std::move(path)) {
    Port = kDefaultPort;
}

TZelHttpRpcClient::~TZelHttpRpcClient() = default;

std::string TZelHttpRpcClient::BaseUrl() const {
    const std::uint16_t port = Port != 0 ? Port : kDefaultPort;
    if (UseTls) return "https://" + Host + ":" + std::to_string(port) + "/" + Path;
    if (port == 80) return "http://" + Host + "/" + Path;
    return "http://" + Host + ":" + std::to_string(port) + "/" + Path;
}

void TZelHttpRpcClient::PrepareHttp() {
    auto& options = http_.Options;
    options.ConnectTimeout = std::chrono::milliseconds(std::max(ConnectTimeout, 0));
    options.ReadTimeout = std::chrono::milliseconds(std::max(ReadTimeout, 0));
    options.CaFile = CaFile;
    options.UserAgent = ClientId();
    options.UseBasicAuth = UseCredentials;
    options.UserName = UseCredentials ? UserName : std::string();
    options.Password = UseCredentials ? Password : std::string();
    options.KeepAlive = KeepAlive;
    options.FollowRedirects = false;
}

TZelHttpRequest TZelHttpRpcClient::NewRequest(std::string method, const std::string& urlPath) const {
    TZelHttpRequest request;
    request.Method = std::move(method);
    request.Url = BaseUrl() + EncodeForUrl(urlPath);
    if (KeepAlive) request.Headers.emplace_back("Connection: keep-alive");
    return request;
}

TZelHttpProgress TZelHttpRpcClient::Progress() {
    TZelHttpProgress progress;
    progress.OnBegin = [this](bool sending, std::int64_t total) { DoWorkBegin(sending ? wmWrite : wmRead, total); };
    progress.OnProgress = [this](bool sending, std::int64_t done) { DoWork(sending ? wmWrite : wmRead, done); };
    progress.OnEnd = [this](bool sending) { DoWorkEnd(sending ? wmWrite : wmRead); };
    return progress;
}

void TZelHttpRpcClient::CheckMediaType(const TZelHttpResponse& answer) const {
    if (StartsWithText(answer.Header("Content-Type"), MediaType())) return;
    if (!answer.Succeeded()) throw EZelHttpError(answer.StatusLine, answer.StatusCode);
    throw EZelRpcError("Invalid response content type. Server message: " + answer.StatusLine + ".", answer.StatusCode);
}

void TZelHttpRpcClient::CheckDocument(const TZelHttpResponse& answer, std::string& document) {
    CheckMediaType(answer);
    document = IsDeflated(answer) ? InflateBounded(document) : document;
    if (answer.Succeeded()) return;
    // An error status that carries the server's own error document reports that error; any other is the HTTP
    // failure itself.
    std::int32_t code = 0;
    std::string text;
    bool reported = false;
    try {
        reported = ReadError(document, code, text);
    } catch (const std::exception&) {
    }
    if (reported) RaiseServerError(code, text);
    throw EZelHttpError(answer.StatusLine, answer.StatusCode);
}

void TZelHttpRpcClient::Post(const std::string& body, std::string& answer) {
    auto request = NewRequest("POST", {});
    request.Body = Compress ? CompressString(body) : body;
    request.Headers.push_back("Accept: " + MediaType());
    request.Headers.push_back("Content-Type: " + MediaType() + "; charset=utf-8");
    if (Compress) request.Headers.emplace_back("Content-Encoding: deflate");
    request.TimeLimit = CallTimeLimit();
    request.TimeLimitMessage = CallTimeLimitMessage();
    PrepareHttp();
    try {
        auto response = http_.Perform(request, Progress());
        answer = std::move(response.Body);
        CheckDocument(response, answer);
        if (!KeepAlive) http_.Close();
    } catch (...) {
        http_.Close();
        throw;
    }
}

void TZelHttpRpcClient::Call(const std::string& methodName, const std::string& request, std::string& response) {
    Post(Envelope(methodName, request), response);
    std::int32_t code = 0;
    std::string text;
    if (ReadError(response, code, text)) RaiseServerError(code, text);
}

void TZelHttpRpcClient::SendFile(const std::string& path, const std::filesystem::path& fileName, bool convert,
                                 TDateTime created, bool antivirus) {
    Upload(BuildUploadPath(path, convert, created, antivirus), fileName);
}

void TZelHttpRpcClient::Upload(const std::string& uploadPath, const std::filesystem::path& fileName) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileName, error))
        throw std::runtime_error("File \"" + PathToAnsi(fileName) + "\" does not exist");
    TZelTempFileGuard compressed;
    auto request = NewRequest("POST", uploadPath);
    request.BodyFile = fileName;
    if (Compress) {
        CompressToTransferFile(fileName, DataDirectory, compressed);
        request.BodyFile = compressed.path();
    }
    request.Headers.push_back("Accept: " + MediaType());
    request.Headers.push_back("Content-Type: application/octet-stream; name=\"" +
                              UrlEncode(PathToAnsi(fileName.filename())) + "\"");
    if (Compress) request.Headers.emplace_back("Content-Encoding: deflate");
    PrepareHttp();
    try {
        auto response = http_.Perform(request, Progress());
        if (response.StatusCode != 204) {
            std::string document = std::move(response.Body);
            CheckDocument(response, document);
            std::int32_t code = 0;
            std::string text;
            if (ReadError(document, code, text)) RaiseServerError(code, text);
        }
        if (!KeepAlive) http_.Close();
    } catch (...) {
        http_.Close();
        throw;
    }
}

void TZelHttpRpcClient::FetchFile(const std::string& path, std::filesystem::path& tempFile, std::string& fileName) {
    Download(path, tempFile, fileName);
}

void TZelHttpRpcClient::Download(const std::string& path, std::filesystem::path& tempFile, std::string& fileName) {
    auto request = NewRequest("GET", path);
    request.Headers.emplace_back("Accept: application/octet-stream");
    TZelTempFileGuard target(NewTransferFileName(DataDirectory));
    request.ResponseFile = target.path();
    PrepareHttp();
    tempFile.clear();
    try {
        const auto response = http_.Perform(request, Progress());
        const auto contentType = response.Header("Content-Type");
        if (response.Succeeded() && StartsWithText(contentType, kOctetStream)) {
            std::string name = path;
            const auto at = contentType.find("name=");
            if (at != std::string::npos) {
                name = TrimText(std::string_view(contentType).substr(at + 5));
                if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
                    name = UrlDecode(name.substr(1, name.size() - 2));
            }
            if (IsDeflated(response)) {
                switch (InflateTransferFile(target.path(), DataDirectory)) {
                    case TZelInflateResult::Done: break;
                    case TZelInflateResult::CopyFailed: throw std::runtime_error("Error copying file.");
                    case TZelInflateResult::InflateFailed: throw std::runtime_error("Error decompressing file.");
                }
            }
            fileName = name;
        } else {
            // Not a file: the server's document, which reports why, or a failure of its own.
            CheckMediaType(response);
            std::error_code error;
            if (!std::filesystem::exists(target.path(), error)) throw std::runtime_error("Could not find temp file.");
            if (std::filesystem::file_size(target.path(), error) > kMaxAnswerSize)
                throw std::runtime_error("The server's answer to the download is larger than allowed");
            std::string document = LoadFileToString(target.path());
            CheckDocument(response, document);
            std::int32_t code = 0;
            std::string text;
            if (ReadError(document, code, text)) RaiseServerError(code, text);
            // A document that reports no error is still no file: the download failed.
            throw std::runtime_error("The server sent no file for " + path + ".");
        }
        if (!KeepAlive) http_.Close();
    } catch (...) {
        http_.Close();
        throw;
    }
    tempFile = target.Release();
}

bool TZelHttpRpcClient::Connected() noexcept {
    return http_.Connected();
}

void TZelHttpRpcClient::Abort() noexcept {
    http_.Abort();
}
