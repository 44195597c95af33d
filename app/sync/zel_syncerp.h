#pragma once

// The pass's database on the ERP connection.

#include <memory>

#include "app/erp/erp_connection.h"
#include "app/sync/zel_syncdatabase.h"

// Opens a connection with settings; throws what the connection throws.
std::unique_ptr<TZelSyncDatabase> OpenErpSyncDatabase(const TErpConnectionSettings& settings);
