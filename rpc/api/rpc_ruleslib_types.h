#pragma once

// The rules area: a whole rule (TRpcRule), the shorter list record (TRpcRuleItem) and a timed rule's recurrence.

#include <cstdint>
#include <string>

#include "rpc/api/rpc_common_types.h"
#include "rpc/zel_rpcitem.h"

ZEL_RPC_ENUM(TRpcRuleState, rsInactive, rsActive)
ZEL_RPC_ENUM(TRpcRuleKind, rkExpert, rkScript)
ZEL_RPC_ENUM(TRpcRuleTrigger, rtAfterIncoming, rtAfterOutgoing, rtManual, rtNew, rtEdit, rtTime, rtItemWorkflow,
             rtRuleWorkflow, rtFirstMessage, rtNextMessage)
ZEL_RPC_ENUM(TRpcTriggerOption, toAll, toManual, toItemWorkflow, toRuleWorkflow)

using TRpcRuleTriggers = TZelRpcSet<TRpcRuleTrigger>;

struct TRpcRuleRecurrence : TZelRpcRecord<TRpcRuleRecurrence> {
    std::int32_t ID{};
    std::int32_t Count{};
    std::int32_t DayNumber{};
    TRpcDayType DayType{};
    TRpcOccurDays OccurDays{};
    TRpcRecurrenceType Recurrence{};
    std::int32_t Periodicity{};
    TDateTime StartDate;
    TDateTime EndDate;
    TDateTime NextOccurrence;
    ZEL_RPC_FIELDS(TRpcRuleRecurrence, ID, Count, DayNumber, DayType, OccurDays, Recurrence, Periodicity, StartDate,
                   EndDate, NextOccurrence)
};

struct TRpcRule : TZelRpcRecord<TRpcRule> {
    std::int32_t ID{};
    TZelRpcIntegerArray CategoryRefs;
    TZelRpcIntegerArray FilterRefs;
    std::int32_t Order{};
    TRpcRuleState State{};
    std::string Name;
    TRpcRuleKind Kind{};
    TRpcRuleTriggers Triggers{};
    TRpcRuleRecurrence Recurrence;
    std::string ExpertData;
    std::string SourceCode;
    bool Compiled{};
    std::string Message;
    TRpcLockData LockData;
    TDateTime Created;
    TDateTime Modified;
    ZEL_RPC_FIELDS(TRpcRule, ID, CategoryRefs, FilterRefs, Order, State, Name, Kind, Triggers, Recurrence, ExpertData,
                   SourceCode, Compiled, Message, LockData, Created, Modified)
};

struct TRpcRuleItem : TZelRpcRecord<TRpcRuleItem> {
    std::int32_t ID{};
    std::int32_t Order{};
    TRpcRuleState State{};
    std::string Name;
    TRpcRuleKind Kind{};
    TRpcRuleTriggers Triggers{};
    bool Compiled{};
    std::string Message;
    TRpcLockData LockData;
    TDateTime Created;
    TDateTime Modified;
    ZEL_RPC_FIELDS(TRpcRuleItem, ID, Order, State, Name, Kind, Triggers, Compiled, Message, LockData, Created, Modified)
};

struct TRpcRuleList : TZelRpcList<TRpcRuleList, TRpcRuleItem> {};

// Parameter sets of the remote methods.

struct TRpcRulesGetList : TZelRpcParams<TRpcRulesGetList> {
    TRpcTriggerOption TriggerOption{};
    TZelRpcRef<TRpcRuleList> Return;
    ZEL_RPC_FIELDS(TRpcRulesGetList, TriggerOption, Return)
};

struct TRpcRulesNew : TZelRpcParams<TRpcRulesNew> {
    TZelRpcRef<TRpcRule> Rule;
    std::int32_t Return{};
    ZEL_RPC_FIELDS(TRpcRulesNew, Rule, Return)
};

// Parameter sets of the notifications that carry parameters.

struct TRpcRulesLockStateChanged : TZelRpcParams<TRpcRulesLockStateChanged> {
    std::int32_t ID{};
    TZelRpcRef<TRpcLockData> LockData;
    ZEL_RPC_FIELDS(TRpcRulesLockStateChanged, ID, LockData)
};
