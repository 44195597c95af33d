#include "rpc/api/rpc_filterslib_intf.h"

namespace {

constexpr TRpcNotification kNotifications[] = {
    {"RpcFilters.LockStateChanged", &RpcReceiverEntry<TRpcFilters, &TRpcFilters::DoLockStateChanged>},
};

} // namespace

TRpcFilters::TRpcFilters(TZelRpcClient& client) : TRpcApiClient(client, kNotifications) {}

TRpcFilter TRpcFilters::Get(std::int32_t ID) {
    return RpcCall<TRpcFiltersGet>(Client, "RpcFilters.Get", ID);
}

TRpcFilterList TRpcFilters::GetCompleteList(bool AdvancedFields) {
    return RpcCall<TRpcFiltersGetCompleteList>(Client, "RpcFilters.GetCompleteList", AdvancedFields);
}

std::int32_t TRpcFilters::New(const TRpcFilter& Filter) {
    return RpcCall<TRpcFiltersNew>(Client, "RpcFilters.New", Filter);
}

void TRpcFilters::Put(const TRpcFilter& Filter) {
    RpcCall<TRpcFiltersPut>(Client, "RpcFilters.Put", Filter);
}

void TRpcFilters::Lock(std::int32_t ID) {
    RpcCall<TRpcFiltersLock>(Client, "RpcFilters.Lock", ID);
}

void TRpcFilters::Unlock(std::int32_t ID) {
    RpcCall<TRpcFiltersUnlock>(Client, "RpcFilters.Unlock", ID);
}

void TRpcFilters::DoLockStateChanged(const std::string& data) {
    RpcReceive<TRpcFiltersLockStateChanged>(EventSource, data, OnLockStateChanged);
}
