#pragma once

// The client class of the items area: one method for each of its remote methods, and a handler and a
// receiver for each of its notifications. It sends through the client given to it, which must outlive it.

#include <cstdint>
#include <string>

#include "rpc/api/rpc_api.h"
#include "rpc/api/rpc_itemslib_types.h"

class TRpcItems : public TRpcApiClient {
public:
    explicit TRpcItems(TZelRpcClient& client);

    // Handlers of the notifications, called by the receivers below.
    TRpcNotifyEvent<> OnViewOptionChanged;
    TRpcNotifyEvent<std::int32_t, TRpcLockData> OnViewOptionLockStateChanged;
    TRpcNotifyEvent<std::int32_t, TRpcReadingUserList> OnReadingStateChanged;
    TRpcNotifyEvent<TZelRpcIntegerArray, TRpcLockData> OnLockStateChanged;

    TRpcDetailedItem Get(std::int32_t ID, bool MarkAsReading);
    TRpcComLinkList GetComLinkList(const std::string& Search, TRpcComLinkKinds Kinds, bool ListMruItems);
    void Put(const TRpcDetailedItem& Item);
    std::int32_t New(const TRpcDetailedItem& Item, bool CreateLocked);
    void Lock(std::int32_t ID);
    void Unlock(std::int32_t ID);

    // Receivers: each decodes its notification's payload and calls the handler, when one is set.
    void DoViewOptionChanged(const std::string& data);
    void DoViewOptionLockStateChanged(const std::string& data);
    void DoReadingStateChanged(const std::string& data);
    void DoLockStateChanged(const std::string& data);
};
