#pragma once

// The one interface through which every remote call of the groupware API travels: one connection to the server,
// configured with host, port, login, time-outs and options. TZelRpcpClient (binary RPCP over TCP, optionally TLS),
// TZelXmlRpcClient and TZelJsonClient (over HTTP or HTTPS) implement it; the pool TZelRpcClientManager creates,
// lends, checks and aborts them.
//
// What every transport does alike:
// - the connection is opened on the first exchange and after every close;
// - every request names the client ("VOLANDRIX RPC Client " and ClientVersion), and carries UserName and Password
//   only when UseCredentials is set;
// - with Compress the request body (or uploaded file) is deflated; an answer marked as deflated is inflated
//   whatever Compress says, and inflating is bounded;
// - after a successful exchange the connection is closed unless KeepAlive is set;
// - when anything fails during an exchange the connection is closed and the exception passes on unchanged; the
//   client stays usable (unless it was aborted) and connects again on its next exchange; nothing is retried;
// - a server's error code becomes an exception by RaiseServerError;
// - a call (connect, request and the whole answer) ends within CallTimeLimit, also while the server keeps sending a
//   byte now and then and so never stays silent for ReadTimeout.
//
// Threads: one thread at a time runs the exchanges (Call, SendFile, FetchFile). Connected and Abort may be called
// from any other thread at any moment, also while an exchange runs.

#include <atomic>
#include <chrono>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/ansi.h"
#include "foundation/datetime.h"
#include "rpc/zel_rpcerror.h"
#include "rpc/zel_rpcitem.h"

class TZelRpcClient;

// The direction of a transfer that the work events report.
enum TZelWorkMode : std::uint8_t { wmRead, wmWrite };

// Transfer progress of a client's exchanges: a transfer of WorkCountMax bytes (0 when the size is unknown) begins,
// WorkCount bytes of it have passed, it has ended. The request's sending and the answer's receiving are each one
// transfer. The events run in the thread of the exchange.
struct TZelRpcWorkEvents {
    std::function<void(TZelRpcClient& sender, TZelWorkMode mode, std::int64_t workCountMax)> OnWorkBegin;
    std::function<void(TZelRpcClient& sender, TZelWorkMode mode, std::int64_t workCount)> OnWork;
    std::function<void(TZelRpcClient& sender, TZelWorkMode mode)> OnWorkEnd;
};

class TZelRpcClient {
public:
    // The version text after the client name, as a new client and the pool start with it.
    static constexpr const char* kDefaultClientVersion = "1.0.0 build 1";
    // The name that every request carries in front of ClientVersion.
    static constexpr const char* kClientName = "VOLANDRIX RPC Client ";

    explicit TZelRpcClient(TZelRpcProtocolKind kind);
    virtual ~TZelRpcClient();
    TZelRpcClient(const TZelRpcClient&) = delete;
    TZelRpcClient& operator=(const TZelRpcClient&) = delete;

    // Configuration, written between exchanges. A kept connection goes on with the host, port and TLS settings that
    // it was opened with.
    std::string ClientVersion = kDefaultClientVersion;
    std::int32_t ConnectTimeout = 0; // milliseconds; 0: the system's own limit
    std::int32_t ReadTimeout = 0;    // milliseconds for each wait on the peer; 0: no limit
    std::string Host;                // ASCII form; "[...]" is an IPv6 address
    std::uint16_t Port = 0;          // the transport's constructor puts its default port here
    bool UseTls = false;             // RPCP over TLS, or HTTPS
    // PEM certificates trusted beside the system's store. Every TLS connection checks the chain and the host name;
    // nothing switches that off.
    std::filesystem::path CaFile;
    bool Compress = false;
    // Folder of the temporary files of transfers.
    std::filesystem::path DataDirectory;
    bool UseCredentials = false;
    std::string UserName;
    std::string Password;
    bool KeepAlive = false;
    // PerfCounter reading taken by the pool when the client was last put back idle.
    std::atomic<std::int64_t> ReleaseStamp{0};

    [[nodiscard]] TZelRpcProtocolKind ProtocolKind() const noexcept { return kind_; }

    // One remote call. request is the method's parameters already encoded for ProtocolKind (the RPCP body, or the
    // positional parameter values that XML-RPC and JSON-RPC wrap into their envelope); response receives the answer
    // as that encoding reads it (the RPCP body of the result, or the whole XML-RPC or JSON-RPC document). It keeps the
    // answer also when a server error is raised.
    virtual void Call(const std::string& methodName, const std::string& request, std::string& response) = 0;
    // Uploads the local file fileName to the server path built by BuildUploadPath.
    virtual void SendFile(const std::string& path, const std::filesystem::path& fileName, bool convert,
                          TDateTime created, bool antivirus) = 0;
    // Downloads the file at the server path into a new temporary file in DataDirectory: tempFile receives its path
    // (the caller owns the file), fileName the name that the server gives.
    virtual void FetchFile(const std::string& path, std::filesystem::path& tempFile, std::string& fileName) = 0;
    // True when a connection is open and the peer has not closed it. Never throws.
    virtual bool Connected() noexcept = 0;
    // Callable from any thread: ends a blocked connect, handshake, read or write of the running exchange at once, and
    // makes every later exchange of this client fail, so that a cancelled job cannot go on with it. Never throws.
    virtual void Abort() noexcept = 0;

    // The transfer events; setting or clearing them is safe while an exchange runs in another thread.
    void SetWorkEvents(TZelRpcWorkEvents events);
    void ClearWorkEvents();

protected:
    // For the transports: report progress to whatever handlers are set at that moment.
    void DoWorkBegin(TZelWorkMode mode, std::int64_t workCountMax);
    void DoWork(TZelWorkMode mode, std::int64_t workCount);
    void DoWorkEnd(TZelWorkMode mode);
    // The client name with its version, as every request carries it.
    [[nodiscard]] std::string ClientId() const { return kClientName + ClientVersion; }
    // The longest a call may take from its start to the end of its answer: ConnectTimeout plus twice ReadTimeout, so
    // that an answer has the read time-out to begin and as long again to arrive whole. 0 (no bound) while ReadTimeout
    // is 0.
    [[nodiscard]] std::chrono::milliseconds CallTimeLimit() const;
    // What a call that ran out of CallTimeLimit reports.
    [[nodiscard]] std::string CallTimeLimitMessage() const;

private:
    TZelRpcProtocolKind kind_;
    std::mutex eventsLock_;
    TZelRpcWorkEvents events_;
};

// The server path of an upload: path, "?convert=", convert, "&antivirus=", antivirus and, only when created is
// above 0, "&created=" and created as "yyyy-mm-dd hh:nn:ss". A Boolean is "-1" for true and "0" for false. Nothing
// is escaped here; a transport that puts the path into a URL encodes what a URL cannot hold.
std::string BuildUploadPath(const std::string& path, bool convert, TDateTime created, bool antivirus);

// A notification handler: a receiver routine and the object it belongs to, called with the notification's payload in
// the event source's encoding. Two handlers are one registration when both parts are equal, so an object removes
// what it registered without keeping a token.
struct TZelRpcNotificationHandler {
    void (*Code)(void* object, const std::string& data) = nullptr;
    void* Object = nullptr;
    friend bool operator==(const TZelRpcNotificationHandler&, const TZelRpcNotificationHandler&) = default;
};

// The handlers of server notifications by method name ("RpcItems.LockStateChanged"). The program subscribes to no
// notification; the API client classes only remove their registrations when an event source is set.
class TZelRpcEventSource {
public:
    explicit TZelRpcEventSource(TZelRpcProtocolKind kind) : kind_(kind) {}

    [[nodiscard]] TZelRpcProtocolKind ProtocolKind() const noexcept { return kind_; }

    void RegisterNotification(const std::string& methodName, TZelRpcNotificationHandler handler);
    // Removes one registration of handler for methodName, and the name when it has no handler left. A name or handler
    // that is not registered changes nothing.
    void UnregisterNotification(const std::string& methodName, TZelRpcNotificationHandler handler);
    // The handlers of methodName in the order of their registration.
    [[nodiscard]] std::vector<TZelRpcNotificationHandler> Handlers(const std::string& methodName) const;

private:
    // Method names in the order of the name collation, letter case respected.
    struct NameLess {
        using is_transparent = void;
        bool operator()(std::string_view left, std::string_view right) const {
            return std::is_lt(AnsiCompareStr(left, right));
        }
    };

    TZelRpcProtocolKind kind_;
    mutable std::mutex lock_;
    std::map<std::string, std::vector<TZelRpcNotificationHandler>, NameLess> registry_;
};
