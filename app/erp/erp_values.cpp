#include "app/erp/erp_values.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>

#include "foundation/ansi.h"
#include "foundation/zel_utils.h"

TErpField TErpField::Integer(std::int64_t value) {
    TErpField field;
    field.kind_ = TKind::Integer;
    field.integer_ = value;
    return field;
}

TErpField TErpField::Float(double value) {
    TErpField field;
    field.kind_ = TKind::Float;
    field.float_ = value;
    return field;
}

TErpField TErpField::Decimal(std::string text) {
    TErpField field;
    field.kind_ = TKind::Decimal;
    field.text_ = std::move(text);
    return field;
}

TErpField TErpField::Text(std::string text) {
    TErpField field;
    field.kind_ = TKind::Text;
    field.text_ = std::move(text);
    return field;
}

TErpField TErpField::Binary(std::string bytes) {
    TErpField field;
    field.kind_ = TKind::Binary;
    field.text_ = std::move(bytes);
    return field;
}

TErpField TErpField::DateTime(TDateTime value) {
    TErpField field;
    field.kind_ = TKind::DateTime;
    field.float_ = value.Days;
    return field;
}

std::string TErpField::AsString() const {
    switch (kind_) {
        case TKind::Null: return {};
        case TKind::Integer: return std::to_string(integer_);
        case TKind::Float: return FloatToStrDot(float_);
        case TKind::DateTime: return DateTimeToSqlStr(TDateTime{float_});
        default: return text_;
    }
}

namespace {

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

} // namespace

std::int64_t TErpField::AsInt64() const {
    switch (kind_) {
        case TKind::Null: return 0;
        case TKind::Integer: return integer_;
        case TKind::Float:
        case TKind::DateTime: {
            const double whole = std::trunc(float_);
            if (!(std::abs(whole) < 9.2e18)) throw EErpError("The value " + AsString() + " is out of range");
            return static_cast<std::int64_t>(whole);
        }
        default: break;
    }
    const auto text = Trimmed(text_);
    // Decimal text keeps its whole part; ".50" or "12." are whole parts too.
    const auto whole = text.substr(0, text.find('.'));
    std::int64_t value = 0;
    const auto* first = whole.data();
    if (!whole.empty() && whole.front() == '+') ++first;
    const auto [end, error] = std::from_chars(first, whole.data() + whole.size(), value);
    const bool onlySign = whole == "-" || whole == "+";
    if (!onlySign && !whole.empty() && (error != std::errc() || end != whole.data() + whole.size()))
        throw EErpError("'" + text_ + "' is not a valid integer value");
    return value;
}

std::int32_t TErpField::AsInteger() const {
    const auto value = AsInt64();
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        throw EErpError("The value " + std::to_string(value) + " is out of range");
    return static_cast<std::int32_t>(value);
}

double TErpField::AsFloat() const {
    switch (kind_) {
        case TKind::Null: return 0;
        case TKind::Integer: return static_cast<double>(integer_);
        case TKind::Float:
        case TKind::DateTime: return float_;
        default: break;
    }
    const auto text = Trimmed(text_);
    if (text.empty()) return 0;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw EErpError("'" + text_ + "' is not a valid floating point value");
    return value;
}

TDateTime TErpField::AsDateTime() const {
    if (kind_ == TKind::Null) return {};
    if (kind_ == TKind::Text || kind_ == TKind::Binary) throw EErpError("'" + text_ + "' is not a valid date and time");
    return TDateTime{AsFloat()};
}

std::string TErpField::AsBytes() const {
    if (kind_ == TKind::Binary || kind_ == TKind::Text) return text_;
    return AsString();
}

std::int64_t TErpField::AsRowVersion() const {
    if (kind_ != TKind::Binary || text_.size() != 8)
        throw EErpError("A row version must be 8 bytes, not " + std::to_string(text_.size()));
    return RowVersionFromBytes(text_);
}

std::int64_t RowVersionFromBytes(std::string_view bytes) {
    if (bytes.size() != 8) throw EErpError("A row version must be 8 bytes, not " + std::to_string(bytes.size()));
    std::uint64_t value = 0;
    for (const char byte : bytes) value = (value << 8) | static_cast<unsigned char>(byte);
    return static_cast<std::int64_t>(value);
}

std::string RowVersionToBytes(std::int64_t version) {
    std::string bytes(8, '\0');
    auto value = static_cast<std::uint64_t>(version);
    for (std::size_t i = 8; i-- > 0; value >>= 8) bytes[i] = static_cast<char>(value & 0xFF);
    return bytes;
}

// ---------------------------------------------------------------------------------------------------------------

TErpQueryResult::TErpQueryResult(std::vector<std::string> columns, std::vector<std::vector<TErpField>> rows)
    : columns_(std::move(columns)) {
    fields_.reserve(rows.size() * columns_.size());
    for (auto& row : rows) {
        if (row.size() != columns_.size()) throw EErpError("A row does not have a field for every column");
        std::move(row.begin(), row.end(), std::back_inserter(fields_));
    }
}

TErpQueryResult::TErpQueryResult(std::vector<std::string> columns, std::vector<TErpField> fields)
    : columns_(std::move(columns)), fields_(std::move(fields)) {
    if (columns_.empty() ? !fields_.empty() : fields_.size() % columns_.size() != 0)
        throw EErpError("A row does not have a field for every column");
}

std::int32_t TErpQueryResult::ColumnIndex(std::string_view name) const {
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (AnsiSameText(columns_[i], name)) return static_cast<std::int32_t>(i);
    return -1;
}

TErpRow TErpQueryResult::Row(std::size_t index) const {
    if (index >= RowCount()) throw EErpError("Row " + std::to_string(index) + " is beyond the last row");
    return {*this, index};
}

const TErpField& TErpRow::Field(std::string_view name) const {
    const auto column = result_->ColumnIndex(name);
    if (column < 0) throw EErpError("Field '" + std::string(name) + "' not found");
    return Field(static_cast<std::size_t>(column));
}

const TErpField& TErpRow::Field(std::size_t column) const {
    const auto width = result_->columns_.size();
    if (index_ >= result_->RowCount()) throw EErpError("Row " + std::to_string(index_) + " is beyond the last row");
    if (column >= width) throw EErpError("Field " + std::to_string(column) + " not found");
    return result_->fields_[index_ * width + column];
}
