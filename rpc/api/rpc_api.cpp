#include "rpc/api/rpc_api.h"

TRpcApiClient::~TRpcApiClient() {
    Unsubscribe();
}

void TRpcApiClient::Subscribe(TZelRpcEventSource& source) {
    Unsubscribe();
    EventSource = &source;
    for (const auto& notification : notifications_)
        source.RegisterNotification(notification.Name, HandlerOf(notification));
}

void TRpcApiClient::Unsubscribe() noexcept {
    if (EventSource == nullptr) return;
    for (const auto& notification : notifications_) {
        EventSource->UnregisterNotification(notification.Name, HandlerOf(notification));
    }
    EventSource = nullptr;
}

TZelRpcNotificationHandler TRpcApiClient::HandlerOf(const TRpcNotification& notification) {
    return {notification.Receive, static_cast<void*>(this)};
}
