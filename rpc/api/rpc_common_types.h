#pragma once

// The types that several areas of the groupware API declare alike: lock state and lock data, the data type and
// visibility of user fields, the recurrence enumerations and the item formats. One definition serves every area.

#include <cstdint>
#include <string>

#include "rpc/zel_rpcitem.h"

ZEL_RPC_ENUM(TRpcLockState, lsUnlocked, lsModified, lsLocked)
ZEL_RPC_ENUM(TRpcUserFieldDataType, ufdtString, ufdtInteger, ufdtInt64, ufdtBoolean, ufdtDateTime, ufdtFloat, ufdtBlob,
             ufdtCurrency, ufdtList)
ZEL_RPC_ENUM(TRpcUserFieldVisible, ufvNo, ufvYes, ufvConditional)
ZEL_RPC_ENUM(TRpcDayType, dtDay, dtEveryday, dtWeekday, dtWeekendday, dtSunday, dtMonday, dtTuesday, dtWednesday,
             dtThursday, dtFriday, dtSaturday)
ZEL_RPC_ENUM(TRpcOccurDay, odMonday, odTuesday, odWednesday, odThursday, odFriday, odSaturday, odSunday)

using TRpcOccurDays = TZelRpcSet<TRpcOccurDay>;
ZEL_RPC_ENUM(TRpcRecurrenceType, rtDaily, rtWeekly, rtMonthly, rtYearly)
ZEL_RPC_ENUM(TRpcFormatNew, fnText, fnHtml)
ZEL_RPC_ENUM(TRpcFormatAnswer, faText, faHtml, faAutomatic)
ZEL_RPC_ENUM(TRpcFormatForward, ffText, ffHtml, ffAutomatic)

struct TRpcLockData : TZelRpcRecord<TRpcLockData> {
    TRpcLockState LockState{};
    std::int32_t UserRef{};
    std::string UserName;
    ZEL_RPC_FIELDS(TRpcLockData, LockState, UserRef, UserName)
};
