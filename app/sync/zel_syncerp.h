#pragma once

// The pass's database on the ERP connection.

#include <filesystem>
#include <memory>

#include "app/erp/erp_connection.h"
#include "app/settings/settings.h"
#include "app/sync/zel_sync.h"
#include "app/sync/zel_syncdatabase.h"

// Opens a connection with settings; throws what the connection throws.
std::unique_ptr<TZelSyncDatabase> OpenErpSyncDatabase(const TErpConnectionSettings& settings);

// The hooks that tie a pass to the program: its database from the stored connection settings (caFile is the
// deployment's CaFile, empty for the system's store), and its row versions saved into the settings file of dataDir.
// The update check and the contact failures are left for the caller to fill.
TZelSyncHooks ErpSyncHooks(const TDatabaseSettings& database, const std::filesystem::path& caFile,
                           const std::filesystem::path& dataDir);
