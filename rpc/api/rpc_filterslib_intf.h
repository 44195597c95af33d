#pragma once

// The client class of the filters area: one method for each of its remote methods, and a handler and a
// receiver for each of its notifications. It sends through the client given to it, which must outlive it.

#include <cstdint>
#include <string>

#include "rpc/api/rpc_api.h"
#include "rpc/api/rpc_filterslib_types.h"

class TRpcFilters : public TRpcApiClient {
public:
    explicit TRpcFilters(TZelRpcClient& client);

    // Handlers of the notifications, called by the receivers below.
    TRpcNotifyEvent<std::int32_t, TRpcLockData> OnLockStateChanged;

    TRpcFilter Get(std::int32_t ID);
    TRpcFilterList GetCompleteList(bool AdvancedFields);
    std::int32_t New(const TRpcFilter& Filter);
    void Put(const TRpcFilter& Filter);
    void Lock(std::int32_t ID);
    void Unlock(std::int32_t ID);

    // Receivers: each decodes its notification's payload and calls the handler, when one is set.
    void DoLockStateChanged(const std::string& data);
};
