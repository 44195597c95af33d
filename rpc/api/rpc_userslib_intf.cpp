#include "rpc/api/rpc_userslib_intf.h"

namespace {

constexpr TRpcNotification kNotifications[] = {
    {"RpcUsers.UserKicked", &RpcReceiverEntry<TRpcUsers, &TRpcUsers::DoUserKicked>},
    {"RpcUsers.OnlineStateChanged", &RpcReceiverEntry<TRpcUsers, &TRpcUsers::DoOnlineStateChanged>},
    {"RpcUsers.LockStateChanged", &RpcReceiverEntry<TRpcUsers, &TRpcUsers::DoLockStateChanged>},
    {"RpcUsers.UserInfoChanged", &RpcReceiverEntry<TRpcUsers, &TRpcUsers::DoUserInfoChanged>},
};

} // namespace

TRpcUsers::TRpcUsers(TZelRpcClient& client) : TRpcApiClient(client, kNotifications) {}

TRpcUser TRpcUsers::Get(std::int32_t ID) {
    return RpcCall<TRpcUsersGet>(Client, "RpcUsers.Get", ID);
}

TRpcUserInfo TRpcUsers::GetUserInfo() {
    return RpcCall<TRpcUsersGetUserInfo>(Client, "RpcUsers.GetUserInfo");
}

TRpcUserList TRpcUsers::GetList(bool AdvancedFields) {
    return RpcCall<TRpcUsersGetList>(Client, "RpcUsers.GetList", AdvancedFields);
}

std::int32_t TRpcUsers::New(const TRpcUser& User) {
    return RpcCall<TRpcUsersNew>(Client, "RpcUsers.New", User);
}

void TRpcUsers::Put(const TRpcUser& User) {
    RpcCall<TRpcUsersPut>(Client, "RpcUsers.Put", User);
}

void TRpcUsers::Lock(std::int32_t ID) {
    RpcCall<TRpcUsersLock>(Client, "RpcUsers.Lock", ID);
}

void TRpcUsers::Unlock(std::int32_t ID) {
    RpcCall<TRpcUsersUnlock>(Client, "RpcUsers.Unlock", ID);
}

void TRpcUsers::DoUserKicked(const std::string& data) {
    RpcReceive<TRpcUsersUserKicked>(EventSource, data, OnUserKicked);
}

void TRpcUsers::DoOnlineStateChanged(const std::string& data) {
    RpcReceive<TRpcUsersOnlineStateChanged>(EventSource, data, OnOnlineStateChanged);
}

void TRpcUsers::DoLockStateChanged(const std::string& data) {
    RpcReceive<TRpcUsersLockStateChanged>(EventSource, data, OnLockStateChanged);
}

void TRpcUsers::DoUserInfoChanged(const std::string& data) {
    RpcReceive<TZelRpcParameters>(EventSource, data, OnUserInfoChanged);
}
