#pragma once

// Puts the contact record of one ERP key onto the groupware server: the item that the key map names, read, locked,
// overwritten and unlocked, or a new item whose id goes into the key map. One writer serves one kind of one pass.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "app/sync/zel_contactmapping.h"
#include "foundation/zel_logfile.h"
#include "rpc/api/rpc_itemslib_types.h"
#include "rpc/api/rpc_userfieldslib_types.h"

class TRpcItems;
class TZelSyncKeyMap;
class TZelSyncStateFile;

// Who the pass writes as and where its new contacts go.
struct TZelContactTarget {
    std::int32_t Group = 0;   // of a new contact
    std::int32_t UserRef = 0; // of every protocol entry; 0 when unknown
};

class TZelContactWriter {
public:
    // creations records, under the kind's logName ("Supplier", which also begins the kind's log lines), each key
    // before its New goes out, until the key map holds its pair. userFields are the server's at the start of the
    // pass: a value of any other field is left out. Everything passed in outlives the writer; log may be null.
    TZelContactWriter(TRpcItems& items, TZelSyncKeyMap& keyMap, TZelSyncStateFile& creations,
                      const rpc_userfieldslib_types::TRpcUserFieldList& userFields, TZelContactTarget target,
                      std::string logName, TZelLogFile* log);

    // Writes the contact of key. Throws what failed; a lock that was taken is released first.
    void Write(std::int32_t key, const TZelContactRecord& record);

private:
    // Locks the item of the map's id; false when the server no longer has it, and the map then drops it.
    bool LockExisting(std::int32_t key, std::int32_t id, const std::string& prefix);
    // The locked item of id; throws the contact's failure when the answer is another item or no contact.
    TRpcDetailedItem ReadExisting(std::int32_t id);
    // Throws the contact's failure when New's answer is no item id or the item of another key.
    void CheckNewId(std::int32_t id);
    // The key map's changes, kept in step with keyOfItem_.
    void StorePair(std::int32_t key, std::int32_t id);
    void RemovePair(std::int32_t key);
    // The item that an earlier New of the contact made although its answer never came.
    std::optional<std::int32_t> FindUnansweredNew(const TRpcDetailedItem& made);
    // Empties what the mapping owns on every contact, new or existing, and puts the record there.
    void Apply(TRpcDetailedItem& item, const TZelContactRecord& record) const;
    void AddRemark(TRpcDetailedItem& item, const std::string& text) const;
    void Log(const std::string& message, TZelLogLevel level) const;

    TRpcItems& items_;
    TZelSyncKeyMap& keyMap_;
    TZelSyncStateFile& creations_;
    const rpc_userfieldslib_types::TRpcUserFieldList& userFields_;
    TZelContactTarget target_;
    std::string logName_;
    TZelLogFile* log_;
    // By item id, the key whose pair holds it; made at the first New, so that checking each New's answer against
    // the whole map costs no scan of it.
    std::optional<std::unordered_map<std::int32_t, std::int32_t>> keyOfItem_;
};
