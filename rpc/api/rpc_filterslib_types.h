#pragma once

// The filters area: item filters with their references, search, sets of states, kinds, priorities and flags,
// date, age, size and reminder ranges, and conditions on user fields. A filter's sets use the bits of the items'
// ordinals.

#include <cstdint>
#include <string>

#include "rpc/api/rpc_common_types.h"
#include "rpc/zel_rpcitem.h"

ZEL_RPC_ENUM(TRpcSearchField, sfAddress, sfSubject, sfData, sfNumber, sfUserFields, sfRemarks, sfAttachments)
ZEL_RPC_ENUM(TRpcState, sOpen, sNew, sQuestion, sAnswer, sDone, sForward, sDraft, sRejected)
ZEL_RPC_ENUM(TRpcKind, kEmail, kFax, kLetter, kMessage, kCall, kAppointment, kTask, kNote, kContact, kFile)
ZEL_RPC_ENUM(TRpcPriority, pLowest, pLow, pNormal, pHigh, pHighest)
ZEL_RPC_ENUM(TRpcFlag, fRead, fDeleted, fEscalated, fSpam, fFailure, fWaiting, fUnsent, fAttachment, fWholeday,
             fRecurrence, fUnclassifiable, fProtocol, fRemarks, fUseHtml, fEml, fDeliveryNotification, fCampaign,
             fArchiveFailure)
ZEL_RPC_ENUM(TRpcOption, oCountTotal, oCountRead)
ZEL_RPC_ENUM(TRpcLoadReferences, lrNo, lrDifferent, lrAlways)
ZEL_RPC_ENUM(TRpcOperator, oLessEqual, oLess, oEqual, oGreater, oGreaterEqual)
ZEL_RPC_ENUM(TRpcDateField, dfStartDate, dfEndDate, dfCreated, dfModified)
ZEL_RPC_ENUM(TRpcCompareOperator, coEqual, coNotEqual, coStarts, coNotStarts, coEnds, coNotEnds, coContains,
             coNotContains, coGreater, coGreaterEqual, coLess, coLessEqual)
ZEL_RPC_ENUM(TRpcCombineOperator, cmAnd, cmOr)

using TRpcSearchFields = TZelRpcSet<TRpcSearchField>;
using TRpcStates = TZelRpcSet<TRpcState>;
using TRpcKinds = TZelRpcSet<TRpcKind>;
using TRpcPriorities = TZelRpcSet<TRpcPriority>;
using TRpcFlags = TZelRpcSet<TRpcFlag>;
using TRpcOptions = TZelRpcSet<TRpcOption>;

namespace rpc_filterslib_types {

ZEL_RPC_ENUM(TRpcWorkSpace, wsSystem, wsForbidden, wsPersonal, wsForeign)

struct TRpcUserFieldItem : TZelRpcRecord<TRpcUserFieldItem> {
    std::int32_t FieldRef{};
    TRpcUserFieldDataType DataType{};
    TRpcCompareOperator Compare{};
    std::string Value;
    TRpcCombineOperator Combine{};
    std::int32_t Order{};
    ZEL_RPC_FIELDS(TRpcUserFieldItem, FieldRef, DataType, Compare, Value, Combine, Order)
};

struct TRpcUserFieldList : TZelRpcList<TRpcUserFieldList, TRpcUserFieldItem> {};

} // namespace rpc_filterslib_types

struct TRpcFilter : TZelRpcRecord<TRpcFilter> {
    std::int32_t ID{};
    std::int32_t ParentRef{};
    std::int32_t ViewOptionRef{};
    TZelRpcIntegerArray GroupRefs;
    TZelRpcIntegerArray UserRefs;
    TZelRpcIntegerArray TopicRefs;
    TZelRpcIntegerArray ColorRefs;
    TZelRpcIntegerArray CategoryRefs;
    std::int32_t Order{};
    rpc_filterslib_types::TRpcWorkSpace WorkSpace{};
    std::string Name;
    std::string Path;
    TZelRpcBinary Icon;
    TRpcLoadReferences LoadGroups{};
    TRpcLoadReferences LoadUsers{};
    TRpcLoadReferences LoadTopics{};
    TRpcLoadReferences LoadColors{};
    TRpcOptions Options{};
    std::string SearchFor;
    TRpcSearchFields SearchFields{};
    TRpcStates States{};
    TRpcKinds Kinds{};
    TRpcPriorities Priorities{};
    TRpcFlags PositiveFlags{};
    TRpcFlags NegativeFlags{};
    std::int32_t MinClassified{};
    std::int32_t MaxClassified{};
    TDateTime StartDate;
    TRpcOperator StartOperator{};
    TRpcDateField StartField{};
    TDateTime EndDate;
    TRpcOperator EndOperator{};
    TRpcDateField EndField{};
    double MinAge{};
    double MaxAge{};
    std::int32_t MinSize{};
    std::int32_t MaxSize{};
    double MinRemind{};
    double MaxRemind{};
    rpc_filterslib_types::TRpcUserFieldList UserFields;
    TRpcLockData LockData;
    TDateTime Created;
    TDateTime Modified;
    ZEL_RPC_FIELDS(TRpcFilter, ID, ParentRef, ViewOptionRef, GroupRefs, UserRefs, TopicRefs, ColorRefs, CategoryRefs,
                   Order, WorkSpace, Name, Path, Icon, LoadGroups, LoadUsers, LoadTopics, LoadColors, Options,
                   SearchFor, SearchFields, States, Kinds, Priorities, PositiveFlags, NegativeFlags, MinClassified,
                   MaxClassified, StartDate, StartOperator, StartField, EndDate, EndOperator, EndField, MinAge, MaxAge,
                   MinSize, MaxSize, MinRemind, MaxRemind, UserFields, LockData, Created, Modified)
};

struct TRpcFilterList : TZelRpcList<TRpcFilterList, TRpcFilter> {};

// Parameter sets of the remote methods.

struct TRpcFiltersGet : TZelRpcParams<TRpcFiltersGet> {
    std::int32_t ID{};
    TZelRpcRef<TRpcFilter> Return;
    ZEL_RPC_FIELDS(TRpcFiltersGet, ID, Return)
};

struct TRpcFiltersGetCompleteList : TZelRpcParams<TRpcFiltersGetCompleteList> {
    bool AdvancedFields{};
    TZelRpcRef<TRpcFilterList> Return;
    ZEL_RPC_FIELDS(TRpcFiltersGetCompleteList, AdvancedFields, Return)
};

struct TRpcFiltersNew : TZelRpcParams<TRpcFiltersNew> {
    TZelRpcRef<TRpcFilter> Filter;
    std::int32_t Return{};
    ZEL_RPC_FIELDS(TRpcFiltersNew, Filter, Return)
};

struct TRpcFiltersPut : TZelRpcParams<TRpcFiltersPut> {
    TZelRpcRef<TRpcFilter> Filter;
    ZEL_RPC_FIELDS(TRpcFiltersPut, Filter)
};

struct TRpcFiltersLock : TZelRpcParams<TRpcFiltersLock> {
    std::int32_t ID{};
    ZEL_RPC_FIELDS(TRpcFiltersLock, ID)
};

struct TRpcFiltersUnlock : TZelRpcParams<TRpcFiltersUnlock> {
    std::int32_t ID{};
    ZEL_RPC_FIELDS(TRpcFiltersUnlock, ID)
};

// Parameter sets of the notifications that carry parameters.

struct TRpcFiltersLockStateChanged : TZelRpcParams<TRpcFiltersLockStateChanged> {
    std::int32_t ID{};
    TZelRpcRef<TRpcLockData> LockData;
    ZEL_RPC_FIELDS(TRpcFiltersLockStateChanged, ID, LockData)
};
