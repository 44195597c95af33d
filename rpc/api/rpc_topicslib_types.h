#pragma once

// The topics area: the server's topic tree with its categories.

#include <cstdint>
#include <string>

#include "rpc/api/rpc_common_types.h"
#include "rpc/zel_rpcitem.h"

namespace rpc_topicslib_types {

ZEL_RPC_ENUM(TRpcWorkSpace, wsSystem, wsForbidden, wsPersonal, wsForeign)
} // namespace rpc_topicslib_types

struct TRpcTopic : TZelRpcRecord<TRpcTopic> {
    std::int32_t ID{};
    std::int32_t ParentRef{};
    TZelRpcIntegerArray CategoryRefs;
    std::int32_t Order{};
    rpc_topicslib_types::TRpcWorkSpace WorkSpace{};
    std::string Name;
    std::string Path;
    TRpcLockData LockData;
    TDateTime Created;
    TDateTime Modified;
    ZEL_RPC_FIELDS(TRpcTopic, ID, ParentRef, CategoryRefs, Order, WorkSpace, Name, Path, LockData, Created, Modified)
};

struct TRpcTopicList : TZelRpcList<TRpcTopicList, TRpcTopic> {};

// Parameter sets of the remote methods.

struct TRpcTopicsGet : TZelRpcParams<TRpcTopicsGet> {
    std::int32_t ID{};
    TZelRpcRef<TRpcTopic> Return;
    ZEL_RPC_FIELDS(TRpcTopicsGet, ID, Return)
};

struct TRpcTopicsGetCompleteList : TZelRpcParams<TRpcTopicsGetCompleteList> {
    bool AdvancedFields{};
    TZelRpcRef<TRpcTopicList> Return;
    ZEL_RPC_FIELDS(TRpcTopicsGetCompleteList, AdvancedFields, Return)
};

struct TRpcTopicsPut : TZelRpcParams<TRpcTopicsPut> {
    TZelRpcRef<TRpcTopic> Topic;
    ZEL_RPC_FIELDS(TRpcTopicsPut, Topic)
};

struct TRpcTopicsLock : TZelRpcParams<TRpcTopicsLock> {
    std::int32_t ID{};
    ZEL_RPC_FIELDS(TRpcTopicsLock, ID)
};

struct TRpcTopicsUnlock : TZelRpcParams<TRpcTopicsUnlock> {
    std::int32_t ID{};
    ZEL_RPC_FIELDS(TRpcTopicsUnlock, ID)
};

// Parameter sets of the notifications that carry parameters.

struct TRpcTopicsLockStateChanged : TZelRpcParams<TRpcTopicsLockStateChanged> {
    std::int32_t ID{};
    TZelRpcRef<TRpcLockData> LockData;
    ZEL_RPC_FIELDS(TRpcTopicsLockStateChanged, ID, LockData)
};
