#include "foundation/zel_json_object.h"

#include <cmath>
#include <compare>
#include <limits>
#include <stdexcept>

#include "foundation/ansi.h"
#include "foundation/zel_json_parser.h"

namespace {

using zel_json_parser::TZelJsonParser;

// The maker's documents nest a few levels; the bound keeps a hostile text from exhausting the stack.
constexpr std::int32_t kMaxDepth = 256;

[[noreturn]] void UnexpectedEnd() {
    throw EJsonError("Unexpected json data end found");
}

bool IsBooleanWord(std::string_view word) {
    return AnsiSameText(word, "true") || AnsiSameText(word, "false");
}

void ReadMembers(TZelJsonParser& parser, TZelJsonObject& object);
void ReadElements(TZelJsonParser& parser, TZelJsonArray& array);

// The item of the event just read, with everything nested in it; nullptr for a word that is no value (null too).
std::unique_ptr<TZelJsonItem> ReadValue(TZelJsonParser& parser) {
    switch (parser.State()) {
        case TZelJsonParser::stBareValue: {
            double number{};
            if (JsonTryStrToFloat(parser.Value(), '.', number))
                return std::make_unique<TZelJsonItem>(jkNumber, parser.Value());
            if (IsBooleanWord(parser.Value())) return std::make_unique<TZelJsonItem>(jkBoolean, parser.Value());
            return nullptr;
        }
        case TZelJsonParser::stString:
            return std::make_unique<TZelJsonItem>(jkString, TZelJson::DecodeString(parser.Value()));
        case TZelJsonParser::stObject:
        case TZelJsonParser::stArray: {
            if (parser.Depth() > kMaxDepth) throw EJsonError("Json data nested too deeply");
            const bool isObject = parser.State() == TZelJsonParser::stObject;
            auto item = std::make_unique<TZelJsonItem>(isObject ? jkObject : jkArray);
            if (isObject) {
                ReadMembers(parser, item->AsObject());
            } else {
                ReadElements(parser, item->AsArray());
            }
            if (parser.State() != TZelJsonParser::stObject && parser.State() != TZelJsonParser::stArray)
                UnexpectedEnd();
            return item;
        }
        default: return nullptr;
    }
}

// Reads events until the object whose opening event was just read closes. Every event of the object's own members
// stays at or below its depth; its closing event is the first above it.
void ReadMembers(TZelJsonParser& parser, TZelJsonObject& object) {
    const auto depth = parser.Depth();
    for (;;) {
        if (!parser.Next()) UnexpectedEnd();
        if (parser.Depth() < depth) return;
        std::string name = parser.Name();
        // An object or array under an empty name is read all the same, so that its members stay inside it.
        if (auto item = ReadValue(parser); item && !name.empty()) object.Add(std::move(name), std::move(item));
    }
}

void ReadElements(TZelJsonParser& parser, TZelJsonArray& array) {
    const auto depth = parser.Depth();
    for (;;) {
        if (!parser.Next()) UnexpectedEnd();
        if (parser.Depth() < depth) return;
        if (auto item = ReadValue(parser)) array.Add(std::move(item));
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

TZelJsonItem& TZelJsonArray::GetItem(std::int32_t index) {
    if (index < 0) throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    while (Count() <= index) items_.push_back(std::make_unique<TZelJsonItem>(jkString));
    return *items_[static_cast<std::size_t>(index)];
}

std::int32_t TZelJsonArray::Add(std::unique_ptr<TZelJsonItem> item) {
    items_.push_back(std::move(item));
    return Count() - 1;
}

// ---------------------------------------------------------------------------------------------------------------

std::size_t TZelJsonMap::LowerBound(std::string_view name) const {
    std::size_t low = 0;
    std::size_t high = items_.size();
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (std::is_lt(AnsiCompareText(items_[middle].Name, name))) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

TZelJsonMapItem* TZelJsonMap::Find(std::string_view name, std::size_t& position) {
    position = LowerBound(name);
    if (position < items_.size() && std::is_eq(AnsiCompareText(items_[position].Name, name))) return &items_[position];
    return nullptr;
}

TZelJsonMapItem* TZelJsonMap::Find(std::string_view name) {
    std::size_t position = 0;
    return Find(name, position);
}

bool TZelJsonMap::Exists(std::string_view name) const {
    const auto position = LowerBound(name);
    return position < items_.size() && std::is_eq(AnsiCompareText(items_[position].Name, name));
}

void TZelJsonMap::Add(std::string name, std::unique_ptr<TZelJsonItem> item) {
    std::size_t position = 0;
    if (Find(name, position) != nullptr) throw EJsonError("Duplicate entry in map");
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(position), {std::move(name), std::move(item)});
}

// ---------------------------------------------------------------------------------------------------------------

void TZelJsonObject::LoadFromString(std::string_view text) {
    TZelJsonParser parser;
    parser.SetText(text);
    if (!parser.Next() || parser.State() != TZelJsonParser::stObject)
        throw EJsonError("Invalid json data found for deserialization, object expected");
    ReadMembers(parser, *this);
}

TZelJsonItem& TZelJsonObject::GetItem(std::string_view name) {
    if (auto* found = map_.Find(name)) return *found->Item;
    auto item = std::make_unique<TZelJsonItem>(jkString);
    auto& result = *item;
    map_.Add(std::string(name), std::move(item));
    return result;
}

// ---------------------------------------------------------------------------------------------------------------

TZelJsonItem::TZelJsonItem(TZelJsonItemKind kind, std::string value) : kind_(kind), value_(std::move(value)) {
    if (kind == jkObject) object_ = std::make_unique<TZelJsonObject>();
    if (kind == jkArray) array_ = std::make_unique<TZelJsonArray>();
}

TZelJsonItem::~TZelJsonItem() = default;

std::string TZelJsonItem::AsString() const {
    switch (kind_) {
        case jkString: return value_;
        case jkBoolean:
        case jkNumber: return value_.empty() ? "null" : value_;
        default: throw EJsonError("Invalid data type");
    }
}

std::int64_t TZelJsonItem::AsInt64() const {
    if (kind_ != jkNumber && kind_ != jkString) throw EJsonError("Invalid data type");
    const double value = std::trunc(JsonStrToFloatDef(value_, '.', 0));
    // 2^63 is exact as a double; anything at or beyond it is clamped instead of overflowing.
    constexpr double kLimit = 9223372036854775808.0;
    if (value >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (value <= -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

TZelJsonObject& TZelJsonItem::AsObject() {
    if (kind_ != jkObject || !object_) {
        array_.reset();
        object_ = std::make_unique<TZelJsonObject>();
        kind_ = jkObject;
    }
    return *object_;
}

TZelJsonArray& TZelJsonItem::AsArray() {
    if (kind_ != jkArray || !array_) {
        object_.reset();
        array_ = std::make_unique<TZelJsonArray>();
        kind_ = jkArray;
    }
    return *array_;
}
