#include "rpc/api/rpc_itemslib_intf.h"

namespace {

constexpr TRpcNotification kNotifications[] = {
    {"RpcItems.ViewOptionChanged", &RpcReceiverEntry<TRpcItems, &TRpcItems::DoViewOptionChanged>},
    {"RpcItems.ViewOptionLockStateChanged", &RpcReceiverEntry<TRpcItems, &TRpcItems::DoViewOptionLockStateChanged>},
    {"RpcItems.ReadingStateChanged", &RpcReceiverEntry<TRpcItems, &TRpcItems::DoReadingStateChanged>},
    {"RpcItems.LockStateChanged", &RpcReceiverEntry<TRpcItems, &TRpcItems::DoLockStateChanged>},
};

} // namespace

TRpcItems::TRpcItems(TZelRpcClient& client) : TRpcApiClient(client, kNotifications) {}

TRpcDetailedItem TRpcItems::Get(std::int32_t ID, bool MarkAsReading) {
    return RpcCall<TRpcItemsGet>(Client, "RpcItems.Get", ID, MarkAsReading);
}

TRpcComLinkList TRpcItems::GetComLinkList(const std::string& Search, TRpcComLinkKinds Kinds, bool ListMruItems) {
    return RpcCall<TRpcItemsGetComLinkList>(Client, "RpcItems.GetComLinkList", Search, Kinds, ListMruItems);
}

void TRpcItems::Put(const TRpcDetailedItem& Item) {
    RpcCall<TRpcItemsPut>(Client, "RpcItems.Put", Item);
}

std::int32_t TRpcItems::New(const TRpcDetailedItem& Item, bool CreateLocked) {
    return RpcCall<TRpcItemsNew>(Client, "RpcItems.New", Item, CreateLocked);
}

void TRpcItems::Lock(std::int32_t ID) {
    RpcCall<TRpcItemsLock>(Client, "RpcItems.Lock", ID);
}

void TRpcItems::Unlock(std::int32_t ID) {
    RpcCall<TRpcItemsUnlock>(Client, "RpcItems.Unlock", ID);
}

void TRpcItems::DoViewOptionChanged(const std::string& data) {
    RpcReceive<TZelRpcParameters>(EventSource, data, OnViewOptionChanged);
}

void TRpcItems::DoViewOptionLockStateChanged(const std::string& data) {
    RpcReceive<TRpcItemsViewOptionLockStateChanged>(EventSource, data, OnViewOptionLockStateChanged);
}

void TRpcItems::DoReadingStateChanged(const std::string& data) {
    RpcReceive<TRpcItemsReadingStateChanged>(EventSource, data, OnReadingStateChanged);
}

void TRpcItems::DoLockStateChanged(const std::string& data) {
    RpcReceive<TRpcItemsLockStateChanged>(EventSource, data, OnLockStateChanged);
}
