#pragma once

// Names and values kept in the order of the case-sensitive collation (AnsiCompareStr), with a text form of one line
// per property: the escaped name, "=", the escaped value and CR LF. Escaping turns NUL, LF, CR and the backslash into
// "\0", "\n", "\r" and "\\", so values may hold line breaks; a name must not hold "=".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TZelPropertyItem {
    std::string Name;
    std::string Value;

    friend bool operator==(const TZelPropertyItem&, const TZelPropertyItem&) = default;
};

class TZelPropertyList {
public:
    [[nodiscard]] bool Modified() const { return modified_; }
    [[nodiscard]] std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    [[nodiscard]] const std::vector<TZelPropertyItem>& Items() const { return items_; }

    // Removes every property; the list then counts as unmodified.
    void Clear();
    // Replaces the content by the properties of text; lines without "=" are ignored, a later line replaces an
    // earlier one of the same name. The list then counts as unmodified.
    void SetText(std::string_view text);
    [[nodiscard]] std::string GetText() const;

    [[nodiscard]] std::string ReadString(std::string_view name, std::string_view defaultValue) const;
    // Decimal, or hexadecimal after "$", "x" or "0x"; defaultValue when missing or not an integer.
    [[nodiscard]] std::int32_t ReadInteger(std::string_view name, std::int32_t defaultValue) const;
    // A name that holds "=" is refused with std::invalid_argument.
    void WriteString(std::string_view name, std::string_view value);
    void WriteInteger(std::string_view name, std::int32_t value);
    // "-1" for true and "0" for false.
    void WriteBool(std::string_view name, bool value);
    // True when the property existed.
    bool Delete(std::string_view name);

    static std::string Escape(std::string_view text);
    // Reads up to the first NUL byte; a backslash before any other character than "0", "n" or "r" gives that
    // character, and one at the very end is dropped.
    static std::string Unescape(std::string_view text);

private:
    // The position of name, or where it would be inserted; found tells which.
    std::size_t Find(std::string_view name, bool& found) const;
    void Put(std::string name, std::string value);

    std::vector<TZelPropertyItem> items_;
    bool modified_ = false;
};
