#pragma once

// What travels between a job and the ERP database: parameter values going in, fields and rows coming out. Text is
// Windows-1252 on both sides; the connection converts at the edge.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundation/datetime.h"

// Every failure of the database: the server's message when it gave one, else the library's.
class EErpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The job aborted the connection from another thread.
class EErpAborted : public EErpError {
public:
    EErpAborted() : EErpError("The database connection was aborted.") {}
};

struct TErpNull {};
// Raw bytes, kept apart from text so that they are never converted.
struct TErpBinary {
    std::string Bytes;
};

// A parameter's value decides its SQL type: int, bigint, bit, float, nvarchar, varbinary, datetime.
using TErpParamValue =
    std::variant<TErpNull, std::int32_t, std::int64_t, bool, double, std::string, TErpBinary, TDateTime>;

struct TErpParam {
    std::string Name; // as written after ":" in the statement
    TErpParamValue Value;
};
using TErpParams = std::vector<TErpParam>;

// One field of a row. Reading a field as another kind converts where that is meaningful; NULL reads as empty, 0,
// false or the zero date-time.
class TErpField {
public:
    enum class TKind { Null, Integer, Float, Decimal, Text, Binary, DateTime };

    TErpField() = default;
    static TErpField Integer(std::int64_t value);
    static TErpField Float(double value);
    // An exact number as decimal text ("-12.50"), as numeric, decimal and money columns arrive.
    static TErpField Decimal(std::string text);
    static TErpField Text(std::string text);
    static TErpField Binary(std::string bytes);
    static TErpField DateTime(TDateTime value);

    [[nodiscard]] TKind Kind() const { return kind_; }
    [[nodiscard]] bool IsNull() const { return kind_ == TKind::Null; }

    [[nodiscard]] std::string AsString() const;
    // Throws EErpError for text that is no integer; a fraction is cut off.
    [[nodiscard]] std::int64_t AsInt64() const;
    [[nodiscard]] std::int32_t AsInteger() const;
    [[nodiscard]] double AsFloat() const;
    [[nodiscard]] bool AsBoolean() const { return AsInt64() != 0; }
    [[nodiscard]] TDateTime AsDateTime() const;
    // The raw bytes of a binary field (text gives its Windows-1252 bytes).
    [[nodiscard]] std::string AsBytes() const;
    // A row version: its 8 bytes, most significant first, as a signed 64-bit integer. Throws EErpError for a field
    // that is not 8 bytes long.
    [[nodiscard]] std::int64_t AsRowVersion() const;

private:
    TKind kind_ = TKind::Null;
    // Only the one that the kind names is ever read: a pass may hold the fields of every changed row at once.
    union {
        std::int64_t integer_ = 0;
        double float_; // also a date-time's day count
    };
    std::string text_; // text, decimal text or bytes
};

// A row version as the ERP stores it: 8 bytes, most significant first.
std::int64_t RowVersionFromBytes(std::string_view bytes);
std::string RowVersionToBytes(std::int64_t version);

class TErpQueryResult;

class TErpRow {
public:
    TErpRow(const TErpQueryResult& result, std::size_t index) : result_(&result), index_(index) {}
    // The first column of that name, letter case ignored (a join may name two columns alike). Throws EErpError when
    // there is none.
    [[nodiscard]] const TErpField& Field(std::string_view name) const;
    [[nodiscard]] const TErpField& Field(std::size_t column) const;

private:
    const TErpQueryResult* result_;
    std::size_t index_;
};

// Every row of a query, fetched at once.
class TErpQueryResult {
public:
    TErpQueryResult() = default;
    TErpQueryResult(std::vector<std::string> columns, std::vector<std::vector<TErpField>> rows);
    // fields holds the rows one after the other, each with a field for every column.
    TErpQueryResult(std::vector<std::string> columns, std::vector<TErpField> fields);

    [[nodiscard]] std::size_t RowCount() const { return columns_.empty() ? 0 : fields_.size() / columns_.size(); }
    [[nodiscard]] bool Empty() const { return RowCount() == 0; }
    // The first column of that name, letter case ignored; -1 when there is none.
    [[nodiscard]] std::int32_t ColumnIndex(std::string_view name) const;
    [[nodiscard]] TErpRow Row(std::size_t index) const;

    class iterator {
    public:
        iterator(const TErpQueryResult& result, std::size_t index) : result_(&result), index_(index) {}
        TErpRow operator*() const { return {*result_, index_}; }
        iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator==(const iterator&) const = default;

    private:
        const TErpQueryResult* result_;
        std::size_t index_;
    };
    [[nodiscard]] iterator begin() const { return {*this, 0}; }
    [[nodiscard]] iterator end() const { return {*this, RowCount()}; }

private:
    friend class TErpRow;
    std::vector<std::string> columns_;
    // The rows in one block rather than a vector each: a pass may read every changed row of a large table at once.
    std::vector<TErpField> fields_;
};
