#include "app/sync/zel_contactwriter.h"

#include <mutex>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "app/contacts/contact_item.h"
#include "app/contacts/server_lock.h"
#include "app/sync/zel_sync.h"
#include "app/sync/zel_synclog.h"
#include "app/sync/zel_syncstatefile.h"
#include "foundation/zel_utils.h"
#include "jobbase/zel_lang.h"
#include "rpc/api/rpc_itemslib_intf.h"
#include "rpc/zel_rpcerror.h"

namespace {

std::optional<std::string> UserFieldOf(const TRpcDetailedItem& item, std::string_view name) {
    for (const rpc_itemslib_types::TRpcUserFieldItem& field : item.UserFields)
        if (field.Name == name) return field.Value;
    return std::nullopt;
}

bool IsItemNotFound(const EZelRpcError& e) {
    return RegExMatch(e.what(), R"(Item id \([0-9]+\) not found)");
}

} // namespace

TZelContactWriter::TZelContactWriter(TRpcItems& items, TZelSyncKeyMap& keyMap, TZelSyncStateFile& creations,
                                     const rpc_userfieldslib_types::TRpcUserFieldList& userFields,
                                     TZelContactTarget target, std::string logName, TZelLogFile* log)
    : items_(items),
      keyMap_(keyMap),
      creations_(creations),
      userFields_(userFields),
      target_(target),
      logName_(std::move(logName)),
      log_(log) {}

void TZelContactWriter::Log(const std::string& message, TZelLogLevel level) const {
    if (log_ != nullptr) log_->LogWithLevel(message, level);
}

void TZelContactWriter::Apply(TRpcDetailedItem& item, const TZelContactRecord& record) const {
    item.Protocol.Clear();
    item.Remarks.Clear();
    TRpcContactProperties& contact = item.Properties.Contact;
    contact.Url = record.Url;
    contact.Company = record.Company;
    contact.Firstname = record.Firstname;
    contact.Lastname = record.Lastname;
    contact.Sex = record.Sex;
    if (record.Title) contact.Title = *record.Title;
    if (record.Callname) contact.Callname = *record.Callname;
    if (record.Birthday) contact.Birthday = *record.Birthday;
    contact.ComLinks = record.ComLinks;
    for (const auto& [name, value] : record.UserFields) SetItemUserField(item, userFields_, name, value);
}

void TZelContactWriter::AddRemark(TRpcDetailedItem& item, const std::string& text) const {
    TRpcProtocolItem entry;
    entry.UserRef = target_.UserRef;
    entry.Text = text;
    item.Protocol.Add(std::move(entry));
    item.Flags.Include(ifProtocol);
}

// A contact that shares a communication link with what the ERP rows make now and carries the same ERP key and kind
// in its user fields. Nothing when the contact has no link or the server keeps no ERP key.
std::optional<std::int32_t> TZelContactWriter::FindUnansweredNew(const TRpcDetailedItem& made) {
    const std::optional<std::string> key = UserFieldOf(made, "KRVContactKey");
    if (!key) return std::nullopt;
    std::set<std::int32_t> seen;
    for (const TRpcComLinkItem& link : made.Properties.Contact.ComLinks) {
        for (const TRpcComLinkItem& found : items_.GetComLinkList(link.Text, TRpcComLinkKinds{link.Kind}, false)) {
            if (!seen.insert(found.ItemRef).second) continue;
            const TRpcDetailedItem candidate = items_.Get(found.ItemRef, false);
            if (candidate.ID == found.ItemRef && candidate.Kind == ikContact &&
                UserFieldOf(candidate, "KRVContactKey") == key &&
                UserFieldOf(candidate, "Kontakttyp") == UserFieldOf(made, "Kontakttyp"))
                return candidate.ID;
        }
    }
    return std::nullopt;
}

bool TZelContactWriter::LockExisting(std::int32_t key, std::int32_t id, const std::string& prefix) {
    try {
        try {
            items_.Lock(id);
        } catch (const EZelRpcError& e) {
            if (IsItemNotFound(e)) throw;
            // A lock of the program's own user was left by a pass that broke off between Lock and Unlock (the
            // program killed, the line broken): no pass holds a lock beyond its contact and only one runs at a
            // time. The lock is the user's to release, and the change would be lost if the contact were passed
            // over for it. A lock of anybody else stays theirs.
            const std::int32_t userRef = target_.UserRef;
            const TRpcDetailedItem held = items_.Get(id, false);
            if (userRef == 0 || held.ID != id || held.LockData.LockState != lsLocked ||
                held.LockData.UserRef != userRef)
                throw;
            Log(prefix +
                    "was still locked by this program's user from a pass that broke off; the lock is released "
                    "and taken again",
                llWarning);
            try {
                items_.Unlock(id);
            } catch (const EZelRpcError& unlockError) {
                // A server that frees such a lock only when the dead session expires: the pass ends before the
                // contact, and the next one tries again.
                throw std::runtime_error(prefix +
                                         "is still locked by this program's user from a pass that broke off, and "
                                         "the server keeps the lock: " +
                                         unlockError.what());
            }
            items_.Lock(id);
        }
        return true;
    } catch (const EZelRpcError& e) {
        // Deleted on the server: made anew, under a new item id.
        if (!IsItemNotFound(e)) throw;
        RemovePair(key);
        return false;
    }
}

TRpcDetailedItem TZelContactWriter::ReadExisting(std::int32_t id) {
    TRpcDetailedItem item = items_.Get(id, false);
    // Written back, another item would carry this contact's data, and an item that lacks its kind and group (a bare
    // answer) would wipe them on the server.
    if (item.ID != id)
        throw EZelSyncContactError("The server answered the request for item id " + std::to_string(id) +
                                   " with item id " + std::to_string(item.ID) + "; nothing is written");
    if (item.Kind != ikContact)
        throw EZelSyncContactError("The server answered the request for item id " + std::to_string(id) +
                                   " with an item that is no contact; nothing is written");
    return item;
}

void TZelContactWriter::CheckNewId(std::int32_t id) {
    if (id <= 0)
        throw EZelSyncContactError("The server answered the creation of the contact with " + std::to_string(id) +
                                   ", which is no item id; nothing is written");
    if (!keyOfItem_) {
        keyOfItem_.emplace();
        const TZelSyncLog& map = keyMap_.Map();
        for (std::int32_t i = 0; i < map.Count(); ++i) keyOfItem_->emplace(map.GetItem(i).Value, map.GetItem(i).Key);
    }
    if (const auto found = keyOfItem_->find(id); found != keyOfItem_->end())
        throw EZelSyncContactError("The server answered the creation of the contact with item id " +
                                   std::to_string(id) + ", which is the contact of the KRV ID [" +
                                   std::to_string(found->second) + "]; nothing is written");
}

void TZelContactWriter::StorePair(std::int32_t key, std::int32_t id) {
    // Before the store, which keeps the pair in memory also when its file cannot take it and then throws.
    if (keyOfItem_) (*keyOfItem_)[id] = key;
    keyMap_.Store(key, id);
}

void TZelContactWriter::RemovePair(std::int32_t key) {
    if (keyOfItem_)
        if (const std::optional<std::int32_t> id = keyMap_.Find(key)) keyOfItem_->erase(*id);
    keyMap_.Remove(key);
}

void TZelContactWriter::Write(std::int32_t key, const TZelContactRecord& record) {
    const std::string prefix = logName_ + " with the KRV ID [" + std::to_string(key) + "] ";
    if (creations_.MayExist(logName_, key)) {
        if (!keyMap_.Find(key)) {
            TRpcDetailedItem made;
            SetContactDefaults(made, target_.Group);
            Apply(made, record);
            if (const std::optional<std::int32_t> id = FindUnansweredNew(made)) {
                Log(prefix + "was created by a call whose answer never came: item id " + std::to_string(*id) +
                        " is taken into the key map",
                    llWarning);
                StorePair(key, *id);
            }
        }
        if (keyMap_.Find(key)) creations_.Settle(logName_, key);
    }

    std::optional<std::int32_t> existing = keyMap_.Find(key);
    if (existing && !LockExisting(key, *existing, prefix)) existing.reset();
    if (existing) {
        TServerLock<TRpcItems> lock(items_, *existing, std::adopt_lock);
        // Read only under the lock: what another user changed before it is then in what the Put sends back.
        TRpcDetailedItem item = ReadExisting(*existing);
        Apply(item, record);
        AddRemark(item,
                  ZelLangText("TZelMain.ContactUpdateRemark", "Dieser Kontakt wurde aus der KRV-Wawi aktualisiert."));
        items_.Put(item);
        lock.Release();
        Log(prefix + "successfully updated", llMessage);
        return;
    }

    TRpcDetailedItem item;
    SetContactDefaults(item, target_.Group);
    Apply(item, record);
    AddRemark(item, ZelLangText("TZelMain.ContactImportRemark", "Dieser Kontakt wurde aus der KRV-Wawi importiert."));
    // Whether the server made the item is unknown until its answer comes, and the program may end meanwhile; a New
    // that cannot be recorded is not sent. A refusal, a proxy's page and an answer that is no new item id leave the
    // record, so the contact's next try looks for the item first.
    creations_.Record(logName_, key);
    const std::int32_t id = items_.New(item, false);
    CheckNewId(id);
    Log(prefix + "successfully created", llMessage);
    StorePair(key, id);
    creations_.Settle(logName_, key);
}
