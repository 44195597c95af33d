#pragma once

// The client class of the user-fields area: one method for each of its remote methods, and a handler and a
// receiver for each of its notifications. It sends through the client given to it, which must outlive it.

#include <cstdint>
#include <string>

#include "rpc/api/rpc_api.h"
#include "rpc/api/rpc_userfieldslib_types.h"

class TRpcUserFields : public TRpcApiClient {
public:
    explicit TRpcUserFields(TZelRpcClient& client);

    // Handlers of the notifications, called by the receivers below.
    TRpcNotifyEvent<> OnUserFieldsChanged;
    TRpcNotifyEvent<std::int32_t, TRpcLockData> OnLockStateChanged;

    rpc_userfieldslib_types::TRpcUserFieldList GetList();
    std::int32_t New(const TRpcUserField& UserField);

    // Receivers: each decodes its notification's payload and calls the handler, when one is set.
    void DoUserFieldsChanged(const std::string& data);
    void DoLockStateChanged(const std::string& data);
};
