#include "rpc/api/rpc_smtpaccountslib_intf.h"

namespace {

constexpr TRpcNotification kNotifications[] = {
    {"RpcSmtpAccounts.LockStateChanged", &RpcReceiverEntry<TRpcSmtpAccounts, &TRpcSmtpAccounts::DoLockStateChanged>},
};

} // namespace

TRpcSmtpAccounts::TRpcSmtpAccounts(TZelRpcClient& client) : TRpcApiClient(client, kNotifications) {}

TRpcSmtpAccountList TRpcSmtpAccounts::GetList() {
    return RpcCall<TRpcSmtpAccountsGetList>(Client, "RpcSmtpAccounts.GetList");
}

std::int32_t TRpcSmtpAccounts::New(const TRpcSmtpAccount& SmtpAccount) {
    return RpcCall<TRpcSmtpAccountsNew>(Client, "RpcSmtpAccounts.New", SmtpAccount);
}

void TRpcSmtpAccounts::Put(const TRpcSmtpAccount& SmtpAccount) {
    RpcCall<TRpcSmtpAccountsPut>(Client, "RpcSmtpAccounts.Put", SmtpAccount);
}

void TRpcSmtpAccounts::Lock(std::int32_t ID) {
    RpcCall<TRpcSmtpAccountsLock>(Client, "RpcSmtpAccounts.Lock", ID);
}

void TRpcSmtpAccounts::Unlock(std::int32_t ID) {
    RpcCall<TRpcSmtpAccountsUnlock>(Client, "RpcSmtpAccounts.Unlock", ID);
}

void TRpcSmtpAccounts::DoLockStateChanged(const std::string& data) {
    RpcReceive<TRpcSmtpAccountsLockStateChanged>(EventSource, data, OnLockStateChanged);
}
