#include "app/sync/zel_sync.h"

#include <exception>
#include <utility>
#include <vector>

#include "app/contacts/contact_item.h"
#include "app/erp/erp_values.h"
#include "app/settings/settings_file.h"
#include "app/sync/zel_contactfilter_sql.h"
#include "app/sync/zel_contactmapping.h"
#include "app/sync/zel_contactrows.h"
#include "app/sync/zel_contactwriter.h"
#include "foundation/zel_logfile.h"
#include "foundation/zel_utils.h"
#include "jobbase/zel_lang.h"
#include "rpc/api/rpc_itemslib_intf.h"
#include "rpc/api/rpc_userfieldslib_intf.h"
#include "rpc/api/rpc_userslib_intf.h"
#include "rpc/zel_rpcerror.h"

// What tells the two kinds of contact apart in a pass.
struct TZelSyncPass::TKind {
    std::string_view MapFile;   // in the data folder; a reset of the synchronisation deletes it
    std::string_view Table;     // "dbo"."tlieferant"
    std::string_view KeyColumn; // kLieferant
    std::string_view RowOfKey;  // the statement that reads one key's row
    std::string_view Name;      // "supplier", in the log
    std::string_view LogName;   // "Supplier", at the start of the contact's log lines
    // What narrows the selection beyond the row version: " and …", or empty.
    std::string (*Condition)(const TSettings& settings);
    std::int64_t TZelSyncState::*RowVersion;
    // Reads the rows of the key on which the row query stands and maps them.
    TZelContactRecord (*ReadContact)(const TZelSyncQuery& rowQuery, TZelSyncQuery& detailQuery);
};

namespace {

// Only the suppliers that the ERP keeps active become contacts.
std::string SupplierCondition(const TSettings& /*settings*/) {
    return " and cAktiv = 'Y'";
}

// The customers of the groups and categories that the contact filter names, or all of them.
std::string CustomerCondition(const TSettings& settings) {
    const std::string filter =
        GetSqlFilter(settings.ContactFilter.CustomerGroups, settings.ContactFilter.CustomerCategories);
    return filter.empty() ? std::string() : " and (" + filter + ")";
}

constexpr std::string_view kSupplierRow = R"(SELECT * FROM "dbo"."tlieferant" WHERE kLieferant=:ID;)";
constexpr std::string_view kCustomerRow =
    R"(SELECT * FROM "dbo"."tKunde" JOIN "dbo"."tKundenGruppe" ON "dbo"."tKunde"."kKundenGruppe" = )"
    R"("dbo"."tKundenGruppe"."kKundenGruppe" WHERE kKunde=:ID;)";

// How many passes in a row a contact may end with the same failure before it is taken for the cause and passed
// over: enough that an outage which happens to strike at one contact does not cost that contact its change.
constexpr int kStallPasses = 3;

template <class E>
bool Holds(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

std::string MessageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

TZelContactRecord ReadSupplier(const TZelSyncQuery& rowQuery, TZelSyncQuery& detailQuery) {
    return MapSupplier(ReadSupplierRows(rowQuery, detailQuery));
}

TZelContactRecord ReadCustomer(const TZelSyncQuery& rowQuery, TZelSyncQuery& detailQuery) {
    return MapCustomer(ReadCustomerRows(rowQuery, detailQuery), GetLocaleFormats());
}

struct TNeededUserField {
    const char* Name;
    std::string Description;
    TRpcUserFieldDataType DataType;
};

} // namespace

TZelSyncPass::TZelSyncPass(TSettings settings, std::filesystem::path dataDir, std::int64_t lastUpdateCheck,
                           TZelSyncHooks hooks, TZelLogFile* log)
    : settings_(std::move(settings)),
      dataDir_(std::move(dataDir)),
      stateFile_(dataDir_ / kSyncStateFileName),
      hooks_(std::move(hooks)),
      log_(log) {
    state_.LastCustomerRowVersion = settings_.LastCustomerRowVersion;
    state_.LastSupplierRowVersion = settings_.LastSupplierRowVersion;
    state_.LastUpdateCheck = lastUpdateCheck;
}

void TZelSyncPass::CarryOver(const TZelSyncState& previous) {
    state_.UnwrittenPairs = previous.UnwrittenPairs;
}

// A failure that belongs to one contact: what the contact's own rows lack, or the server's refusal of that item.
// The server gives a refusal of everything (a changed password, an ended session, a server that is starting, a
// proxy's page) as the same error class as a refusal of one item, and no list of codes can tell them apart on every
// server; so a refusal counts as the contact's own only while the server still answers a harmless call.
bool TZelSyncPass::IsContactFailure(const std::exception_ptr& error, TZelRpcClient& client) const {
    try {
        std::rethrow_exception(error);
    } catch (const EZelSyncContactError&) {
        return true;
    } catch (const EZelRpcError&) {
        try {
            TRpcUsers(client).GetUserInfo();
            return true;
        } catch (const std::exception& e) {
            LogError(std::string("The groupware server refuses every call: ") + e.what());
            return false;
        }
    } catch (...) {
        return false;
    }
}

void TZelSyncPass::Abort() noexcept {
    {
        const std::lock_guard lock(databaseLock_);
        aborted_ = true;
        if (database_) database_->Abort();
    }
    // The update waits on another host than the groupware server, so the client's pool cannot end it.
    if (hooks_.AbortUpdate) {
        try {
            hooks_.AbortUpdate();
        } catch (...) { // NOLINT(bugprone-empty-catch): an abort has nowhere to report to; the pass ends anyway
        }
    }
}

bool TZelSyncPass::Aborted() {
    const std::lock_guard lock(databaseLock_);
    return aborted_;
}

void TZelSyncPass::SetDatabase(std::unique_ptr<TZelSyncDatabase> database) {
    {
        const std::lock_guard lock(databaseLock_);
        database_.swap(database);
        if (aborted_ && database_) database_->Abort();
    }
    // The connection that was open closes here, outside the lock that Abort takes.
}

void TZelSyncPass::Log(std::string_view message) const {
    if (log_ != nullptr) log_->LogWithLevel(message, llMessage);
}

void TZelSyncPass::LogWarning(std::string_view message) const {
    if (log_ != nullptr) log_->LogWithLevel(message, llWarning);
}

void TZelSyncPass::LogError(std::string_view message) const {
    if (log_ != nullptr) log_->LogWithLevel(message, llError);
}

bool TZelSyncPass::CheckAndInstallUpdate(TZelJobProgress& progress, TZelRpcClient& client) {
    if (!hooks_.CheckForUpdate || PerfSecondsSince(state_.LastUpdateCheck) <= 3600) return false;
    state_.LastUpdateCheck = PerfCounter();
    try {
        const std::optional<std::string> version = hooks_.CheckForUpdate(client);
        if (!version || !hooks_.InstallUpdate) return false;
        progress.SetCaption(ZelLangText("TZelMain.UpdateApplicationAction", "Anwendung aktualisieren"));
        progress.SetDetail(ZelLangText(
            "TZelMain.UpdateApplicationStatus",
            "Ein neuere Version wird heruntergeladen und die Anwendung aktualisiert, bitte warten..."_ansi));
        hooks_.InstallUpdate(*version);
        return true;
    } catch (const std::exception& e) {
        // Switched off or logged off: what the check or the download says about its broken connection is no error.
        if (Aborted() || progress.Finished()) {
            Log("The update was cancelled.");
            return true;
        }
        LogError(std::string("Error during updating & restarting application: ") + e.what());
        return false;
    }
}

void TZelSyncPass::SyncPassExecute(TZelJobProgress& progress, TZelRpcClient& client) {
    progress.SetMax(100);
    progress.SetPosition(50);
    if (CheckAndInstallUpdate(progress, client)) return;

    currentUser_ = ReadCurrentUser(progress, client);
    userFields_.Clear();
    std::exception_ptr failure;
    try {
        Log("Synchronization started");
        if (const std::optional<std::string> warning = stateFile_.Load()) LogWarning(*warning);
        SetDatabase(hooks_.OpenDatabase());
        const std::unique_ptr<TZelSyncQuery> rowQuery = database_->NewQuery();
        const std::unique_ptr<TZelSyncQuery> detailQuery = database_->NewQuery();

        progress.SetMax(100);
        progress.SetPosition(0);
        progress.SetCaption(
            ZelLangText("TZelMain.CreateUserFields", "Benutzerdefinierte Felder prüfen und aktualisieren..."_ansi));
        EnsureUserFields(client);

        progress.SetMax(100);
        progress.SetPosition(33);
        progress.SetCaption(ZelLangText("TZelMain.SyncSuppliers", "Lieferanten synchronisieren..."));
        if (settings_.SyncContacts) SyncSuppliers(progress, client, *rowQuery, *detailQuery);

        progress.SetMax(100);
        progress.SetPosition(66);
        progress.SetCaption(ZelLangText("TZelMain.SyncCustomers", "Kunden synchronisieren..."));
        if (settings_.SyncContacts) SyncCustomers(progress, client, *rowQuery, *detailQuery);
    } catch (...) {
        failure = std::current_exception();
    }
    SetDatabase(nullptr);

    Log("Synchronization finished");
    try {
        stateFile_.Save();
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    try {
        if (hooks_.SaveRowVersions) hooks_.SaveRowVersions(state_);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    currentUser_ = TRpcUserInfo();
    userFields_.Clear();
    if (failure) std::rethrow_exception(failure);
}

TRpcUserInfo TZelSyncPass::ReadCurrentUser(TZelJobProgress& progress, TZelRpcClient& client) {
    progress.SetCaption(ZelLangText("TZelMain.UpdateUserInfo", "Benutzerinformationen aktualisieren..."));
    TRpcUsers users(client);
    return users.GetUserInfo();
}

bool TZelSyncPass::CreateUserField(TRpcUserFields& userFields, const std::string& name, const std::string& description,
                                   TRpcUserFieldKinds kinds, TRpcUserFieldDataType dataType, std::int32_t& order) {
    ++order;
    TRpcUserField field;
    field.Name = name;
    field.Description = description;
    field.DataType = dataType;
    field.Visible = ufvYes;
    field.ReadOnly = true;
    field.Kinds = kinds;
    field.Order = order;
    try {
        userFields.New(field);
        return true;
    } catch (const EZelRpcError&) {
        // A field that the server refuses is left out; its values are then not sent, and the contacts still are.
        --order;
        return false;
    }
}

void TZelSyncPass::EnsureUserFields(TZelRpcClient& client) {
    TRpcUserFields api(client);
    rpc_userfieldslib_types::TRpcUserFieldList list = api.GetList();
    std::int32_t order = 0;
    for (const TRpcUserField& field : list) order = std::max(order, field.Order);

    const TNeededUserField fields[] = {
        {"KRVSpacer", "", ufdtString},
        {"KRVContactKey", "KRV Fremdschlüssel"_ansi, ufdtInt64},
        {"KRVContactGroup", "KRV Gruppe", ufdtString},
    };
    bool created = false;
    for (const TNeededUserField& needed : fields) {
        if (HasUserField(list, needed.Name)) continue;
        created =
            CreateUserField(api, needed.Name, needed.Description, {ufkContact}, needed.DataType, order) || created;
    }
    // Fields made just now get their values in this very pass, so the first contacts already carry their ERP key.
    if (created) list = api.GetList();
    userFields_ = std::move(list);
}

void TZelSyncPass::SyncSuppliers(TZelJobProgress& progress, TZelRpcClient& client, TZelSyncQuery& rowQuery,
                                 TZelSyncQuery& detailQuery) {
    static const TKind kind{kSupplierKeyMapFileName,
                            R"("dbo"."tlieferant")",
                            "kLieferant",
                            kSupplierRow,
                            "supplier",
                            "Supplier",
                            &SupplierCondition,
                            &TZelSyncState::LastSupplierRowVersion,
                            &ReadSupplier};
    SyncKind(kind, progress, client, rowQuery, detailQuery);
}

void TZelSyncPass::SyncCustomers(TZelJobProgress& progress, TZelRpcClient& client, TZelSyncQuery& rowQuery,
                                 TZelSyncQuery& detailQuery) {
    static const TKind kind{kCustomerKeyMapFileName,
                            R"("dbo"."tKunde")",
                            "kKunde",
                            kCustomerRow,
                            "customer",
                            "Customer",
                            &CustomerCondition,
                            &TZelSyncState::LastCustomerRowVersion,
                            &ReadCustomer};
    SyncKind(kind, progress, client, rowQuery, detailQuery);
}

void TZelSyncPass::SyncKind(const TKind& kind, TZelJobProgress& progress, TZelRpcClient& client,
                            TZelSyncQuery& rowQuery, TZelSyncQuery& detailQuery) {
    TZelSyncKeyMap keyMap(dataDir_ / kind.MapFile);
    if (const std::optional<std::string> warning = keyMap.Load()) LogWarning(*warning);
    const auto unwritten = state_.UnwrittenPairs.find(kind.MapFile);
    if (unwritten != state_.UnwrittenPairs.end()) keyMap.Restore(unwritten->second);
    // A creation whose pair reached the key map before the program ended is done.
    for (const std::int32_t key : stateFile_.RecordedKeys(kind.LogName))
        if (keyMap.Find(key)) stateFile_.Settle(kind.LogName, key);

    std::exception_ptr failure;
    try {
        // The contacts of pairs that an earlier pass could not write exist on the server; no further contact is made
        // until the map holds them.
        if (unwritten != state_.UnwrittenPairs.end()) keyMap.Save();
        StartAgainAfterARestore(kind, rowQuery);
        const std::string condition = "WHERE bRowversion > :LastRowversion" + kind.Condition(settings_);
        // The row version of the selection is what the kind advances to: a row edited during the pass comes again in
        // the next pass instead of moving the kind past the rows after it.
        std::string sql =
            "SELECT " + std::string(kind.KeyColumn) + ", bRowversion FROM " + std::string(kind.Table) + " " + condition;
        TErpParams params{{"LastRowversion", state_.*kind.RowVersion}};
        if (settings_.BlockSizeContacts > 0) {
            sql += " ORDER BY bRowversion OFFSET 0 ROWS FETCH NEXT :RowCount ROWS ONLY;";
            params.push_back({"RowCount", settings_.BlockSizeContacts});
        } else {
            sql += " ORDER BY bRowversion;";
        }
        rowQuery.Open(sql, params);
        Log("Synchronizing " + std::to_string(rowQuery.RowCount()) + " " + std::string(kind.Name) + "s");

        struct TSelected {
            std::int32_t Key;
            std::int64_t RowVersion;
        };
        std::vector<TSelected> selected;
        for (; !rowQuery.Eof(); rowQuery.Next())
            selected.push_back({static_cast<std::int32_t>(rowQuery.AsInteger(kind.KeyColumn)),
                                RowVersionFromBytes(rowQuery.AsBytes("bRowversion"))});

        // Every key that may get a New is recorded before the first New goes out, in one write to the disk for the
        // whole block instead of one for each contact: a key recorded but never sent costs only a look on the server.
        std::vector<std::int32_t> unpaired;
        for (const TSelected& row : selected)
            if (!keyMap.Find(row.Key)) unpaired.push_back(row.Key);
        stateFile_.Record(kind.LogName, unpaired);

        TRpcItems items(client);
        TZelContactWriter writer(items, keyMap, stateFile_, userFields_,
                                 {settings_.SelectedContactGroup, currentUser_.ID}, std::string(kind.LogName), log_);
        const auto count = static_cast<std::int32_t>(selected.size());
        for (std::int32_t i = 0; !progress.Finished() && i < count; ++i) {
            progress.SetMax(count);
            progress.SetPosition(i);
            const TSelected& row = selected[static_cast<std::size_t>(i)];
            std::int64_t& reached = state_.*kind.RowVersion;
            TZelSyncStall& stall = stateFile_.Stall(kind.LogName);
            const std::string prefix =
                std::string(kind.LogName) + " with the KRV ID [" + std::to_string(row.Key) + "] ";
            try {
                rowQuery.Open(std::string(kind.RowOfKey), {{"ID", row.Key}});
                if (rowQuery.RowCount() != 1)
                    throw EZelSyncContactError("Cannot read " + std::string(kind.Name) + " id \"" +
                                               std::to_string(row.Key) + "\" from database.");
                SyncContact(kind, writer, row.Key, rowQuery, detailQuery);
            } catch (...) {
                const std::exception_ptr error = std::current_exception();
                // An abort is no failure of the contact's, whatever the call that it broke off says; nor is a key
                // map that cannot be written, which would double the contact if it were passed over.
                if (progress.Finished() || Holds<EZelSyncMapError>(error)) throw;
                const std::string message = MessageOf(error);
                if (!IsContactFailure(error, client)) {
                    if (progress.Finished()) throw; // aborted while the server was asked
                    if (stall.Passes > 0 && stall.Key == row.Key && stall.Failure == message) {
                        ++stall.Passes;
                    } else {
                        stall = {row.Key, message, 1};
                    }
                    if (stall.Passes < kStallPasses) throw;
                    // The pass ends here once more, but the next one begins behind this contact.
                    LogError(prefix + "error: " + message);
                    LogError(prefix + "ended " + std::to_string(kStallPasses) +
                             " passes in a row with this error and is passed over until it changes again");
                    if (hooks_.ContactFailed) hooks_.ContactFailed(prefix + "error: " + message);
                    stall = {};
                    reached = std::max(reached, row.RowVersion);
                    throw;
                }
                // The second line of a contact passed over; SyncContact says why there are two.
                LogError(prefix + "error: " + message);
                if (hooks_.ContactFailed) hooks_.ContactFailed(message);
            }
            if (stall.Passes > 0 && stall.Key == row.Key) stall = {};
            reached = std::max(reached, row.RowVersion);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        if (keyMap.Changed()) keyMap.Save();
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (std::vector<TZelSyncItem> pairs = keyMap.Unwritten(); !pairs.empty())
        state_.UnwrittenPairs.insert_or_assign(std::string(kind.MapFile), std::move(pairs));
    else
        state_.UnwrittenPairs.erase(std::string(kind.MapFile));
    if (failure) std::rethrow_exception(failure);
}

// A database restored from an older backup counts its row versions on from below the one that the kind reached, and
// no row of it would be selected again until they passed it: the kind starts from the beginning then. Its key map
// makes every contact that was exported before an update of its own item. The database's own counter is asked, not
// the table's highest row version: deleting the row changed last lowers that, but the counter never goes back
// short of a restore.
void TZelSyncPass::StartAgainAfterARestore(const TKind& kind, TZelSyncQuery& rowQuery) {
    rowQuery.Open("SELECT @@DBTS AS bRowversion;", {});
    const std::string bytes = rowQuery.Eof() ? std::string() : rowQuery.AsBytes("bRowversion");
    if (bytes.empty()) return; // a server that keeps no counter tells nothing
    const std::int64_t highest = RowVersionFromBytes(bytes);
    std::int64_t& reached = state_.*kind.RowVersion;
    if (highest >= reached) return;
    const std::string message = "The ERP database counts its row versions only up to " + std::to_string(highest) +
                                ", below the row version of the " + std::string(kind.Name) + "s synchronised last (" +
                                std::to_string(reached) + "), as after a restore from an older backup: every " +
                                std::string(kind.Name) + " is synchronised again";
    LogWarning(message);
    if (hooks_.ContactFailed) hooks_.ContactFailed(message);
    reached = 0;
}

void TZelSyncPass::SyncContact(const TKind& kind, TZelContactWriter& writer, std::int32_t key,
                               const TZelSyncQuery& rowQuery, TZelSyncQuery& detailQuery) {
    try {
        writer.Write(key, kind.ReadContact(rowQuery, detailQuery));
    } catch (const std::exception& e) {
        // Every failure of a contact is logged here, also one that then ends the pass, so that the log names the
        // contact at which an outage struck. SyncKind logs the same line once more for a contact that it passes
        // over, so such a contact stands twice in the log: that is the form of the log that administrators know,
        // and dropping either line changes what they read. Keep both.
        LogError(std::string(kind.LogName) + " with the KRV ID [" + std::to_string(key) + "] error: " + e.what());
        throw;
    }
}
