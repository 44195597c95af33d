#pragma once

// The connection of a job, from the stored settings and the deployment's certificates.

#include <filesystem>

#include "app/erp/erp_connection.h"
#include "app/settings/settings.h"

// caFile is the deployment's CaFile: empty means the system's store.
TErpConnectionSettings ErpConnectionSettings(const TDatabaseSettings& database, const std::filesystem::path& caFile);
