#include "foundation/zel_integerlist.h"

#include <algorithm>

std::int32_t TZelIntegerList::Add(std::int32_t value) {
    items_.push_back(value);
    return Count() - 1;
}

std::int32_t TZelIntegerList::AddSorted(std::int32_t value) {
    std::int32_t index = 0;
    if (!Find(value, index)) items_.insert(items_.begin() + index, value);
    return index;
}

bool TZelIntegerList::Find(std::int32_t value, std::int32_t& index) const {
    const auto it = std::lower_bound(items_.begin(), items_.end(), value);
    index = static_cast<std::int32_t>(it - items_.begin());
    return it != items_.end() && *it == value;
}

bool TZelIntegerList::Contains(std::int32_t value) const {
    std::int32_t index = 0;
    return Find(value, index);
}

void TZelIntegerList::Remove(std::int32_t value) {
    std::int32_t index = 0;
    if (Find(value, index)) Delete(index);
}

void TZelIntegerList::Delete(std::int32_t index) {
    if (index >= 0 && index < Count()) items_.erase(items_.begin() + index);
}

std::int32_t TZelIntegerList::GetItem(std::int32_t index) const {
    return index >= 0 && index < Count() ? items_[static_cast<std::size_t>(index)] : 0;
}

std::string TZelIntegerList::GetCommaText() const {
    std::string text;
    for (const auto value : items_) {
        if (!text.empty()) text += ',';
        text += std::to_string(value);
    }
    return text;
}

void TZelIntegerList::SetCommaText(std::string_view text) {
    items_.clear();
    // Unsigned arithmetic, so that an overlong run of digits wraps at 32 bits instead of overflowing.
    std::uint32_t accumulator = 0;
    bool negative = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            const auto digit = static_cast<std::uint32_t>(c - '0');
            accumulator = negative ? accumulator * 10 - digit : accumulator * 10 + digit;
        } else if (c == '-' || c == '+') {
            negative = c == '-';
        }
        if (c == ',' || i + 1 == text.size()) {
            items_.push_back(static_cast<std::int32_t>(accumulator));
            accumulator = 0;
            negative = false;
        }
    }
}
