#include "app/window/zel_erpdatabase.h"

#include <stdexcept>

std::unique_ptr<TZelSyncDatabase> OpenErpDatabase(const TDatabaseSettings& /*settings*/,
                                                  const std::filesystem::path& /*caFile*/) {
    throw std::runtime_error("This build has no connection to the ERP database");
}
