#include "rpc/api/rpc_profileslib_intf.h"

namespace {

constexpr TRpcNotification kNotifications[] = {
    {"RpcProfiles.LockStateChanged", &RpcReceiverEntry<TRpcProfiles, &TRpcProfiles::DoLockStateChanged>},
};

} // namespace

TRpcProfiles::TRpcProfiles(TZelRpcClient& client) : TRpcApiClient(client, kNotifications) {}

TRpcProfileList TRpcProfiles::GetList(bool AdvancedFields) {
    return RpcCall<TRpcProfilesGetList>(Client, "RpcProfiles.GetList", AdvancedFields);
}

void TRpcProfiles::DoLockStateChanged(const std::string& data) {
    RpcReceive<TRpcProfilesLockStateChanged>(EventSource, data, OnLockStateChanged);
}
