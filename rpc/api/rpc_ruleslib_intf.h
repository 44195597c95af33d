#pragma once

// The client class of the rules area: one method for each of its remote methods, and a handler and a
// receiver for each of its notifications. It sends through the client given to it, which must outlive it.

#include <cstdint>
#include <string>

#include "rpc/api/rpc_api.h"
#include "rpc/api/rpc_ruleslib_types.h"

class TRpcRules : public TRpcApiClient {
public:
    explicit TRpcRules(TZelRpcClient& client);

    // Handlers of the notifications, called by the receivers below.
    TRpcNotifyEvent<> OnRuleChanged;
    TRpcNotifyEvent<std::int32_t, TRpcLockData> OnLockStateChanged;

    TRpcRuleList GetList(TRpcTriggerOption TriggerOption);
    std::int32_t New(const TRpcRule& Rule);

    // Receivers: each decodes its notification's payload and calls the handler, when one is set.
    void DoRuleChanged(const std::string& data);
    void DoLockStateChanged(const std::string& data);
};
