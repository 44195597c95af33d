#include "rpc/api/rpc_colorslib_intf.h"

namespace {

constexpr TRpcNotification kNotifications[] = {
    {"RpcColors.LockStateChanged", &RpcReceiverEntry<TRpcColors, &TRpcColors::DoLockStateChanged>},
};

} // namespace

TRpcColors::TRpcColors(TZelRpcClient& client) : TRpcApiClient(client, kNotifications) {}

TRpcColor TRpcColors::Get(std::int32_t ID) {
    return RpcCall<TRpcColorsGet>(Client, "RpcColors.Get", ID);
}

TRpcColorList TRpcColors::GetCompleteList(bool AdvancedFields) {
    return RpcCall<TRpcColorsGetCompleteList>(Client, "RpcColors.GetCompleteList", AdvancedFields);
}

void TRpcColors::Put(const TRpcColor& Color) {
    RpcCall<TRpcColorsPut>(Client, "RpcColors.Put", Color);
}

void TRpcColors::Lock(std::int32_t ID) {
    RpcCall<TRpcColorsLock>(Client, "RpcColors.Lock", ID);
}

void TRpcColors::Unlock(std::int32_t ID) {
    RpcCall<TRpcColorsUnlock>(Client, "RpcColors.Unlock", ID);
}

void TRpcColors::DoLockStateChanged(const std::string& data) {
    RpcReceive<TRpcColorsLockStateChanged>(EventSource, data, OnLockStateChanged);
}
