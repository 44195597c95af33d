#pragma once

// The client class of the info area: one method for each of its remote methods, and a handler and a
// receiver for each of its notifications. It sends through the client given to it, which must outlive it.

#include <cstdint>
#include <string>

#include "rpc/api/rpc_api.h"
#include "rpc/api/rpc_infolib_types.h"

class TRpcInfo : public TRpcApiClient {
public:
    explicit TRpcInfo(TZelRpcClient& client);

    // Handlers of the notifications, called by the receivers below.
    TRpcNotifyEvent<std::int64_t, std::int64_t, std::int64_t, bool, bool> OnServerStatusUpdated;
    TRpcNotifyEvent<> OnItemCountChanged;

    TRpcServerInfo GetServerInfo(bool AdvancedFields);

    // Receivers: each decodes its notification's payload and calls the handler, when one is set.
    void DoServerStatusUpdated(const std::string& data);
    void DoItemCountChanged(const std::string& data);
};
