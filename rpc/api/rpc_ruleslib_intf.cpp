#include "rpc/api/rpc_ruleslib_intf.h"

namespace {

constexpr TRpcNotification kNotifications[] = {
    {"RpcRules.RuleChanged", &RpcReceiverEntry<TRpcRules, &TRpcRules::DoRuleChanged>},
    {"RpcRules.LockStateChanged", &RpcReceiverEntry<TRpcRules, &TRpcRules::DoLockStateChanged>},
};

} // namespace

TRpcRules::TRpcRules(TZelRpcClient& client) : TRpcApiClient(client, kNotifications) {}

TRpcRuleList TRpcRules::GetList(TRpcTriggerOption TriggerOption) {
    return RpcCall<TRpcRulesGetList>(Client, "RpcRules.GetList", TriggerOption);
}

std::int32_t TRpcRules::New(const TRpcRule& Rule) {
    return RpcCall<TRpcRulesNew>(Client, "RpcRules.New", Rule);
}

void TRpcRules::DoRuleChanged(const std::string& data) {
    RpcReceive<TZelRpcParameters>(EventSource, data, OnRuleChanged);
}

void TRpcRules::DoLockStateChanged(const std::string& data) {
    RpcReceive<TRpcRulesLockStateChanged>(EventSource, data, OnLockStateChanged);
}
