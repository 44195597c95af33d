#pragma once

// The colours area: a colour (code and name) with its categories.

#include <cstdint>
#include <string>

#include "rpc/api/rpc_common_types.h"
#include "rpc/zel_rpcitem.h"

namespace rpc_colorslib_types {

ZEL_RPC_ENUM(TRpcWorkSpace, wsSystem, wsForbidden, wsPersonal, wsForeign)
} // namespace rpc_colorslib_types

struct TRpcColor : TZelRpcRecord<TRpcColor> {
    std::int32_t ID{};
    TZelRpcIntegerArray CategoryRefs;
    rpc_colorslib_types::TRpcWorkSpace WorkSpace{};
    std::int32_t Order{};
    std::int32_t Code{};
    std::string Name;
    TRpcLockData LockData;
    TDateTime Created;
    TDateTime Modified;
    ZEL_RPC_FIELDS(TRpcColor, ID, CategoryRefs, WorkSpace, Order, Code, Name, LockData, Created, Modified)
};

struct TRpcColorList : TZelRpcList<TRpcColorList, TRpcColor> {};

// Parameter sets of the remote methods.

struct TRpcColorsGet : TZelRpcParams<TRpcColorsGet> {
    std::int32_t ID{};
    TZelRpcRef<TRpcColor> Return;
    ZEL_RPC_FIELDS(TRpcColorsGet, ID, Return)
};

struct TRpcColorsGetCompleteList : TZelRpcParams<TRpcColorsGetCompleteList> {
    bool AdvancedFields{};
    TZelRpcRef<TRpcColorList> Return;
    ZEL_RPC_FIELDS(TRpcColorsGetCompleteList, AdvancedFields, Return)
};

struct TRpcColorsPut : TZelRpcParams<TRpcColorsPut> {
    TZelRpcRef<TRpcColor> Color;
    ZEL_RPC_FIELDS(TRpcColorsPut, Color)
};

struct TRpcColorsLock : TZelRpcParams<TRpcColorsLock> {
    std::int32_t ID{};
    ZEL_RPC_FIELDS(TRpcColorsLock, ID)
};

struct TRpcColorsUnlock : TZelRpcParams<TRpcColorsUnlock> {
    std::int32_t ID{};
    ZEL_RPC_FIELDS(TRpcColorsUnlock, ID)
};

// Parameter sets of the notifications that carry parameters.

struct TRpcColorsLockStateChanged : TZelRpcParams<TRpcColorsLockStateChanged> {
    std::int32_t ID{};
    TZelRpcRef<TRpcLockData> LockData;
    ZEL_RPC_FIELDS(TRpcColorsLockStateChanged, ID, LockData)
};
