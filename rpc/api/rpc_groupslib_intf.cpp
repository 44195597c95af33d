#include "rpc/api/rpc_groupslib_intf.h"

namespace {

constexpr TRpcNotification kNotifications[] = {
    {"RpcGroups.LockStateChanged", &RpcReceiverEntry<TRpcGroups, &TRpcGroups::DoLockStateChanged>},
};

} // namespace

TRpcGroups::TRpcGroups(TZelRpcClient& client) : TRpcApiClient(client, kNotifications) {}

TRpcGroup TRpcGroups::Get(std::int32_t ID) {
    return RpcCall<TRpcGroupsGet>(Client, "RpcGroups.Get", ID);
}

TRpcGroupList TRpcGroups::GetList(bool AdvancedFields) {
    return RpcCall<TRpcGroupsGetList>(Client, "RpcGroups.GetList", AdvancedFields);
}

TRpcGroupList TRpcGroups::GetCompleteList(bool AdvancedFields) {
    return RpcCall<TRpcGroupsGetCompleteList>(Client, "RpcGroups.GetCompleteList", AdvancedFields);
}

std::int32_t TRpcGroups::New(const TRpcGroup& Group) {
    return RpcCall<TRpcGroupsNew>(Client, "RpcGroups.New", Group);
}

void TRpcGroups::Put(const TRpcGroup& Group) {
    RpcCall<TRpcGroupsPut>(Client, "RpcGroups.Put", Group);
}

void TRpcGroups::Lock(std::int32_t ID) {
    RpcCall<TRpcGroupsLock>(Client, "RpcGroups.Lock", ID);
}

void TRpcGroups::Unlock(std::int32_t ID) {
    RpcCall<TRpcGroupsUnlock>(Client, "RpcGroups.Unlock", ID);
}

void TRpcGroups::DoLockStateChanged(const std::string& data) {
    RpcReceive<TRpcGroupsLockStateChanged>(EventSource, data, OnLockStateChanged);
}
