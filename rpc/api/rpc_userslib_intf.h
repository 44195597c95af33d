#pragma once

// The client class of the users area: one method for each of its remote methods, and a handler and a
// receiver for each of its notifications. It sends through the client given to it, which must outlive it.

#include <cstdint>
#include <string>

#include "rpc/api/rpc_api.h"
#include "rpc/api/rpc_userslib_types.h"

class TRpcUsers : public TRpcApiClient {
public:
    explicit TRpcUsers(TZelRpcClient& client);

    // Handlers of the notifications, called by the receivers below.
    TRpcNotifyEvent<std::int32_t, std::string> OnUserKicked;
    TRpcNotifyEvent<std::int32_t, TRpcOnlineState, TDateTime> OnOnlineStateChanged;
    TRpcNotifyEvent<std::int32_t, TRpcLockData> OnLockStateChanged;
    TRpcNotifyEvent<> OnUserInfoChanged;

    TRpcUser Get(std::int32_t ID);
    TRpcUserInfo GetUserInfo();
    TRpcUserList GetList(bool AdvancedFields);
    std::int32_t New(const TRpcUser& User);
    void Put(const TRpcUser& User);
    void Lock(std::int32_t ID);
    void Unlock(std::int32_t ID);

    // Receivers: each decodes its notification's payload and calls the handler, when one is set.
    void DoUserKicked(const std::string& data);
    void DoOnlineStateChanged(const std::string& data);
    void DoLockStateChanged(const std::string& data);
    void DoUserInfoChanged(const std::string& data);
};
