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

TZelRpcClientManager::TZelRpcClientManager() {
    ResetDefaults();
    monitor_ = std::thread([this] { RunMonitor(); });
}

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

void TZelRpcClientManager::ResetDefaults() {
    cancelled_ = false;
    ClientVersion = TZelRpcClient::kDefaultClientVersion;
    Host = "localhost";
    Port = kDefaultPort;
    UseTlsForRpcp = false;
    UseTlsForHttp = false;
    UseCredentials = false;
    Compress = false;
    UserName.clear();
    Password.clear();
    ConnectTimeout = 0;
    ReadTimeout = 0;
}

void TZelRpcClientManager::SetProtocolKind(TZelRpcProtocolKind kind) {
    if (kind == protocolKind_) return;
    ResetConnections();
    protocolKind_ = kind;
}

std::string TZelRpcClientManager::PunycodeHost(const std::string& host) {
    std::u32string unicode;
    unicode.reserve(host.size());
    for (const char c : host) unicode += AnsiCharToUnicode(c);
    return TZelPunyCode::EncodeHost(unicode);
}

std::unique_ptr<TZelRpcClient> TZelRpcClientManager::NewClient() const {
    std::unique_ptr<TZelRpcClient> client;
    switch (protocolKind_) {
        case pkXmlRpc: client = std::make_unique<TZelXmlRpcClient>(); break;
        case pkJsonRpc: client = std::make_unique<TZelJsonClient>(); break;
        case pkRpcp:
        default: client = std::make_unique<TZelRpcpClient>(); break;
    }
    client->ClientVersion = ClientVersion;
    client->ConnectTimeout = ConnectTimeout;
    client->ReadTimeout = ReadTimeout;
    client->Host = PunycodeHost(Host);
    client->Port = Port;
    client->Compress = Compress;
    client->UseCredentials = UseCredentials;
    client->UserName = UserName;
    client->Password = Password;
    client->DataDirectory = DataDirectory;
    client->CaFile = CaFile;
    client->KeepAlive = true;
    client->UseTls = protocolKind_ == pkRpcp ? UseTlsForRpcp : UseTlsForHttp;
    return client;
}

TZelRpcClient* TZelRpcClientManager::Acquire() {
    std::vector<std::unique_ptr<TZelRpcClient>> dead;
    TZelRpcClient* lent = nullptr;
    {
        const std::lock_guard guard(lock_);
        if (cancelled_ || static_cast<std::int32_t>(active_.size()) >= PoolSize) return nullptr;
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
        if (static_cast<std::int32_t>(idle_.size()) < PoolSize && owned->Connected()) {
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
        if (!active_.empty())
            throw std::runtime_error("You cannot reset the connections while there are active connections.");
        freed.swap(idle_);
        ResetDefaults();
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
