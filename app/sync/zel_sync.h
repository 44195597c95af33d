#pragma once

// One synchronisation pass: the suppliers and customers that changed in the ERP database since the last pass become
// contact items on the groupware server. The pass runs in a worker thread with a pooled client; it sees no widget:
// it takes a copy of the settings, the client, a progress-and-cancel interface and the program's hooks, and leaves
// its row versions in State().
//
// What ends a pass and what only skips a contact:
// - a contact's own failure (its row is gone, it has no address, the server refused or locked that item) is
//   logged, reported through ContactFailed and passed over;
// - anything else (the database or the way to it, the connection to the groupware server, a time-out, an abort, a
//   key map that cannot be written, and any refusal that the server also gives to a harmless call made just after
//   it: a login or session refused, a server that is starting, a proxy's page) ends the pass, and the row version
//   stays before the unfinished contact, so the next pass begins with it;
// - but a contact that ends three passes in a row with the same failure is then taken for the cause: it is logged
//   and reported as its own failure and passed over, so that it cannot hold back the contacts after it for ever.
// A kind's row version advances to the version that a row had when it was selected, once its contact is done, so a
// row edited during the pass cannot make the kind jump over rows that were not handled yet.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/settings.h"
#include "app/sync/zel_syncdatabase.h"
#include "app/sync/zel_synclog.h"
#include "app/sync/zel_syncstatefile.h"
#include "jobbase/zel_jobprogress.h"
#include "rpc/api/rpc_userfieldslib_types.h"
#include "rpc/api/rpc_userslib_types.h"

class TRpcUserFields;
class TZelContactWriter;
class TZelLogFile;
class TZelRpcClient;

// The failure of one contact, not of the pass: the contact is passed over.
class EZelSyncContactError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a pass carries over to the next one.
struct TZelSyncState {
    std::int64_t LastCustomerRowVersion = 0;
    std::int64_t LastSupplierRowVersion = 0;
    // PerfCounter when the last update check began; the program sets it at start-up, so that the first check comes
    // an hour later.
    std::int64_t LastUpdateCheck = 0;
    // The contacts that ended passes and the creations whose pairs may be missing are not here: they are kept in
    // the data folder (TZelSyncStateFile), so that a restart forgets none of them.
    // By key map file name, the pairs of contacts made on the server that their map could not write (a full disk).
    // The next pass of this run writes them before it makes any contact; after a restart, the recorded creation
    // finds the contact on the server.
    std::map<std::string, std::vector<TZelSyncItem>, std::less<>> UnwrittenPairs;
};

// The program around the pass.
struct TZelSyncHooks {
    // Opens the pass's own connection to the ERP database; required.
    std::function<std::unique_ptr<TZelSyncDatabase>()> OpenDatabase;
    // Stores both row versions; called at the end of every pass that got as far as its ERP work.
    std::function<void(const TZelSyncState&)> SaveRowVersions;
    // The hourly update check: the version of a release to install, or none. Optional.
    std::function<std::optional<std::string>(TZelRpcClient&)> CheckForUpdate;
    // Installs the release that CheckForUpdate named; the pass ends after it without ERP work.
    std::function<void(const std::string& version)> InstallUpdate;
    // From any thread, once the pass is aborted: ends a running update check or download at once and refuses later
    // ones. Optional.
    std::function<void()> AbortUpdate;
    // A contact failed and was passed over, or the pass met what the administrator must hear of (the database's row
    // versions went back); message is what the status window shows. From the pass's thread.
    std::function<void(const std::string& message)> ContactFailed;
};

class TZelSyncPass {
public:
    // The pass reads SyncContacts, BlockSizeContacts, SelectedContactGroup, the contact filter and the row versions
    // of settings; dataDir holds the key maps and the state file; lastUpdateCheck is the PerfCounter reading of the
    // last update check (the program's start before the first). log may be null.
    TZelSyncPass(TSettings settings, std::filesystem::path dataDir, std::int64_t lastUpdateCheck, TZelSyncHooks hooks,
                 TZelLogFile* log);

    // The pass. Throws what ended it, after saving the key maps and the row versions reached.
    void SyncPassExecute(TZelJobProgress& progress, TZelRpcClient& client);
    // The row versions reached and the time of the last update check, also after a pass that threw.
    [[nodiscard]] const TZelSyncState& State() const { return state_; }
    // Takes from the state that the previous pass left what only memory keeps (the key map pairs that could not be
    // written); before SyncPassExecute.
    void CarryOver(const TZelSyncState& previous);
    // From any thread: a database statement, an update check or a download under way ends at once, and the pass
    // ends. The groupware client is aborted by its pool.
    void Abort() noexcept;

private:
    struct TKind;
    // The steps, in the order of a pass.
    TRpcUserInfo ReadCurrentUser(TZelJobProgress& progress, TZelRpcClient& client);
    void EnsureUserFields(TZelRpcClient& client);
    // False when the server refused the field; order then stays as it was.
    static bool CreateUserField(TRpcUserFields& userFields, const std::string& name, const std::string& description,
                                TRpcUserFieldKinds kinds, TRpcUserFieldDataType dataType, std::int32_t& order);
    void SyncSuppliers(TZelJobProgress& progress, TZelRpcClient& client, TZelSyncQuery& rowQuery,
                       TZelSyncQuery& detailQuery);
    void SyncCustomers(TZelJobProgress& progress, TZelRpcClient& client, TZelSyncQuery& rowQuery,
                       TZelSyncQuery& detailQuery);
    void SyncKind(const TKind& kind, TZelJobProgress& progress, TZelRpcClient& client, TZelSyncQuery& rowQuery,
                  TZelSyncQuery& detailQuery);
    // Sets the kind's row version back to 0 when the database's row version counter is below it.
    void StartAgainAfterARestore(const TKind& kind, TZelSyncQuery& rowQuery);
    // One contact: rowQuery stands on the key's row. Throws what failed, after logging it.
    void SyncContact(const TKind& kind, TZelContactWriter& writer, std::int32_t key, const TZelSyncQuery& rowQuery,
                     TZelSyncQuery& detailQuery);
    // True when the pass ends here: an update was installed, or the pass was aborted during the check.
    bool CheckAndInstallUpdate(TZelJobProgress& progress, TZelRpcClient& client);
    [[nodiscard]] bool Aborted();
    bool IsContactFailure(const std::exception_ptr& error, TZelRpcClient& client) const;
    void SetDatabase(std::unique_ptr<TZelSyncDatabase> database);
    void Log(std::string_view message) const;
    void LogWarning(std::string_view message) const;
    void LogError(std::string_view message) const;

    TSettings settings_;
    std::filesystem::path dataDir_;
    TZelSyncState state_;
    // Loaded at the start of each pass, saved at its end when it changed.
    TZelSyncStateFile stateFile_;
    TZelSyncHooks hooks_;
    TZelLogFile* log_;
    TRpcUserInfo currentUser_;
    rpc_userfieldslib_types::TRpcUserFieldList userFields_;
    // Only the pass's thread changes database_; Abort reads it from another thread. aborted_ is under the lock too.
    std::mutex databaseLock_;
    std::unique_ptr<TZelSyncDatabase> database_;
    bool aborted_ = false;
};
