#include "rpc/api/rpc_api.h"

TRpcApiClient::~TRpcApiClient() {
    if (EventSource == nullptr) return;
    for (const auto& notification : notifications_) {
        EventSource->UnregisterNotification(notification.Name, HandlerOf(notification));
    }
}

void TRpcApiClient::Subscribe(TZelRpcEventSource& source) {
    if (EventSource != nullptr) {
        for (const auto& notification : notifications_) {
            EventSource->UnregisterNotification(notification.Name, HandlerOf(notification));
        }
    }
    EventSource = &source;
    for (const auto& notification : notifications_)
        source.RegisterNotification(notification.Name, HandlerOf(notification));
}

TZelRpcNotificationHandler TRpcApiClient::HandlerOf(const TRpcNotification& notification) {
    return {notification.Receive, static_cast<void*>(this)};
}
