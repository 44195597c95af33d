#include "rpc/zel_rpcclient.h"

#include <algorithm>
#include <utility>

#include "foundation/zel_utils.h"

void RaiseServerError(std::int32_t code, const std::string& message) {
    if (code > 700) throw EZelRpcUserError(message, code - 700);
    throw EZelRpcError(message, code);
}

TZelRpcClient::TZelRpcClient(TZelRpcProtocolKind kind) : kind_(kind) {}

TZelRpcClient::~TZelRpcClient() = default;

std::chrono::milliseconds TZelRpcClient::CallTimeLimit() const {
    if (ReadTimeout <= 0) return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(std::int64_t{std::max(ConnectTimeout, 0)} + 2 * std::int64_t{ReadTimeout});
}

std::string TZelRpcClient::CallTimeLimitMessage() const {
    return "Read timed out: the answer was not complete within " + std::to_string(CallTimeLimit().count()) +
           " ms of the call, although the server kept sending.";
}

void TZelRpcClient::SetWorkEvents(TZelRpcWorkEvents events) {
    const std::lock_guard guard(eventsLock_);
    events_ = std::move(events);
}

void TZelRpcClient::ClearWorkEvents() {
    TZelRpcWorkEvents old;
    {
        const std::lock_guard guard(eventsLock_);
        std::swap(old, events_);
    }
}

// A handler runs on a copy taken under the lock and outside it: the handler takes its worker's lock, and the worker
// clears these events while holding that lock.
void TZelRpcClient::DoWorkBegin(TZelWorkMode mode, std::int64_t workCountMax) {
    decltype(events_.OnWorkBegin) handler;
    {
        const std::lock_guard guard(eventsLock_);
        handler = events_.OnWorkBegin;
    }
    if (handler) handler(*this, mode, workCountMax);
}

void TZelRpcClient::DoWork(TZelWorkMode mode, std::int64_t workCount) {
    decltype(events_.OnWork) handler;
    {
        const std::lock_guard guard(eventsLock_);
        handler = events_.OnWork;
    }
    if (handler) handler(*this, mode, workCount);
}

void TZelRpcClient::DoWorkEnd(TZelWorkMode mode) {
    decltype(events_.OnWorkEnd) handler;
    {
        const std::lock_guard guard(eventsLock_);
        handler = events_.OnWorkEnd;
    }
    if (handler) handler(*this, mode);
}

std::string BuildUploadPath(const std::string& path, bool convert, TDateTime created, bool antivirus) {
    std::string result = path + "?convert=" + (convert ? "-1" : "0") + "&antivirus=" + (antivirus ? "-1" : "0");
    if (created.Days > 0) result += "&created=" + DateTimeToSqlStr(created);
    return result;
}

void TZelRpcEventSource::RegisterNotification(const std::string& methodName, TZelRpcNotificationHandler handler) {
    const std::lock_guard guard(lock_);
    registry_[methodName].push_back(handler);
}

void TZelRpcEventSource::UnregisterNotification(const std::string& methodName, TZelRpcNotificationHandler handler) {
    const std::lock_guard guard(lock_);
    const auto entry = registry_.find(methodName);
    if (entry == registry_.end()) return;
    auto& handlers = entry->second;
    const auto found = std::find(handlers.begin(), handlers.end(), handler);
    if (found == handlers.end()) return;
    handlers.erase(found);
    if (handlers.empty()) registry_.erase(entry);
}

std::vector<TZelRpcNotificationHandler> TZelRpcEventSource::Handlers(const std::string& methodName) const {
    const std::lock_guard guard(lock_);
    const auto entry = registry_.find(methodName);
    return entry == registry_.end() ? std::vector<TZelRpcNotificationHandler>{} : entry->second;
}
