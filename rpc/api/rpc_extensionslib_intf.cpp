#include "rpc/api/rpc_extensionslib_intf.h"

namespace {

constexpr TRpcNotification kNotifications[] = {
    {"RpcExtensions.ExtensionChanged", &RpcReceiverEntry<TRpcExtensions, &TRpcExtensions::DoExtensionChanged>},
    {"RpcExtensions.LockStateChanged", &RpcReceiverEntry<TRpcExtensions, &TRpcExtensions::DoLockStateChanged>},
};

} // namespace

TRpcExtensions::TRpcExtensions(TZelRpcClient& client) : TRpcApiClient(client, kNotifications) {}

void TRpcExtensions::PutSettings(const std::string& ProductID, const std::string& Settings) {
    RpcCall<TRpcExtensionsPutSettings>(Client, "RpcExtensions.PutSettings", ProductID, Settings);
}

void TRpcExtensions::DoExtensionChanged(const std::string& data) {
    RpcReceive<TZelRpcParameters>(EventSource, data, OnExtensionChanged);
}

void TRpcExtensions::DoLockStateChanged(const std::string& data) {
    RpcReceive<TRpcExtensionsLockStateChanged>(EventSource, data, OnLockStateChanged);
}
