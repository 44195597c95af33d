#pragma once

// The user-fields area: the definitions of user fields, which the items and users carry values of.

#include <cstdint>
#include <string>

#include "rpc/api/rpc_common_types.h"
#include "rpc/zel_rpcitem.h"

ZEL_RPC_ENUM(TRpcUserFieldKind, ufkEmail, ufkFax, ufkLetter, ufkMessage, ufkCall, ufkAppointment, ufkTask, ufkNote,
             ufkContact, ufkFile, ufkUser)
ZEL_RPC_ENUM(TRpcUserFieldProtect, ufpDelete, ufpName, ufpDescription, ufpVisible, ufpReadOnly, ufpDataType, ufpKinds,
             ufpValidation, ufpValues, ufpRegex, ufpMatch, ufpRemoveChars, ufpWeight, ufpDisplayFormat, ufpHighlight)

using TRpcUserFieldKinds = TZelRpcSet<TRpcUserFieldKind>;
using TRpcUserFieldProtects = TZelRpcSet<TRpcUserFieldProtect>;

struct TRpcUserField : TZelRpcRecord<TRpcUserField> {
    std::int32_t ID{};
    std::string Name;
    std::string Description;
    TRpcUserFieldProtects Protects{};
    TRpcUserFieldVisible Visible{};
    std::string Condition;
    bool Highlight{};
    bool ReadOnly{};
    TRpcUserFieldDataType DataType{};
    TRpcUserFieldKinds Kinds{};
    std::string Validation;
    std::string Values;
    std::string Regex;
    std::string Match;
    std::string RemoveChars;
    std::int32_t Weight{};
    std::string DisplayFormat;
    std::int32_t Order{};
    TRpcLockData LockData;
    TDateTime Created;
    TDateTime Modified;
    ZEL_RPC_FIELDS(TRpcUserField, ID, Name, Description, Protects, Visible, Condition, Highlight, ReadOnly, DataType,
                   Kinds, Validation, Values, Regex, Match, RemoveChars, Weight, DisplayFormat, Order, LockData,
                   Created, Modified)
};

namespace rpc_userfieldslib_types {

struct TRpcUserFieldList : TZelRpcList<TRpcUserFieldList, TRpcUserField> {};

} // namespace rpc_userfieldslib_types

// Parameter sets of the remote methods.

struct TRpcUserFieldsGetList : TZelRpcParams<TRpcUserFieldsGetList> {
    TZelRpcRef<rpc_userfieldslib_types::TRpcUserFieldList> Return;
    ZEL_RPC_FIELDS(TRpcUserFieldsGetList, Return)
};

struct TRpcUserFieldsNew : TZelRpcParams<TRpcUserFieldsNew> {
    TZelRpcRef<TRpcUserField> UserField;
    std::int32_t Return{};
    ZEL_RPC_FIELDS(TRpcUserFieldsNew, UserField, Return)
};

// Parameter sets of the notifications that carry parameters.

struct TRpcUserFieldsLockStateChanged : TZelRpcParams<TRpcUserFieldsLockStateChanged> {
    std::int32_t ID{};
    TZelRpcRef<TRpcLockData> LockData;
    ZEL_RPC_FIELDS(TRpcUserFieldsLockStateChanged, ID, LockData)
};
