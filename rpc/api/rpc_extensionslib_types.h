#pragma once

// The extensions area: it has no record of its own; PutSettings sends a product id and a settings text.

#include <cstdint>
#include <string>

#include "rpc/api/rpc_common_types.h"
#include "rpc/zel_rpcitem.h"

// Parameter sets of the remote methods.

struct TRpcExtensionsPutSettings : TZelRpcParams<TRpcExtensionsPutSettings> {
    std::string ProductID;
    std::string Settings;
    ZEL_RPC_FIELDS(TRpcExtensionsPutSettings, ProductID, Settings)
};

// Parameter sets of the notifications that carry parameters.

struct TRpcExtensionsLockStateChanged : TZelRpcParams<TRpcExtensionsLockStateChanged> {
    std::int32_t ID{};
    TZelRpcRef<TRpcLockData> LockData;
    ZEL_RPC_FIELDS(TRpcExtensionsLockStateChanged, ID, LockData)
};
