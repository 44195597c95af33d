#pragma once

// The categories area: a category with the filters, groups, users, topics, colours and text blocks that belong
// to it.

#include <cstdint>
#include <string>

#include "rpc/api/rpc_common_types.h"
#include "rpc/zel_rpcitem.h"

struct TRpcCategory : TZelRpcRecord<TRpcCategory> {
    std::int32_t ID{};
    TZelRpcIntegerArray FilterRefs;
    TZelRpcIntegerArray GroupRefs;
    TZelRpcIntegerArray UserRefs;
    TZelRpcIntegerArray TopicRefs;
    TZelRpcIntegerArray ColorRefs;
    TZelRpcIntegerArray TextBlockRefs;
    std::string Name;
    TRpcLockData LockData;
    TDateTime Created;
    TDateTime Modified;
    ZEL_RPC_FIELDS(TRpcCategory, ID, FilterRefs, GroupRefs, UserRefs, TopicRefs, ColorRefs, TextBlockRefs, Name,
                   LockData, Created, Modified)
};

struct TRpcCategoryList : TZelRpcList<TRpcCategoryList, TRpcCategory> {};

// Parameter sets of the remote methods.

struct TRpcCategoriesGetList : TZelRpcParams<TRpcCategoriesGetList> {
    bool AdvancedFields{};
    TZelRpcRef<TRpcCategoryList> Return;
    ZEL_RPC_FIELDS(TRpcCategoriesGetList, AdvancedFields, Return)
};

struct TRpcCategoriesNew : TZelRpcParams<TRpcCategoriesNew> {
    TZelRpcRef<TRpcCategory> Category;
    std::int32_t Return{};
    ZEL_RPC_FIELDS(TRpcCategoriesNew, Category, Return)
};

struct TRpcCategoriesPut : TZelRpcParams<TRpcCategoriesPut> {
    TZelRpcRef<TRpcCategory> Category;
    ZEL_RPC_FIELDS(TRpcCategoriesPut, Category)
};

struct TRpcCategoriesLock : TZelRpcParams<TRpcCategoriesLock> {
    std::int32_t ID{};
    ZEL_RPC_FIELDS(TRpcCategoriesLock, ID)
};

struct TRpcCategoriesUnlock : TZelRpcParams<TRpcCategoriesUnlock> {
    std::int32_t ID{};
    ZEL_RPC_FIELDS(TRpcCategoriesUnlock, ID)
};

// Parameter sets of the notifications that carry parameters.

struct TRpcCategoriesLockStateChanged : TZelRpcParams<TRpcCategoriesLockStateChanged> {
    std::int32_t ID{};
    TZelRpcRef<TRpcLockData> LockData;
    ZEL_RPC_FIELDS(TRpcCategoriesLockStateChanged, ID, LockData)
};
