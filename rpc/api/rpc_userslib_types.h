#pragma once

// The users area: the server's accounts (TRpcUser), the shorter list record (TRpcUserItem, without password, API
// keys, signature or user fields) and the calling user's own identity, rights and item formats (TRpcUserInfo).

#include <cstdint>
#include <string>

#include "rpc/api/rpc_common_types.h"
#include "rpc/api/rpc_itemslib_types.h"
#include "rpc/zel_rpcitem.h"

ZEL_RPC_ENUM(TRpcUserState, usInactive, usActive)
ZEL_RPC_ENUM(TRpcOnlineState, osOffline, osAvailable, osOnline, osDND)
ZEL_RPC_ENUM(TRpcUse2fa, u2faNo, u2faYes)
ZEL_RPC_ENUM(TRpcFormatItemKind, fikEmail, fikFax, fikLetter, fikMessage, fikCall, fikAppointment, fikTask, fikNote,
             fikContact, fikFile)

struct TRpcUserApiKey : TZelRpcRecord<TRpcUserApiKey> {
    std::string Token;
    std::string Name;
    TDateTime Created;
    ZEL_RPC_FIELDS(TRpcUserApiKey, Token, Name, Created)
};

struct TRpcUserApiKeyList : TZelRpcList<TRpcUserApiKeyList, TRpcUserApiKey> {};

namespace rpc_userslib_types {

// The users area declares its user-field values exactly as the items area does, so they are one type.
using TRpcUserFieldItem = rpc_itemslib_types::TRpcUserFieldItem;
using TRpcUserFieldList = rpc_itemslib_types::TRpcUserFieldList;

} // namespace rpc_userslib_types

struct TRpcUser : TZelRpcRecord<TRpcUser> {
    std::int32_t ID{};
    std::int32_t ProfileRef{};
    std::string ProfileName;
    TZelRpcIntegerArray CategoryRefs;
    TRpcUserState State{};
    std::string Username;
    std::string Password;
    std::string FormattedName;
    std::int32_t SupervisorRef{};
    TRpcUse2fa Use2fa{};
    std::string Totp;
    TRpcUserApiKeyList ApiKeys;
    TZelRpcBinary Signature;
    TZelRpcBinary Picture;
    TRpcOnlineState OnlineState{};
    rpc_userslib_types::TRpcUserFieldList UserFields;
    TDateTime Login;
    TRpcLockData LockData;
    TDateTime Created;
    TDateTime Modified;
    ZEL_RPC_FIELDS(TRpcUser, ID, ProfileRef, ProfileName, CategoryRefs, State, Username, Password, FormattedName,
                   SupervisorRef, Use2fa, Totp, ApiKeys, Signature, Picture, OnlineState, UserFields, Login, LockData,
                   Created, Modified)
};

namespace rpc_userslib_types {

struct TRpcItemFormat : TZelRpcRecord<TRpcItemFormat> {
    TRpcFormatNew New{};
    TRpcFormatAnswer Answer{};
    TRpcFormatForward Forward{};
    TRpcFormatItemKind Kind{};
    ZEL_RPC_FIELDS(TRpcItemFormat, New, Answer, Forward, Kind)
};

struct TRpcItemFormatList : TZelRpcList<TRpcItemFormatList, TRpcItemFormat> {};

} // namespace rpc_userslib_types

struct TRpcUserInfo : TZelRpcRecord<TRpcUserInfo> {
    std::int32_t ID{};
    std::string Token;
    TZelRpcStringArray SystemRights;
    TZelRpcStringArray PersonalRights;
    TZelRpcStringArray DownFileExts;
    TZelRpcStringArray UpFileExts;
    rpc_userslib_types::TRpcItemFormatList ItemFormats;
    std::string Username;
    std::string FormattedName;
    TZelRpcBinary Signature;
    TZelRpcBinary Picture;
    TRpcOnlineState OnlineState{};
    rpc_userslib_types::TRpcUserFieldList UserFields;
    TDateTime Created;
    TDateTime Modified;
    ZEL_RPC_FIELDS(TRpcUserInfo, ID, Token, SystemRights, PersonalRights, DownFileExts, UpFileExts, ItemFormats,
                   Username, FormattedName, Signature, Picture, OnlineState, UserFields, Created, Modified)
};

struct TRpcUserItem : TZelRpcRecord<TRpcUserItem> {
    std::int32_t ID{};
    std::int32_t ProfileRef{};
    std::string ProfileName;
    TZelRpcIntegerArray CategoryRefs;
    TRpcUserState State{};
    std::string Username;
    std::string FormattedName;
    std::int32_t SupervisorRef{};
    TRpcOnlineState OnlineState{};
    TDateTime Login;
    TZelRpcBinary Picture;
    TRpcLockData LockData;
    TDateTime Created;
    TDateTime Modified;
    ZEL_RPC_FIELDS(TRpcUserItem, ID, ProfileRef, ProfileName, CategoryRefs, State, Username, FormattedName,
                   SupervisorRef, OnlineState, Login, Picture, LockData, Created, Modified)
};

struct TRpcUserList : TZelRpcList<TRpcUserList, TRpcUserItem> {};

// Parameter sets of the remote methods.

struct TRpcUsersGet : TZelRpcParams<TRpcUsersGet> {
    std::int32_t ID{};
    TZelRpcRef<TRpcUser> Return;
    ZEL_RPC_FIELDS(TRpcUsersGet, ID, Return)
};

struct TRpcUsersGetUserInfo : TZelRpcParams<TRpcUsersGetUserInfo> {
    TZelRpcRef<TRpcUserInfo> Return;
    ZEL_RPC_FIELDS(TRpcUsersGetUserInfo, Return)
};

struct TRpcUsersGetList : TZelRpcParams<TRpcUsersGetList> {
    bool AdvancedFields{};
    TZelRpcRef<TRpcUserList> Return;
    ZEL_RPC_FIELDS(TRpcUsersGetList, AdvancedFields, Return)
};

struct TRpcUsersNew : TZelRpcParams<TRpcUsersNew> {
    TZelRpcRef<TRpcUser> User;
    std::int32_t Return{};
    ZEL_RPC_FIELDS(TRpcUsersNew, User, Return)
};

struct TRpcUsersPut : TZelRpcParams<TRpcUsersPut> {
    TZelRpcRef<TRpcUser> User;
    ZEL_RPC_FIELDS(TRpcUsersPut, User)
};

struct TRpcUsersLock : TZelRpcParams<TRpcUsersLock> {
    std::int32_t ID{};
    ZEL_RPC_FIELDS(TRpcUsersLock, ID)
};

struct TRpcUsersUnlock : TZelRpcParams<TRpcUsersUnlock> {
    std::int32_t ID{};
    ZEL_RPC_FIELDS(TRpcUsersUnlock, ID)
};

// Parameter sets of the notifications that carry parameters.

struct TRpcUsersUserKicked : TZelRpcParams<TRpcUsersUserKicked> {
    std::int32_t ID{};
    std::string ClientName;
    ZEL_RPC_FIELDS(TRpcUsersUserKicked, ID, ClientName)
};

struct TRpcUsersOnlineStateChanged : TZelRpcParams<TRpcUsersOnlineStateChanged> {
    std::int32_t ID{};
    TRpcOnlineState OnlineState{};
    TDateTime Login;
    ZEL_RPC_FIELDS(TRpcUsersOnlineStateChanged, ID, OnlineState, Login)
};

struct TRpcUsersLockStateChanged : TZelRpcParams<TRpcUsersLockStateChanged> {
    std::int32_t ID{};
    TZelRpcRef<TRpcLockData> LockData;
    ZEL_RPC_FIELDS(TRpcUsersLockStateChanged, ID, LockData)
};
