#include "rpc/api/rpc_infolib_intf.h"

namespace {

constexpr TRpcNotification kNotifications[] = {
    {"RpcInfo.ServerStatusUpdated", &RpcReceiverEntry<TRpcInfo, &TRpcInfo::DoServerStatusUpdated>},
    {"RpcInfo.ItemCountChanged", &RpcReceiverEntry<TRpcInfo, &TRpcInfo::DoItemCountChanged>},
};

} // namespace

TRpcInfo::TRpcInfo(TZelRpcClient& client) : TRpcApiClient(client, kNotifications) {}

TRpcServerInfo TRpcInfo::GetServerInfo(bool AdvancedFields) {
    return RpcCall<TRpcInfoGetServerInfo>(Client, "RpcInfo.GetServerInfo", AdvancedFields);
}

void TRpcInfo::DoServerStatusUpdated(const std::string& data) {
    RpcReceive<TRpcInfoServerStatusUpdated>(EventSource, data, OnServerStatusUpdated);
}

void TRpcInfo::DoItemCountChanged(const std::string& data) {
    RpcReceive<TZelRpcParameters>(EventSource, data, OnItemCountChanged);
}
