#include "rpc/api/rpc_userfieldslib_intf.h"

namespace {

constexpr TRpcNotification kNotifications[] = {
    {"RpcUserFields.UserFieldsChanged", &RpcReceiverEntry<TRpcUserFields, &TRpcUserFields::DoUserFieldsChanged>},
    {"RpcUserFields.LockStateChanged", &RpcReceiverEntry<TRpcUserFields, &TRpcUserFields::DoLockStateChanged>},
};

} // namespace

TRpcUserFields::TRpcUserFields(TZelRpcClient& client) : TRpcApiClient(client, kNotifications) {}

rpc_userfieldslib_types::TRpcUserFieldList TRpcUserFields::GetList() {
    return RpcCall<TRpcUserFieldsGetList>(Client, "RpcUserFields.GetList");
}

std::int32_t TRpcUserFields::New(const TRpcUserField& UserField) {
    return RpcCall<TRpcUserFieldsNew>(Client, "RpcUserFields.New", UserField);
}

void TRpcUserFields::DoUserFieldsChanged(const std::string& data) {
    RpcReceive<TZelRpcParameters>(EventSource, data, OnUserFieldsChanged);
}

void TRpcUserFields::DoLockStateChanged(const std::string& data) {
    RpcReceive<TRpcUserFieldsLockStateChanged>(EventSource, data, OnLockStateChanged);
}
