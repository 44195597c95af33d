#pragma once

// The pass's own connection to the ERP database, made from the settings in the pass's thread.

#include <filesystem>
#include <memory>

#include "app/settings/settings.h"
#include "app/sync/zel_syncdatabase.h"

std::unique_ptr<TZelSyncDatabase> OpenErpDatabase(const TDatabaseSettings& settings,
                                                  const std::filesystem::path& caFile);
