#pragma once

// The profiles area: rights profiles with their item formats. Their item format has no Kind, unlike the users'.

#include <cstdint>
#include <string>

#include "rpc/api/rpc_common_types.h"
#include "rpc/zel_rpcitem.h"

namespace rpc_profileslib_types {

struct TRpcItemFormat : TZelRpcRecord<TRpcItemFormat> {
    TRpcFormatNew New{};
    TRpcFormatAnswer Answer{};
    TRpcFormatForward Forward{};
    ZEL_RPC_FIELDS(TRpcItemFormat, New, Answer, Forward)
};

struct TRpcItemFormatList : TZelRpcList<TRpcItemFormatList, TRpcItemFormat> {};

} // namespace rpc_profileslib_types

struct TRpcProfile : TZelRpcRecord<TRpcProfile> {
    std::int32_t ID{};
    TZelRpcIntegerArray UserRefs;
    std::string Name;
    TZelRpcStringArray SystemRights;
    TZelRpcStringArray PersonalRights;
    TZelRpcStringArray DownFileExts;
    TZelRpcStringArray UpFileExts;
    rpc_profileslib_types::TRpcItemFormatList ItemFormats;
    TRpcLockData LockData;
    TDateTime Created;
    TDateTime Modified;
    ZEL_RPC_FIELDS(TRpcProfile, ID, UserRefs, Name, SystemRights, PersonalRights, DownFileExts, UpFileExts, ItemFormats,
                   LockData, Created, Modified)
};

struct TRpcProfileList : TZelRpcList<TRpcProfileList, TRpcProfile> {};

// Parameter sets of the remote methods.

struct TRpcProfilesGetList : TZelRpcParams<TRpcProfilesGetList> {
    bool AdvancedFields{};
    TZelRpcRef<TRpcProfileList> Return;
    ZEL_RPC_FIELDS(TRpcProfilesGetList, AdvancedFields, Return)
};

// Parameter sets of the notifications that carry parameters.

struct TRpcProfilesLockStateChanged : TZelRpcParams<TRpcProfilesLockStateChanged> {
    std::int32_t ID{};
    TZelRpcRef<TRpcLockData> LockData;
    ZEL_RPC_FIELDS(TRpcProfilesLockStateChanged, ID, LockData)
};
