#pragma once

// The groups area: the server's group tree with signatures per item kind. Its work space has five values; the
// filters', colours' and topics' have four, so wsForeign differs by area.

#include <cstdint>
#include <string>

#include "rpc/api/rpc_common_types.h"
#include "rpc/zel_rpcitem.h"

namespace rpc_groupslib_types {

ZEL_RPC_ENUM(TRpcWorkSpace, wsSystem, wsForbidden, wsPersonal, wsShared, wsForeign)
} // namespace rpc_groupslib_types

struct TRpcGroupSignatures : TZelRpcRecord<TRpcGroupSignatures> {
    std::int32_t EmailSignatureRef{};
    std::int32_t FaxSignatureRef{};
    std::int32_t LetterSignatureRef{};
    std::int32_t MessageSignatureRef{};
    std::int32_t CallSignatureRef{};
    std::int32_t AppointmentSignatureRef{};
    std::int32_t TaskSignatureRef{};
    std::int32_t NoteSignatureRef{};
    std::int32_t ContactSignatureRef{};
    std::int32_t FileSignatureRef{};
    ZEL_RPC_FIELDS(TRpcGroupSignatures, EmailSignatureRef, FaxSignatureRef, LetterSignatureRef, MessageSignatureRef,
                   CallSignatureRef, AppointmentSignatureRef, TaskSignatureRef, NoteSignatureRef, ContactSignatureRef,
                   FileSignatureRef)
};

struct TRpcGroup : TZelRpcRecord<TRpcGroup> {
    std::int32_t ID{};
    std::int32_t ParentRef{};
    TZelRpcIntegerArray CategoryRefs;
    TZelRpcIntegerArray UserRefs;
    TRpcGroupSignatures Signatures;
    std::int32_t Order{};
    rpc_groupslib_types::TRpcWorkSpace WorkSpace{};
    std::string Name;
    std::string Path;
    std::string Email;
    std::string Phone;
    std::string Fax;
    std::string Mobile;
    std::string PostalAddress;
    std::string Message;
    bool ForceTopic{};
    TRpcLockData LockData;
    TDateTime Created;
    TDateTime Modified;
    ZEL_RPC_FIELDS(TRpcGroup, ID, ParentRef, CategoryRefs, UserRefs, Signatures, Order, WorkSpace, Name, Path, Email,
                   Phone, Fax, Mobile, PostalAddress, Message, ForceTopic, LockData, Created, Modified)
};

struct TRpcGroupList : TZelRpcList<TRpcGroupList, TRpcGroup> {};

// Parameter sets of the remote methods.

struct TRpcGroupsGet : TZelRpcParams<TRpcGroupsGet> {
    std::int32_t ID{};
    TZelRpcRef<TRpcGroup> Return;
    ZEL_RPC_FIELDS(TRpcGroupsGet, ID, Return)
};

struct TRpcGroupsGetList : TZelRpcParams<TRpcGroupsGetList> {
    bool AdvancedFields{};
    TZelRpcRef<TRpcGroupList> Return;
    ZEL_RPC_FIELDS(TRpcGroupsGetList, AdvancedFields, Return)
};

struct TRpcGroupsGetCompleteList : TZelRpcParams<TRpcGroupsGetCompleteList> {
    bool AdvancedFields{};
    TZelRpcRef<TRpcGroupList> Return;
    ZEL_RPC_FIELDS(TRpcGroupsGetCompleteList, AdvancedFields, Return)
};

struct TRpcGroupsNew : TZelRpcParams<TRpcGroupsNew> {
    TZelRpcRef<TRpcGroup> Group;
    std::int32_t Return{};
    ZEL_RPC_FIELDS(TRpcGroupsNew, Group, Return)
};

struct TRpcGroupsPut : TZelRpcParams<TRpcGroupsPut> {
    TZelRpcRef<TRpcGroup> Group;
    ZEL_RPC_FIELDS(TRpcGroupsPut, Group)
};

struct TRpcGroupsLock : TZelRpcParams<TRpcGroupsLock> {
    std::int32_t ID{};
    ZEL_RPC_FIELDS(TRpcGroupsLock, ID)
};

struct TRpcGroupsUnlock : TZelRpcParams<TRpcGroupsUnlock> {
    std::int32_t ID{};
    ZEL_RPC_FIELDS(TRpcGroupsUnlock, ID)
};

// Parameter sets of the notifications that carry parameters.

struct TRpcGroupsLockStateChanged : TZelRpcParams<TRpcGroupsLockStateChanged> {
    std::int32_t ID{};
    TZelRpcRef<TRpcLockData> LockData;
    ZEL_RPC_FIELDS(TRpcGroupsLockStateChanged, ID, LockData)
};
