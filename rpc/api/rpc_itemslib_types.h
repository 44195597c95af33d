#pragma once

// The items area: groupware items of every kind (e-mails, faxes, letters, messages, calls, appointments, tasks,
// notes, contacts and files) with their addresses, communication links, attachments, protocol entries, recurrence,
// user-field values and lock data. A TRpcDetailedItem keeps one record per kind in Properties; the one that matches
// Kind carries the item's own data.

#include <cstdint>
#include <string>

#include "rpc/api/rpc_common_types.h"
#include "rpc/zel_rpcitem.h"

ZEL_RPC_ENUM(TRpcItemKind, ikEmail, ikFax, ikLetter, ikMessage, ikCall, ikAppointment, ikTask, ikNote, ikContact,
             ikFile)
ZEL_RPC_ENUM(TRpcItemPriority, ipLowest, ipLow, ipNormal, ipHigh, ipHighest)
ZEL_RPC_ENUM(TRpcComLinkKind, clkEmail, clkFax, clkLetter, clkPhone, clkMobile, clkMessage)
ZEL_RPC_ENUM(TRpcComLinkCategory, clcNone, clcBusiness, clcPrivate, clcInvoice, clcSupplier)
ZEL_RPC_ENUM(TRpcContactSex, csNone, csMale, csFemale, csDiverse)
ZEL_RPC_ENUM(TRpcTaskProgress, tpOpen, tpInProgress, tpDone, tpWaiting, tpSuspended)
ZEL_RPC_ENUM(TRpcAppointmentShowAs, asaFree, asaTentative, asaBusy, asaOutOfOffice)
ZEL_RPC_ENUM(TRpcItemState, isOpen, isNew, isQuestion, isAnswer, isDone, isForward, isDraft, isRejected)
ZEL_RPC_ENUM(TRpcItemFlag, ifRead, ifDeleted, ifEscalated, ifSpam, ifFailure, ifWaiting, ifUnsent, ifAttachment,
             ifWholeday, ifRecurrence, ifUnclassifiable, ifProtocol, ifRemarks, ifUseHtml, ifEml,
             ifDeliveryNotification, ifCampaign, ifArchiveFailure)
ZEL_RPC_ENUM(TRpcCallState, csUnknown, csCalled, csUnavailable, csBusy)
ZEL_RPC_ENUM(TRpcMessageState, msNone, msSent, msReceived, msRead, msError)
ZEL_RPC_ENUM(TRpcItemExcludeAi, ieaiGroup, ieaiUser, ieaiTopic, ieaiColor, ieaiTextblock, ieaiDocumentType,
             ieaiUserField)
ZEL_RPC_ENUM(TRpcItemLetterKind, ilkNone, ilkEInvoice)

using TRpcItemFlags = TZelRpcSet<TRpcItemFlag>;
using TRpcComLinkKinds = TZelRpcSet<TRpcComLinkKind>;
using TRpcItemExcludesAi = TZelRpcSet<TRpcItemExcludeAi>;

struct TRpcAddressItem : TZelRpcRecord<TRpcAddressItem> {
    std::string Text;
    std::int32_t ContactRef{};
    ZEL_RPC_FIELDS(TRpcAddressItem, Text, ContactRef)
};

struct TRpcAddressList : TZelRpcList<TRpcAddressList, TRpcAddressItem> {};

struct TRpcReadingUser : TZelRpcRecord<TRpcReadingUser> {
    std::int32_t UserRef{};
    std::string UserName;
    ZEL_RPC_FIELDS(TRpcReadingUser, UserRef, UserName)
};

struct TRpcReadingUserList : TZelRpcList<TRpcReadingUserList, TRpcReadingUser> {};

struct TRpcProtocolItem : TZelRpcRecord<TRpcProtocolItem> {
    TDateTime Date;
    std::int32_t UserRef{};
    std::string UserName;
    std::string RuleName;
    std::string Text;
    ZEL_RPC_FIELDS(TRpcProtocolItem, Date, UserRef, UserName, RuleName, Text)
};

struct TRpcProtocolList : TZelRpcList<TRpcProtocolList, TRpcProtocolItem> {};

struct TRpcAttachmentItem : TZelRpcRecord<TRpcAttachmentItem> {
    std::int32_t ID{};
    std::string Name;
    std::int32_t Size{};
    std::int32_t Revision{};
    std::int32_t RevGroup{};
    std::int32_t UserRef{};
    std::string UserName;
    std::string ContentID;
    std::string ContentType;
    TDateTime Created;
    ZEL_RPC_FIELDS(TRpcAttachmentItem, ID, Name, Size, Revision, RevGroup, UserRef, UserName, ContentID, ContentType,
                   Created)
};

struct TRpcAttachmentList : TZelRpcList<TRpcAttachmentList, TRpcAttachmentItem> {};

struct TRpcRecurrenceItem : TZelRpcRecord<TRpcRecurrenceItem> {
    std::int32_t ID{};
    std::int32_t Count{};
    std::int32_t DayNumber{};
    TRpcDayType DayType{};
    TRpcOccurDays OccurDays{};
    TRpcRecurrenceType Recurrence{};
    std::int32_t Periodicity{};
    ZEL_RPC_FIELDS(TRpcRecurrenceItem, ID, Count, DayNumber, DayType, OccurDays, Recurrence, Periodicity)
};

struct TRpcAppointmentProperties : TZelRpcRecord<TRpcAppointmentProperties> {
    std::string Location;
    TRpcAppointmentShowAs ShowAs{};
    TZelRpcBinary EditorData;
    TZelRpcBinary ViewData;
    ZEL_RPC_FIELDS(TRpcAppointmentProperties, Location, ShowAs, EditorData, ViewData)
};

struct TRpcComLinkItem : TZelRpcRecord<TRpcComLinkItem> {
    std::int32_t ItemRef{};
    TRpcComLinkKind Kind{};
    TRpcComLinkCategory Category{};
    bool Preferred{};
    std::string Text;
    double Relevance{};
    bool Mru{};
    ZEL_RPC_FIELDS(TRpcComLinkItem, ItemRef, Kind, Category, Preferred, Text, Relevance, Mru)
};

struct TRpcComLinkList : TZelRpcList<TRpcComLinkList, TRpcComLinkItem> {};

struct TRpcContactProperties : TZelRpcRecord<TRpcContactProperties> {
    std::string Salutation;
    std::string Title;
    std::string Firstname;
    std::string Secondname;
    std::string Lastname;
    std::string Callname;
    std::string Company;
    TDateTime Birthday;
    std::string Url;
    TRpcContactSex Sex{};
    TZelRpcBinary Picture;
    TZelRpcBinary EditorData;
    TZelRpcBinary ViewData;
    TRpcComLinkList ComLinks;
    ZEL_RPC_FIELDS(TRpcContactProperties, Salutation, Title, Firstname, Secondname, Lastname, Callname, Company,
                   Birthday, Url, Sex, Picture, EditorData, ViewData, ComLinks)
};

struct TRpcEmailProperties : TZelRpcRecord<TRpcEmailProperties> {
    std::string Header;
    std::string MessageID;
    TZelRpcBinary EditorData;
    TZelRpcBinary ViewData;
    TRpcAddressItem EnvelopeTo;
    TRpcAddressList CC;
    TRpcAddressList BCC;
    TRpcAddressList ReplyTo;
    ZEL_RPC_FIELDS(TRpcEmailProperties, Header, MessageID, EditorData, ViewData, EnvelopeTo, CC, BCC, ReplyTo)
};

struct TRpcFaxProperties : TZelRpcRecord<TRpcFaxProperties> {
    std::string Header;
    TZelRpcBinary EditorData;
    TZelRpcBinary ViewData;
    ZEL_RPC_FIELDS(TRpcFaxProperties, Header, EditorData, ViewData)
};

struct TRpcLetterProperties : TZelRpcRecord<TRpcLetterProperties> {
    std::string Header;
    TZelRpcBinary EditorData;
    TZelRpcBinary ViewData;
    TRpcItemLetterKind Kind{};
    ZEL_RPC_FIELDS(TRpcLetterProperties, Header, EditorData, ViewData, Kind)
};

struct TRpcNoteProperties : TZelRpcRecord<TRpcNoteProperties> {
    TZelRpcBinary EditorData;
    TZelRpcBinary ViewData;
    ZEL_RPC_FIELDS(TRpcNoteProperties, EditorData, ViewData)
};

struct TRpcMessageProperties : TZelRpcRecord<TRpcMessageProperties> {
    std::string MessageID;
    TZelRpcBinary EditorData;
    TZelRpcBinary ViewData;
    TRpcMessageState State{};
    ZEL_RPC_FIELDS(TRpcMessageProperties, MessageID, EditorData, ViewData, State)
};

struct TRpcTaskProperties : TZelRpcRecord<TRpcTaskProperties> {
    TRpcTaskProgress Progress{};
    std::int32_t Percent{};
    TDateTime Done;
    TZelRpcBinary EditorData;
    TZelRpcBinary ViewData;
    ZEL_RPC_FIELDS(TRpcTaskProperties, Progress, Percent, Done, EditorData, ViewData)
};

struct TRpcCallProperties : TZelRpcRecord<TRpcCallProperties> {
    TRpcCallState State{};
    TZelRpcBinary EditorData;
    TZelRpcBinary ViewData;
    ZEL_RPC_FIELDS(TRpcCallProperties, State, EditorData, ViewData)
};

struct TRpcFileProperties : TZelRpcRecord<TRpcFileProperties> {
    TZelRpcBinary ViewData;
    ZEL_RPC_FIELDS(TRpcFileProperties, ViewData)
};

struct TRpcItemProperties : TZelRpcRecord<TRpcItemProperties> {
    TRpcAppointmentProperties Appointment;
    TRpcContactProperties Contact;
    TRpcEmailProperties Email;
    TRpcFaxProperties Fax;
    TRpcLetterProperties Letter;
    TRpcNoteProperties Note;
    TRpcMessageProperties Message;
    TRpcTaskProperties Task;
    TRpcCallProperties Call;
    TRpcFileProperties Files;
    ZEL_RPC_FIELDS(TRpcItemProperties, Appointment, Contact, Email, Fax, Letter, Note, Message, Task, Call, Files)
};

namespace rpc_itemslib_types {

struct TRpcUserFieldItem : TZelRpcRecord<TRpcUserFieldItem> {
    std::int32_t FieldRef{};
    std::string Name;
    std::string Description;
    TRpcUserFieldVisible Visible{};
    std::string Condition;
    bool Highlight{};
    bool ReadOnly{};
    TRpcUserFieldDataType DataType{};
    std::string Validation;
    std::string Values;
    std::string Regex;
    std::string DisplayFormat;
    std::string Value;
    ZEL_RPC_FIELDS(TRpcUserFieldItem, FieldRef, Name, Description, Visible, Condition, Highlight, ReadOnly, DataType,
                   Validation, Values, Regex, DisplayFormat, Value)
};

struct TRpcUserFieldList : TZelRpcList<TRpcUserFieldList, TRpcUserFieldItem> {};

} // namespace rpc_itemslib_types

struct TRpcVariableItem : TZelRpcRecord<TRpcVariableItem> {
    std::string Name;
    std::string Data;
    ZEL_RPC_FIELDS(TRpcVariableItem, Name, Data)
};

struct TRpcVariableList : TZelRpcList<TRpcVariableList, TRpcVariableItem> {};

struct TRpcDetailedItem : TZelRpcRecord<TRpcDetailedItem> {
    std::int32_t ID{};
    std::int32_t RefID{};
    std::int32_t GroupRef{};
    std::string GroupName;
    std::string GroupPath;
    bool GroupForceTopic{};
    std::int32_t GroupPrevRef{};
    std::int32_t UserRef{};
    std::string UserName;
    std::int32_t UserPrevRef{};
    std::int32_t TopicRef{};
    std::string TopicName;
    std::string TopicPath;
    std::int32_t TopicPrevRef{};
    std::int32_t ColorRef{};
    std::int32_t ColorCode{};
    std::string ColorName;
    std::int32_t ColorPrevRef{};
    std::int32_t TemplateRef{};
    std::string TemplateName;
    std::int32_t TextBlockRef{};
    std::string TextBlockName;
    std::string TextBlockPath;
    TRpcItemState State{};
    TRpcItemKind Kind{};
    TRpcItemKind PreviousKind{};
    TRpcItemPriority Priority{};
    TRpcItemFlags Flags{};
    TZelRpcIntegerArray Classified;
    TRpcAddressItem From;
    TRpcAddressList Recipients;
    std::string Subject;
    std::string Number;
    std::int32_t Size{};
    TDateTime StartDate;
    TDateTime EndDate;
    TDateTime Remind;
    TDateTime NextWorkflow;
    TRpcReadingUserList ReadingUsers;
    TRpcLockData LockData;
    TDateTime Created;
    TDateTime Modified;
    TRpcProtocolList Protocol;
    TRpcProtocolList Remarks;
    TRpcAttachmentList Attachments;
    TRpcRecurrenceItem Recurrence;
    TRpcItemProperties Properties;
    rpc_itemslib_types::TRpcUserFieldList UserFields;
    TZelRpcIntegerArray RemindUsers;
    TZelRpcIntegerArray ReadUsers;
    TZelRpcIntegerArray Rules;
    TRpcVariableList Variables;
    std::int32_t Pop3Ref{};
    TRpcItemExcludesAi ExcludesAi{};
    ZEL_RPC_FIELDS(TRpcDetailedItem, ID, RefID, GroupRef, GroupName, GroupPath, GroupForceTopic, GroupPrevRef, UserRef,
                   UserName, UserPrevRef, TopicRef, TopicName, TopicPath, TopicPrevRef, ColorRef, ColorCode, ColorName,
                   ColorPrevRef, TemplateRef, TemplateName, TextBlockRef, TextBlockName, TextBlockPath, State, Kind,
                   PreviousKind, Priority, Flags, Classified, From, Recipients, Subject, Number, Size, StartDate,
                   EndDate, Remind, NextWorkflow, ReadingUsers, LockData, Created, Modified, Protocol, Remarks,
                   Attachments, Recurrence, Properties, UserFields, RemindUsers, ReadUsers, Rules, Variables, Pop3Ref,
                   ExcludesAi)
};

// Parameter sets of the remote methods.

struct TRpcItemsGet : TZelRpcParams<TRpcItemsGet> {
    std::int32_t ID{};
    bool MarkAsReading{};
    TZelRpcRef<TRpcDetailedItem> Return;
    ZEL_RPC_FIELDS(TRpcItemsGet, ID, MarkAsReading, Return)
};

struct TRpcItemsGetComLinkList : TZelRpcParams<TRpcItemsGetComLinkList> {
    std::string Search;
    TRpcComLinkKinds Kinds{};
    bool ListMruItems{};
    TZelRpcRef<TRpcComLinkList> Return;
    ZEL_RPC_FIELDS(TRpcItemsGetComLinkList, Search, Kinds, ListMruItems, Return)
};

struct TRpcItemsPut : TZelRpcParams<TRpcItemsPut> {
    TZelRpcRef<TRpcDetailedItem> Item;
    ZEL_RPC_FIELDS(TRpcItemsPut, Item)
};

struct TRpcItemsNew : TZelRpcParams<TRpcItemsNew> {
    TZelRpcRef<TRpcDetailedItem> Item;
    bool CreateLocked{};
    std::int32_t Return{};
    ZEL_RPC_FIELDS(TRpcItemsNew, Item, CreateLocked, Return)
};

struct TRpcItemsLock : TZelRpcParams<TRpcItemsLock> {
    std::int32_t ID{};
    ZEL_RPC_FIELDS(TRpcItemsLock, ID)
};

struct TRpcItemsUnlock : TZelRpcParams<TRpcItemsUnlock> {
    std::int32_t ID{};
    ZEL_RPC_FIELDS(TRpcItemsUnlock, ID)
};

// Parameter sets of the notifications that carry parameters.

struct TRpcItemsViewOptionLockStateChanged : TZelRpcParams<TRpcItemsViewOptionLockStateChanged> {
    std::int32_t ID{};
    TZelRpcRef<TRpcLockData> LockData;
    ZEL_RPC_FIELDS(TRpcItemsViewOptionLockStateChanged, ID, LockData)
};

struct TRpcItemsReadingStateChanged : TZelRpcParams<TRpcItemsReadingStateChanged> {
    std::int32_t ID{};
    TZelRpcRef<TRpcReadingUserList> ReadingUsers;
    ZEL_RPC_FIELDS(TRpcItemsReadingStateChanged, ID, ReadingUsers)
};

struct TRpcItemsLockStateChanged : TZelRpcParams<TRpcItemsLockStateChanged> {
    TZelRpcRef<TZelRpcIntegerArray> IDs;
    TZelRpcRef<TRpcLockData> LockData;
    ZEL_RPC_FIELDS(TRpcItemsLockStateChanged, IDs, LockData)
};
