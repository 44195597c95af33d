#pragma once

// The client class of the topics area: one method for each of its remote methods, and a handler and a
// receiver for each of its notifications. It sends through the client given to it, which must outlive it.

#include <cstdint>
#include <string>

#include "rpc/api/rpc_api.h"
#include "rpc/api/rpc_topicslib_types.h"

class TRpcTopics : public TRpcApiClient {
public:
    explicit TRpcTopics(TZelRpcClient& client);

    // Handlers of the notifications, called by the receivers below.
    TRpcNotifyEvent<std::int32_t, TRpcLockData> OnLockStateChanged;

    TRpcTopic Get(std::int32_t ID);
    TRpcTopicList GetCompleteList(bool AdvancedFields);
    void Put(const TRpcTopic& Topic);
    void Lock(std::int32_t ID);
    void Unlock(std::int32_t ID);

    // Receivers: each decodes its notification's payload and calls the handler, when one is set.
    void DoLockStateChanged(const std::string& data);
};
