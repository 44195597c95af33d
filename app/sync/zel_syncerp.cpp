#include "app/sync/zel_syncerp.h"

#include <utility>

#include "app/erp/erp_settings.h"
#include "app/settings/settings_file.h"

namespace {

class TErpSyncQuery final : public TZelSyncQuery {
public:
    explicit TErpSyncQuery(TErpConnection& connection) : connection_(connection) {}

    void Open(const std::string& sql, const TErpParams& params) override {
        result_ = TErpQueryResult();
        pos_ = 0;
        result_ = connection_.Query(sql, params);
    }
    [[nodiscard]] std::int32_t RowCount() const override { return static_cast<std::int32_t>(result_.RowCount()); }
    [[nodiscard]] bool Eof() const override { return pos_ >= result_.RowCount(); }
    void Next() override { ++pos_; }
    [[nodiscard]] std::string AsString(std::string_view column) const override { return Field(column).AsString(); }
    [[nodiscard]] std::int64_t AsInteger(std::string_view column) const override { return Field(column).AsInt64(); }
    [[nodiscard]] std::string AsBytes(std::string_view column) const override { return Field(column).AsBytes(); }

private:
    [[nodiscard]] const TErpField& Field(std::string_view column) const {
        if (Eof()) throw EErpError("The query stands on no row.");
        return result_.Row(pos_).Field(column);
    }

    TErpConnection& connection_;
    TErpQueryResult result_;
    std::size_t pos_ = 0;
};

class TErpSyncDatabase final : public TZelSyncDatabase {
public:
    explicit TErpSyncDatabase(const TErpConnectionSettings& settings) { connection_.Open(settings); }
    ~TErpSyncDatabase() override { connection_.Close(); }
    TErpSyncDatabase(const TErpSyncDatabase&) = delete;
    TErpSyncDatabase& operator=(const TErpSyncDatabase&) = delete;

    [[nodiscard]] std::unique_ptr<TZelSyncQuery> NewQuery() override {
        return std::make_unique<TErpSyncQuery>(connection_);
    }
    void Abort() noexcept override { connection_.Abort(); }

private:
    TErpConnection connection_;
};

} // namespace

std::unique_ptr<TZelSyncDatabase> OpenErpSyncDatabase(const TErpConnectionSettings& settings) {
    return std::make_unique<TErpSyncDatabase>(settings);
}

TZelSyncHooks ErpSyncHooks(const TDatabaseSettings& database, const std::filesystem::path& caFile,
                           const std::filesystem::path& dataDir) {
    TZelSyncHooks hooks;
    hooks.OpenDatabase = [connection = ErpConnectionSettings(database, caFile)] {
        return OpenErpSyncDatabase(connection);
    };
    hooks.SaveRowVersions = [dataDir](const TZelSyncState& state) {
        SaveRowVersions(dataDir, state.LastCustomerRowVersion, state.LastSupplierRowVersion);
    };
    return hooks;
}
