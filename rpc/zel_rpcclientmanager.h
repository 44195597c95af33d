#pragma once

// The pool of groupware connections that all worker threads share. It holds the connection settings, creates clients
// of the configured transport with them, lends a client to one worker at a time, keeps a released client open for the
// next worker while its connection lives, aborts every lent client at once when the application cancels, and frees
// clients that have been idle for a minute. A monitor thread does that freeing about every 10 seconds.
//
// The pool owns every client, lent or idle. At most PoolSize clients are lent and at most PoolSize kept idle.
// Lock order: a worker's own lock may be held while calling into the pool, never the other way round.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rpc/zel_rpcclient.h"

// What new clients are made with, and how many the pool lends. One value, so that the application hands the pool
// its whole configuration in one call, and no client is ever made from half of an old one and half of a new one.
struct TZelRpcPoolSettings {
    static constexpr std::int32_t kDefaultPoolSize = 4;
    static constexpr std::uint16_t kDefaultPort = 9000;

    TZelRpcProtocolKind ProtocolKind = pkRpcp;
    std::int32_t PoolSize = kDefaultPoolSize;
    std::string ClientVersion = TZelRpcClient::kDefaultClientVersion;
    std::string Host = "localhost"; // Windows-1252; new clients get its ASCII form
    std::uint16_t Port = kDefaultPort;
    bool UseTlsForRpcp = false;
    bool UseTlsForHttp = false;
    bool UseCredentials = false;
    std::string UserName;
    std::string Password;
    bool Compress = false;
    std::int32_t ConnectTimeout = 0; // milliseconds
    std::int32_t ReadTimeout = 0;    // milliseconds; 0: no limit
    // Folder of the clients' temporary files.
    std::filesystem::path DataDirectory;
    // The deployment's trusted certificates.
    std::filesystem::path CaFile;
};

class TZelRpcClientManager {
public:
    // An idle client older than this is freed by the monitor.
    static constexpr double kIdleSeconds = 60.0;

    // Starts the monitor.
    TZelRpcClientManager();
    // Stops the monitor and frees every client, lent ones included: no worker may use one any more.
    ~TZelRpcClientManager();
    TZelRpcClientManager(const TZelRpcClientManager&) = delete;
    TZelRpcClientManager& operator=(const TZelRpcClientManager&) = delete;

    // Aborts every lent client, frees the idle ones, lends again and makes new clients with settings; a client that
    // was made before would keep the old settings, so none is kept. Throws like ResetConnections while a client is
    // lent, after the aborts, and changes no setting then.
    void Configure(TZelRpcPoolSettings settings);
    [[nodiscard]] TZelRpcPoolSettings Settings() const;
    [[nodiscard]] TZelRpcProtocolKind ProtocolKind() const;
    // A new kind resets the connections and so every setting but PoolSize, DataDirectory and CaFile; the same kind
    // changes nothing. Throws like ResetConnections while clients are lent.
    void SetProtocolKind(TZelRpcProtocolKind kind);

    // The ASCII form of a Windows-1252 host name.
    static std::string PunycodeHost(const std::string& host);

    // A client for the calling worker, the most recently released live one first; null when the pool is cancelled or
    // PoolSize clients are lent. Never waits.
    TZelRpcClient* Acquire();
    // Gives a lent client back; client is null afterwards. Null is ignored, and so is a client this pool did not lend
    // (it is not the pool's to free).
    void Release(TZelRpcClient*& client);
    // Aborts every lent client and refuses to lend until ResetConnections.
    void CancelAll();
    // Frees every idle client, lends again, and restores the default settings except ProtocolKind, PoolSize,
    // DataDirectory and CaFile. Throws "You cannot reset the connections while there are active connections." while
    // a client is lent.
    void ResetConnections();

    [[nodiscard]] std::int32_t ActiveCount() const;
    [[nodiscard]] bool HasActiveClients() const { return ActiveCount() > 0; }
    [[nodiscard]] std::int32_t IdleCount() const;
    [[nodiscard]] bool Cancelled() const { return cancelled_; }
    [[nodiscard]] bool Changed() const { return changed_; }

    // Frees idle clients whose connection has gone or that have been idle for kIdleSeconds or more; returns whether
    // anything changed since OnChange last ran.
    bool PruneIdleClients();
    // Runs the change handler when something changed and clears the mark; without a handler the mark stays.
    void NotifyChange();
    // The handler that NotifyChange runs; the monitor calls it in its own thread.
    void SetOnChange(std::function<void(TZelRpcClientManager&)> handler);

private:
    // Under lock_: throws while a client is lent, else moves the idle clients into freed (to be freed outside the
    // lock), lends again and restores the defaults.
    void ResetLocked(std::vector<std::unique_ptr<TZelRpcClient>>& freed);
    // Under lock_.
    std::unique_ptr<TZelRpcClient> NewClient() const;
    void RunMonitor();

    mutable std::mutex lock_;
    TZelRpcPoolSettings settings_;                       // guarded by lock_
    std::vector<std::unique_ptr<TZelRpcClient>> idle_;   // in the order of their release
    std::vector<std::unique_ptr<TZelRpcClient>> active_; // lent out
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> changed_{true};
    std::function<void(TZelRpcClientManager&)> onChange_; // guarded by lock_

    std::mutex monitorLock_;
    std::condition_variable monitorWake_;
    bool stopping_ = false;
    std::thread monitor_;
};

// A client borrowed for one scope and given back at its end; empty when the pool lent nothing. A borrower that must
// not reach a client once it is given back (a worker's abort) ends the lease under its own lock.
class TZelRpcClientLease {
public:
    explicit TZelRpcClientLease(TZelRpcClientManager& pool) : pool_(pool), client_(pool.Acquire()) {}
    ~TZelRpcClientLease() { pool_.Release(client_); }
    TZelRpcClientLease(const TZelRpcClientLease&) = delete;
    TZelRpcClientLease& operator=(const TZelRpcClientLease&) = delete;

    explicit operator bool() const { return client_ != nullptr; }
    [[nodiscard]] TZelRpcClient* get() const { return client_; }
    TZelRpcClient* operator->() const { return client_; }
    TZelRpcClient& operator*() const { return *client_; }

private:
    TZelRpcClientManager& pool_;
    TZelRpcClient* client_;
};
