#include "rpc/api/rpc_topicslib_intf.h"

namespace {

constexpr TRpcNotification kNotifications[] = {
    {"RpcTopics.LockStateChanged", &RpcReceiverEntry<TRpcTopics, &TRpcTopics::DoLockStateChanged>},
};

} // namespace

TRpcTopics::TRpcTopics(TZelRpcClient& client) : TRpcApiClient(client, kNotifications) {}

TRpcTopic TRpcTopics::Get(std::int32_t ID) {
    return RpcCall<TRpcTopicsGet>(Client, "RpcTopics.Get", ID);
}

TRpcTopicList TRpcTopics::GetCompleteList(bool AdvancedFields) {
    return RpcCall<TRpcTopicsGetCompleteList>(Client, "RpcTopics.GetCompleteList", AdvancedFields);
}

void TRpcTopics::Put(const TRpcTopic& Topic) {
    RpcCall<TRpcTopicsPut>(Client, "RpcTopics.Put", Topic);
}

void TRpcTopics::Lock(std::int32_t ID) {
    RpcCall<TRpcTopicsLock>(Client, "RpcTopics.Lock", ID);
}

void TRpcTopics::Unlock(std::int32_t ID) {
    RpcCall<TRpcTopicsUnlock>(Client, "RpcTopics.Unlock", ID);
}

void TRpcTopics::DoLockStateChanged(const std::string& data) {
    RpcReceive<TRpcTopicsLockStateChanged>(EventSource, data, OnLockStateChanged);
}
