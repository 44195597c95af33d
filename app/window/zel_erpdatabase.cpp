#include "app/window/zel_erpdatabase.h"

#include <cstddef>
#include <string>
#include <variant>

#include "app/erp/erp_connection.h"
#include "app/erp/erp_settings.h"
#include "app/erp/erp_values.h"

void TZelErpAbort::Abort() {
    const std::lock_guard lock(lock_);
    aborted_ = true;
    if (connection_ != nullptr) connection_->Abort();
}

bool TZelErpAbort::Aborted() const {
    const std::lock_guard lock(lock_);
    return aborted_;
}

void TZelErpAbort::Attach(TErpConnection* connection) {
    const std::lock_guard lock(lock_);
    connection_ = connection;
    if (aborted_) connection_->Abort();
}

void TZelErpAbort::Detach(const TErpConnection* connection) {
    const std::lock_guard lock(lock_);
    if (connection_ == connection) connection_ = nullptr;
}

namespace {

class TErpSyncQuery final : public TZelSyncQuery {
public:
    explicit TErpSyncQuery(TErpConnection& connection) : connection_(connection) {}

    void Open(const std::string& sql, const std::vector<TZelSqlParam>& params) override {
        TErpParams erpParams;
        erpParams.reserve(params.size());
        for (const TZelSqlParam& param : params) {
            TErpParam erpParam;
            erpParam.Name = param.Name;
            std::visit([&](const auto& value) { erpParam.Value = value; }, param.Value);
            erpParams.push_back(std::move(erpParam));
        }
        result_ = connection_.Query(sql, erpParams);
        row_ = 0;
    }
    [[nodiscard]] std::int32_t RowCount() const override { return static_cast<std::int32_t>(result_.RowCount()); }
    [[nodiscard]] bool Eof() const override { return row_ >= result_.RowCount(); }
    void Next() override {
        if (!Eof()) ++row_;
    }
    [[nodiscard]] std::string AsString(std::string_view column) const override { return Field(column).AsString(); }
    [[nodiscard]] std::int64_t AsInteger(std::string_view column) const override { return Field(column).AsInt64(); }
    [[nodiscard]] std::string AsBytes(std::string_view column) const override { return Field(column).AsBytes(); }

private:
    [[nodiscard]] const TErpField& Field(std::string_view column) const {
        if (Eof()) throw EErpError("No row to read " + std::string(column) + " from");
        return result_.Row(row_).Field(column);
    }

    TErpConnection& connection_;
    TErpQueryResult result_;
    std::size_t row_ = 0;
};

} // namespace

class TZelErpSyncDatabase final : public TZelSyncDatabase {
public:
    TZelErpSyncDatabase(const TDatabaseSettings& settings, const std::filesystem::path& caFile,
                        std::shared_ptr<TZelErpAbort> abort)
        : abort_(std::move(abort)) {
        abort_->Attach(&connection_);
        try {
            connection_.Open(ErpConnectionSettings(settings, caFile));
        } catch (...) {
            abort_->Detach(&connection_);
            throw;
        }
    }
    ~TZelErpSyncDatabase() override {
        abort_->Detach(&connection_);
        connection_.Close();
    }
    TZelErpSyncDatabase(const TZelErpSyncDatabase&) = delete;
    TZelErpSyncDatabase& operator=(const TZelErpSyncDatabase&) = delete;

    [[nodiscard]] std::unique_ptr<TZelSyncQuery> NewQuery() override {
        return std::make_unique<TErpSyncQuery>(connection_);
    }

private:
    TErpConnection connection_;
    std::shared_ptr<TZelErpAbort> abort_;
};

std::unique_ptr<TZelSyncDatabase> OpenErpDatabase(const TDatabaseSettings& settings,
                                                  const std::filesystem::path& caFile,
                                                  std::shared_ptr<TZelErpAbort> abort) {
    return std::make_unique<TZelErpSyncDatabase>(settings, caFile, std::move(abort));
}
