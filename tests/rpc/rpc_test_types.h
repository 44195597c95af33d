#pragma once

// Small value classes in the form of the groupware API, shared by the encoding tests.

#include <cstdint>
#include <string>

#include "rpc/zel_rpcitem.h"

ZEL_RPC_ENUM(TRpcLockState, lsUnlocked, lsModified, lsLocked)
ZEL_RPC_ENUM(TRpcComLinkKind, clkEmail, clkFax, clkLetter, clkPhone, clkMobile, clkMessage)
using TRpcComLinkKinds = TZelRpcSet<TRpcComLinkKind>;

struct TRpcLockData : TZelRpcRecord<TRpcLockData> {
    TRpcLockState LockState{};
    std::int32_t UserRef{};
    std::string UserName;
    ZEL_RPC_FIELDS(TRpcLockData, LockState, UserRef, UserName)
};

struct TRpcComLinkItem : TZelRpcRecord<TRpcComLinkItem> {
    TRpcComLinkKind Kind{};
    std::string Value;
    bool Default{};
    ZEL_RPC_FIELDS(TRpcComLinkItem, Kind, Value, Default)
};

struct TRpcComLinkList : TZelRpcList<TRpcComLinkList, TRpcComLinkItem> {};

// Every kind once, nested values included.
struct TTestRecord : TZelRpcRecord<TTestRecord> {
    std::int32_t ID{};
    bool Flag{};
    TRpcLockState State{};
    TRpcComLinkKinds Kinds;
    double Ratio{};
    TDateTime Created;
    std::int64_t Size{};
    std::string Name;
    TZelRpcBinary Data;
    TRpcLockData LockData;
    TZelRpcIntegerArray Refs;
    TZelRpcStringArray Tags;
    TRpcComLinkList ComLinks;
    ZEL_RPC_FIELDS(TTestRecord, ID, Flag, State, Kinds, Ratio, Created, Size, Name, Data, LockData, Refs, Tags,
                   ComLinks)
};

// A derived record: the base's fields come first.
struct TTestDerived : TZelRpcRecord<TTestDerived, TRpcLockData> {
    std::string Extra;
    ZEL_RPC_FIELDS(TTestDerived, Extra)
};

struct TRpcItemsGet : TZelRpcParams<TRpcItemsGet> {
    std::int32_t ID{};
    bool MarkAsReading{};
    TZelRpcRef<TTestRecord> Return;
    ZEL_RPC_FIELDS(TRpcItemsGet, ID, MarkAsReading, Return)
};

struct TRpcItemsNew : TZelRpcParams<TRpcItemsNew> {
    TZelRpcRef<TRpcLockData> Item;
    std::int32_t Return{};
    ZEL_RPC_FIELDS(TRpcItemsNew, Item, Return)
};

struct TRpcItemsLockStateChanged : TZelRpcParams<TRpcItemsLockStateChanged> {
    TZelRpcRef<TZelRpcIntegerArray> IDs;
    TZelRpcRef<TRpcLockData> LockData;
    ZEL_RPC_FIELDS(TRpcItemsLockStateChanged, IDs, LockData)
};
