#pragma once

// The client class of the profiles area: one method for each of its remote methods, and a handler and a
// receiver for each of its notifications. It sends through the client given to it, which must outlive it.

#include <cstdint>
#include <string>

#include "rpc/api/rpc_api.h"
#include "rpc/api/rpc_profileslib_types.h"

class TRpcProfiles : public TRpcApiClient {
public:
    explicit TRpcProfiles(TZelRpcClient& client);

    // Handlers of the notifications, called by the receivers below.
    TRpcNotifyEvent<std::int32_t, TRpcLockData> OnLockStateChanged;

    TRpcProfileList GetList(bool AdvancedFields);

    // Receivers: each decodes its notification's payload and calls the handler, when one is set.
    void DoLockStateChanged(const std::string& data);
};
