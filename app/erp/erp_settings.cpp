#include "app/erp/erp_settings.h"

TErpConnectionSettings ErpConnectionSettings(const TDatabaseSettings& database, const std::filesystem::path& caFile) {
    TErpConnectionSettings settings;
    settings.Host = database.Host;
    settings.Port = database.Port;
    settings.Database = database.Database;
    settings.Username = database.Username;
    settings.Password = database.Password;
    settings.PasswordMustBeEntered = database.PasswordMustBeEntered;
    settings.CaFile = caFile;
    return settings;
}
