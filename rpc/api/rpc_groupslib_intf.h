#pragma once

// The client class of the groups area: one method for each of its remote methods, and a handler and a
// receiver for each of its notifications. It sends through the client given to it, which must outlive it.

#include <cstdint>
#include <string>

#include "rpc/api/rpc_api.h"
#include "rpc/api/rpc_groupslib_types.h"

class TRpcGroups : public TRpcApiClient {
public:
    explicit TRpcGroups(TZelRpcClient& client);

    // Handlers of the notifications, called by the receivers below.
    TRpcNotifyEvent<std::int32_t, TRpcLockData> OnLockStateChanged;

    TRpcGroup Get(std::int32_t ID);
    TRpcGroupList GetList(bool AdvancedFields);
    TRpcGroupList GetCompleteList(bool AdvancedFields);
    std::int32_t New(const TRpcGroup& Group);
    void Put(const TRpcGroup& Group);
    void Lock(std::int32_t ID);
    void Unlock(std::int32_t ID);

    // Receivers: each decodes its notification's payload and calls the handler, when one is set.
    void DoLockStateChanged(const std::string& data);
};
