#pragma once

// The ERP database as a pass uses it: statements with named parameters whose rows are all fetched at once, read by
// column name. The program's connection implements it over the ERP connection; anything that it throws is a
// failure of the database or of the way to it, which ends the pass, so that no contact is passed over for it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/erp/erp_values.h"

class TZelSyncQuery {
public:
    virtual ~TZelSyncQuery() = default;

    // Runs a statement that returns rows and fetches all of them; the query then stands on the first row. The
    // named parameters (":ID", ":LastRowversion") travel typed, never as part of the statement.
    virtual void Open(const std::string& sql, const TErpParams& params) = 0;
    [[nodiscard]] virtual std::int32_t RowCount() const = 0;
    [[nodiscard]] virtual bool Eof() const = 0;
    virtual void Next() = 0;
    // A column of the current row by name, letter case ignored; of two columns with one name (a join) the first.
    // NULL reads as empty or 0. Text is Windows-1252.
    [[nodiscard]] virtual std::string AsString(std::string_view column) const = 0;
    [[nodiscard]] virtual std::int64_t AsInteger(std::string_view column) const = 0;
    // The raw bytes of a binary column.
    [[nodiscard]] virtual std::string AsBytes(std::string_view column) const = 0;
};

// One open connection of one pass.
class TZelSyncDatabase {
public:
    virtual ~TZelSyncDatabase() = default;
    [[nodiscard]] virtual std::unique_ptr<TZelSyncQuery> NewQuery() = 0;
    // From any thread: the statement under way, and every later one, fails at once.
    virtual void Abort() noexcept = 0;
};
