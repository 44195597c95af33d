#pragma once

// The binary RPCP transport: one header line and a body of exactly the announced length in each direction, over TCP,
// optionally TLS. A host in square brackets is an IPv6 address; any other host is reached over IPv4.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "rpc/zel_rpcclient.h"
#include "rpc/zel_rpcpheader.h"

class TZelNetStream;

class TZelRpcpClient : public TZelRpcClient {
public:
    static constexpr std::uint16_t kDefaultPort = 9000;

    TZelRpcpClient();
    ~TZelRpcpClient() override;

    void Call(const std::string& methodName, const std::string& request, std::string& response) override;
    void SendFile(const std::string& path, const std::filesystem::path& fileName, bool convert, TDateTime created,
                  bool antivirus) override;
    void FetchFile(const std::string& path, std::filesystem::path& tempFile, std::string& fileName) override;
    bool Connected() noexcept override;
    void Abort() noexcept override;

    // The header of the last request sent and of the last answer read (reset after a defective line).
    [[nodiscard]] const TZelRpcpHeader& RequestHeader() const { return requestHeader_; }
    [[nodiscard]] const TZelRpcpHeader& ResponseHeader() const { return responseHeader_; }

private:
    // Opens the connection, or checks the kept one; a time limit above 0 bounds the whole exchange from now on.
    void Connect(std::chrono::milliseconds timeLimit);
    void Close() noexcept;
    void CloseUnlessKept() noexcept;
    void PrepareHeader(std::uint8_t messageType, const std::string& method, std::int64_t contentLength);
    std::string HeaderLine();
    void WriteMessage(const std::string& line, const std::string& body);
    void ReadResponseHeader();
    void Upload(const std::string& path, const std::filesystem::path& fileName);
    void Download(const std::string& path, std::filesystem::path& tempFile, std::string& fileName);

    TZelRpcpHeader requestHeader_;
    TZelRpcpHeader responseHeader_;
    // Held through every exchange, so that Connected never looks at a connection that is in use.
    std::mutex exchangeLock_;
    // Guards the connection object against an Abort from another thread while it is made or freed.
    std::mutex connectionLock_;
    std::unique_ptr<TZelNetStream> stream_;
    std::atomic<bool> aborted_{false};
};
