#pragma once

// A read-only model of a JSON document: objects keep their members in name order (letter case ignored, names
// unique), arrays keep document order. Lookups of missing names or indexes add empty string items, so a chain of
// lookups never fails; only reading a value of the wrong kind throws.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/zel_json.h"

enum TZelJsonItemKind : std::uint8_t { jkBoolean = 0, jkNumber = 1, jkString = 2, jkObject = 3, jkArray = 4 };

class TZelJsonItem;

class TZelJsonArray {
public:
    [[nodiscard]] std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    // The item at index; when index is at or beyond the end, empty string items are appended up to it first.
    TZelJsonItem& GetItem(std::int32_t index);
    std::int32_t Add(std::unique_ptr<TZelJsonItem> item);
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TZelJsonItem>> items_;
};

struct TZelJsonMapItem {
    std::string Name;
    std::unique_ptr<TZelJsonItem> Item;
};

class TZelJsonMap {
public:
    // Throws EJsonError "Duplicate entry in map" when the name is present.
    void Add(std::string name, std::unique_ptr<TZelJsonItem> item);
    // The record of that name or nullptr; position is where it is or would be.
    [[nodiscard]] TZelJsonMapItem* Find(std::string_view name, std::size_t& position);
    [[nodiscard]] TZelJsonMapItem* Find(std::string_view name);
    [[nodiscard]] bool Exists(std::string_view name) const;
    void Clear() { items_.clear(); }
    [[nodiscard]] std::size_t Count() const { return items_.size(); }
    // In name order.
    [[nodiscard]] auto begin() const { return items_.begin(); }
    [[nodiscard]] auto end() const { return items_.end(); }

private:
    [[nodiscard]] std::size_t LowerBound(std::string_view name) const;
    std::vector<TZelJsonMapItem> items_;
};

class TZelJsonObject {
public:
    // Reads a JSON text that begins with "{" into this object; members present before stay. Throws EJsonError.
    void LoadFromString(std::string_view text);
    // The member of that name; a missing name is added as an empty string item.
    TZelJsonItem& GetItem(std::string_view name);
    [[nodiscard]] bool Exists(std::string_view name) const { return map_.Exists(name); }
    void Add(std::string name, std::unique_ptr<TZelJsonItem> item) { map_.Add(std::move(name), std::move(item)); }
    void Clear() { map_.Clear(); }
    [[nodiscard]] const TZelJsonMap& Map() const { return map_; }

private:
    TZelJsonMap map_;
};

class TZelJsonItem {
public:
    explicit TZelJsonItem(TZelJsonItemKind kind = jkString, std::string value = {});
    ~TZelJsonItem();
    TZelJsonItem(const TZelJsonItem&) = delete;
    TZelJsonItem& operator=(const TZelJsonItem&) = delete;

    [[nodiscard]] TZelJsonItemKind Kind() const { return kind_; }
    // Booleans and numbers as written, strings decoded.
    [[nodiscard]] const std::string& Value() const { return value_; }
    // Strings, booleans and numbers ("null" for an empty boolean or number); throws "Invalid data type" otherwise.
    [[nodiscard]] std::string AsString() const;
    // Numbers and strings read as floating point and truncated toward zero (0 when the text is no number, clamped
    // to the range); throws "Invalid data type" otherwise.
    [[nodiscard]] std::int64_t AsInt64() const;
    // The owned object or array; an item of another kind becomes an empty one first.
    TZelJsonObject& AsObject();
    TZelJsonArray& AsArray();

private:
    TZelJsonItemKind kind_;
    std::string value_;
    std::unique_ptr<TZelJsonObject> object_;
    std::unique_ptr<TZelJsonArray> array_;
};
