#pragma once

// The pass's own connection to the ERP database, over the ERP connection, made in the pass's thread.

#include <filesystem>
#include <memory>
#include <mutex>

#include "app/settings/settings.h"
#include "app/sync/zel_syncdatabase.h"

class TErpConnection;

// Lets another thread abort the connection that a pass has open, so that switching the synchronisation off never
// waits for a statement's time-out.
class TZelErpAbort {
public:
    void Abort();
    [[nodiscard]] bool Aborted() const;

private:
    friend class TZelErpSyncDatabase;
    void Attach(TErpConnection* connection);
    void Detach(const TErpConnection* connection);

    mutable std::mutex lock_;
    TErpConnection* connection_ = nullptr;
    bool aborted_ = false;
};

// Throws the ERP connection's error when the database cannot be reached or refuses the login.
std::unique_ptr<TZelSyncDatabase> OpenErpDatabase(const TDatabaseSettings& settings,
                                                  const std::filesystem::path& caFile,
                                                  std::shared_ptr<TZelErpAbort> abort);
