#pragma once

// The client class of the extensions area: one method for each of its remote methods, and a handler and a
// receiver for each of its notifications. It sends through the client given to it, which must outlive it.

#include <cstdint>
#include <string>

#include "rpc/api/rpc_api.h"
#include "rpc/api/rpc_extensionslib_types.h"

class TRpcExtensions : public TRpcApiClient {
public:
    explicit TRpcExtensions(TZelRpcClient& client);

    // Handlers of the notifications, called by the receivers below.
    TRpcNotifyEvent<> OnExtensionChanged;
    TRpcNotifyEvent<std::int32_t, TRpcLockData> OnLockStateChanged;

    void PutSettings(const std::string& ProductID, const std::string& Settings);

    // Receivers: each decodes its notification's payload and calls the handler, when one is set.
    void DoExtensionChanged(const std::string& data);
    void DoLockStateChanged(const std::string& data);
};
