#include "rpc/api/rpc_categorieslib_intf.h"

namespace {

constexpr TRpcNotification kNotifications[] = {
    {"RpcCategories.LockStateChanged", &RpcReceiverEntry<TRpcCategories, &TRpcCategories::DoLockStateChanged>},
};

} // namespace

TRpcCategories::TRpcCategories(TZelRpcClient& client) : TRpcApiClient(client, kNotifications) {}

TRpcCategoryList TRpcCategories::GetList(bool AdvancedFields) {
    return RpcCall<TRpcCategoriesGetList>(Client, "RpcCategories.GetList", AdvancedFields);
}

std::int32_t TRpcCategories::New(const TRpcCategory& Category) {
    return RpcCall<TRpcCategoriesNew>(Client, "RpcCategories.New", Category);
}

void TRpcCategories::Put(const TRpcCategory& Category) {
    RpcCall<TRpcCategoriesPut>(Client, "RpcCategories.Put", Category);
}

void TRpcCategories::Lock(std::int32_t ID) {
    RpcCall<TRpcCategoriesLock>(Client, "RpcCategories.Lock", ID);
}

void TRpcCategories::Unlock(std::int32_t ID) {
    RpcCall<TRpcCategoriesUnlock>(Client, "RpcCategories.Unlock", ID);
}

void TRpcCategories::DoLockStateChanged(const std::string& data) {
    RpcReceive<TRpcCategoriesLockStateChanged>(EventSource, data, OnLockStateChanged);
}
