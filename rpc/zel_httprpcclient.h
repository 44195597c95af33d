#pragma once

// What XML-RPC and JSON-RPC share over HTTP or HTTPS: a call is one POST of the request document to the endpoint, an
// upload a POST of the raw file, a download a GET. The two transports differ only in endpoint path, media type and
// the documents, which TZelXmlRpcClient and TZelJsonClient supply.

#include <memory>

#include "rpc/zel_httpclient.h"
#include "rpc/zel_rpcclient.h"

class TZelHttpRpcClient : public TZelRpcClient {
public:
    static constexpr std::uint16_t kDefaultPort = 80;

    ~TZelHttpRpcClient() override;

    // The endpoint path behind the host, "xmlrpc/" or "json/".
    std::string Path;

    void Call(const std::string& methodName, const std::string& request, std::string& response) override;
    void SendFile(const std::string& path, const std::filesystem::path& fileName, bool convert, TDateTime created,
                  bool antivirus) override;
    void FetchFile(const std::string& path, std::filesystem::path& tempFile, std::string& fileName) override;
    bool Connected() noexcept override;
    void Abort() noexcept override;

    // "https://host:port/path", or "http://host/path" for plain HTTP on port 80, else "http://host:port/path".
    [[nodiscard]] std::string BaseUrl() const;

protected:
    TZelHttpRpcClient(TZelRpcProtocolKind kind, std::string path);

    // The media type of calls: Accept and Content-Type of a request, and the type that an answer must have.
    [[nodiscard]] virtual std::string MediaType() const = 0;
    // The request document of a call.
    [[nodiscard]] virtual std::string Envelope(const std::string& methodName, const std::string& params) const = 0;
    // Reads an answer document for an error; true with its code and text when it reports one.
    virtual bool ReadError(const std::string& document, std::int32_t& code, std::string& text) const = 0;

private:
    void Post(const std::string& body, std::string& answer);
    void Upload(const std::string& uploadPath, const std::filesystem::path& fileName);
    void Download(const std::string& path, std::filesystem::path& tempFile, std::string& fileName);
    TZelHttpRequest NewRequest(std::string method, const std::string& urlPath) const;
    TZelHttpProgress Progress();
    void PrepareHttp();
    // An answer that is not of the media type raises its HTTP failure, or the content-type error when it succeeded.
    void CheckMediaType(const TZelHttpResponse& answer) const;
    // The answer of a call or failed upload must be a document of the media type; raises the server's error when it
    // reports one.
    void CheckDocument(const TZelHttpResponse& answer, std::string& document);

    TZelHttpClient http_;
};
