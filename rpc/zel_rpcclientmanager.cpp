#include "rpc/zel_rpcclientmanager.h"

#include <algorithm>
#include <stdexcept>

#include "foundation/ansi.h"
#include "foundation/zel_utils.h"
#include "rpc/zel_jsonclient.h"
#include "rpc/zel_punycode.h"
#include "rpc/zel_rpcpclient.h"
#include "rpc/zel_xmlrpcclient.h"

namespace {

// The monitor prunes about this often; stopping it never waits longer than one such pause.
constexpr auto kMonitorInterval = std::chrono::seconds(10);

} // namespace

TZelRpcClientManager::TZelRpcClientManager() : monitor_([this] { RunMonitor(); }) {}

TZelRpcClientManager::~TZelRpcClientManager() {
    {
        const std::lock_guard guard(monitorLock_);
        stopping_ = true;
    }
    monitorWake_.notify_all();
    monitor_.join();
    std::vector<std::unique_ptr<TZelRpcClient>> all;
    {
        const std::lock_guard guard(lock_);
        all.swap(active_);
        for (auto& client : idle_) all.push_back(std::move(client));
        idle_.clear();
    }
}

void TZelRpcClientManager::ResetLocked(std::vector<std::unique_ptr<TZelRpcClient>>& freed) {
    if (!active_.empty())
        throw std::runtime_error("You cannot reset the connections while there are active connections.");
    for (auto& client : idle_) freed.push_back(std::move(client));
    idle_.clear();
    TZelRpcPoolSettings defaults;
    defaults.ProtocolKind = settings_.ProtocolKind;
    defaults.PoolSize = settings_.PoolSize;
    defaults.DataDirectory = std::move(settings_.DataDirectory);
    defaults.CaFile = std::move(settings_.CaFile);
    settings_ = std::move(defaults);
    cancelled_ = false;
}

void TZelRpcClientManager::Configure(TZelRpcPoolSettings settings) {
    CancelAll();
    std::vector<std::unique_ptr<TZelRpcClient>> freed;
    {
        const std::lock_guard guard(lock_);
        ResetLocked(freed);
        settings_ = std::move(settings);
    }
    changed_ = true;
}

TZelRpcPoolSettings TZelRpcClientManager::Settings() const {
    const std::lock_guard guard(lock_);
    return settings_;
}

TZelRpcProtocolKind TZelRpcClientManager::ProtocolKind() const {
    const std::lock_guard guard(lock_);
    return settings_.ProtocolKind;
}

void TZelRpcClientManager::SetProtocolKind(TZelRpcProtocolKind kind) {
    std::vector<std::unique_ptr<TZelRpcClient>> freed;
    {
        const std::lock_guard guard(lock_);
        if (kind == settings_.ProtocolKind) return;
        ResetLocked(freed);
        settings_.ProtocolKind = kind;
    }
    changed_ = true;
}

std::string TZelRpcClientManager::PunycodeHost(const std::string& host) {
    std::u32string unicode;
    unicode.reserve(host.size());
    for (const char c : host) unicode += AnsiCharToUnicode(c);
    return TZelPunyCode::EncodeHost(unicode);
}

std::unique_ptr<TZelRpcClient> TZelRpcClientManager::NewClient() const {
    std::unique_ptr<TZelRpcClient> client;
    switch (settings_.ProtocolKind) {
        case pkXmlRpc: client = std::make_unique<TZelXmlRpcClient>(); break;
        case pkJsonRpc: client = std::make_unique<TZelJsonClient>(); break;
        case pkRpcp:
        default: client = std::make_unique<TZelRpcpClient>(); break;
    }
    client->ClientVersion = settings_.ClientVersion;
    client->ConnectTimeout = settings_.ConnectTimeout;
    client->ReadTimeout = settings_.ReadTimeout;
    client->Host = PunycodeHost(settings_.Host);
    client->Port = settings_.Port;
    client->Compress = settings_.Compress;
    client->UseCredentials = settings_.UseCredentials;
    client->UserName = settings_.UserName;
    client->Password = settings_.Password;
    client->DataDirectory = settings_.DataDirectory;
    client->CaFile = settings_.CaFile;
    client->KeepAlive = true;
    client->UseTls = settings_.ProtocolKind == pkRpcp ? settings_.UseTlsForRpcp : settings_.UseTlsForHttp;
    return client;
}

TZelRpcClient* TZelRpcClientManager::Acquire() {
    std::vector<std::unique_ptr<TZelRpcClient>> dead;
    TZelRpcClient* lent = nullptr;
    {
        const std::lock_guard guard(lock_);
        if (cancelled_ || static_cast<std::int32_t>(active_.size()) >= settings_.PoolSize) return nullptr;
        std::unique_ptr<TZelRpcClient> chosen;
        while (!chosen && !idle_.empty()) {
            auto candidate = std::move(idle_.back());
            idle_.pop_back();
            if (candidate->Connected()) {
                chosen = std::move(candidate);
            } else {
                dead.push_back(std::move(candidate));
            }
        }
        if (!chosen) chosen = NewClient();
        lent = chosen.get();
        active_.push_back(std::move(chosen));
    }
    changed_ = true;
    return lent; // the dead ones are freed here, outside the lock
}

void TZelRpcClientManager::Release(TZelRpcClient*& client) {
    if (client == nullptr) return;
    TZelRpcClient* const returned = std::exchange(client, nullptr);
    std::unique_ptr<TZelRpcClient> dropped;
    {
        const std::lock_guard guard(lock_);
        const auto found = std::find_if(active_.begin(), active_.end(),
                                        [returned](const auto& entry) { return entry.get() == returned; });
        if (found == active_.end()) return;
        auto owned = std::move(*found);
        active_.erase(found);
        owned->ClearWorkEvents();
        if (static_cast<std::int32_t>(idle_.size()) < settings_.PoolSize && owned->Connected()) {
            owned->ReleaseStamp = PerfCounter();
            idle_.push_back(std::move(owned));
        } else {
            dropped = std::move(owned);
        }
    }
    changed_ = true;
}

void TZelRpcClientManager::CancelAll() {
    // Cancelled is set under the lock together with the aborts, so that no Acquire can lend a client in between.
    const std::lock_guard guard(lock_);
    if (cancelled_) return;
    cancelled_ = true;
    for (const auto& client : active_) client->Abort();
}

void TZelRpcClientManager::ResetConnections() {
    std::vector<std::unique_ptr<TZelRpcClient>> freed;
    {
        const std::lock_guard guard(lock_);
        ResetLocked(freed);
    }
    changed_ = true;
}

std::int32_t TZelRpcClientManager::ActiveCount() const {
    const std::lock_guard guard(lock_);
    return static_cast<std::int32_t>(active_.size());
}

std::int32_t TZelRpcClientManager::IdleCount() const {
    const std::lock_guard guard(lock_);
    return static_cast<std::int32_t>(idle_.size());
}

bool TZelRpcClientManager::PruneIdleClients() {
    std::vector<std::unique_ptr<TZelRpcClient>> freed;
    {
        const std::lock_guard guard(lock_);
        const auto now = PerfCounter();
        for (auto i = idle_.size(); i-- > 0;) {
            auto& client = idle_[i];
            if (!client->Connected() || PerfSecondsBetween(client->ReleaseStamp, now) >= kIdleSeconds) {
                freed.push_back(std::move(client));
                idle_.erase(idle_.begin() + static_cast<std::ptrdiff_t>(i));
                changed_ = true;
            }
        }
    }
    return changed_;
}

void TZelRpcClientManager::SetOnChange(std::function<void(TZelRpcClientManager&)> handler) {
    const std::lock_guard guard(lock_);
    onChange_ = std::move(handler);
}

void TZelRpcClientManager::NotifyChange() {
    std::function<void(TZelRpcClientManager&)> handler;
    {
        const std::lock_guard guard(lock_);
        handler = onChange_;
    }
    if (handler && changed_.exchange(false)) handler(*this);
}

void TZelRpcClientManager::RunMonitor() {
    std::unique_lock guard(monitorLock_);
    while (!stopping_) {
        guard.unlock();
        if (PruneIdleClients()) NotifyChange();
        guard.lock();
        monitorWake_.wait_for(guard, kMonitorInterval, [this] { return stopping_; });
    }
}
