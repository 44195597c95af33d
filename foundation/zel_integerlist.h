#pragma once

// A list of 32-bit integers in the order in which they were put. AddSorted keeps a list ascending, and the searches
// assume one. The text form is the decimal values joined by "," without blanks, as the settings file stores it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TZelIntegerList {
public:
    [[nodiscard]] std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    void Clear() { items_.clear(); }

    // Appends without regard to order; returns the index.
    std::int32_t Add(std::int32_t value);
    // Inserts at the sorted place, or returns the index of an equal value without inserting.
    std::int32_t AddSorted(std::int32_t value);
    // Binary search; index is the position of the value or the position at which it would be inserted.
    bool Find(std::int32_t value, std::int32_t& index) const;
    [[nodiscard]] bool Contains(std::int32_t value) const;
    // Deletes the value when Find finds it.
    void Remove(std::int32_t value);
    // An index outside the list is ignored.
    void Delete(std::int32_t index);
    // 0 for an index outside the list.
    [[nodiscard]] std::int32_t GetItem(std::int32_t index) const;

    [[nodiscard]] std::string GetCommaText() const;
    [[nodiscard]] std::string GetText() const { return GetCommaText(); }
    // Reads every run of digits up to a "," as one value, in text order and unsorted; a "-" or "+" anywhere in a
    // part sets the sign of the digits after it, other characters are ignored, and an empty part gives 0.
    void SetCommaText(std::string_view text);

    [[nodiscard]] const std::vector<std::int32_t>& Items() const { return items_; }
    [[nodiscard]] auto begin() const { return items_.begin(); }
    [[nodiscard]] auto end() const { return items_.end(); }

    friend bool operator==(const TZelIntegerList&, const TZelIntegerList&) = default;

private:
    std::vector<std::int32_t> items_;
};
