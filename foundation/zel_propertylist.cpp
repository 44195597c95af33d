#include "foundation/zel_propertylist.h"

#include <algorithm>
#include <stdexcept>

#include "foundation/ansi.h"
#include "foundation/zel_inttext.h"

std::size_t TZelPropertyList::Find(std::string_view name, bool& found) const {
    const auto it = std::lower_bound(items_.begin(), items_.end(), name, [](const TZelPropertyItem& item, auto key) {
        return std::is_lt(AnsiCompareStr(item.Name, key));
    });
    found = it != items_.end() && std::is_eq(AnsiCompareStr(it->Name, name));
    return static_cast<std::size_t>(it - items_.begin());
}

void TZelPropertyList::Put(std::string name, std::string value) {
    bool found = false;
    const auto index = Find(name, found);
    if (found)
        items_[index].Value = std::move(value);
    else
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), {std::move(name), std::move(value)});
}

void TZelPropertyList::Clear() {
    items_.clear();
    modified_ = false;
}

void TZelPropertyList::SetText(std::string_view text) {
    Clear();
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Only CR LF ends a line; a lone CR or LF stays inside it.
        auto end = text.find("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        const auto line = text.substr(pos, end - pos);
        pos = std::min(end + 2, text.size());
        if (const auto equals = line.find('='); equals != std::string_view::npos)
            Put(Unescape(line.substr(0, equals)), Unescape(line.substr(equals + 1)));
    }
    modified_ = false;
}

std::string TZelPropertyList::GetText() const {
    std::string text;
    for (const auto& item : items_) {
        text += Escape(item.Name);
        text += '=';
        text += Escape(item.Value);
        text += "\r\n";
    }
    return text;
}

std::string TZelPropertyList::ReadString(std::string_view name, std::string_view defaultValue) const {
    bool found = false;
    const auto index = Find(name, found);
    return found ? items_[index].Value : std::string(defaultValue);
}

std::int32_t TZelPropertyList::ReadInteger(std::string_view name, std::int32_t defaultValue) const {
    bool found = false;
    const auto index = Find(name, found);
    std::int32_t value = 0;
    return found && TryStrToInt(items_[index].Value, value) ? value : defaultValue;
}

void TZelPropertyList::WriteString(std::string_view name, std::string_view value) {
    // Names are not escaped for "=", so such a name would read back as another property.
    if (name.find('=') != std::string_view::npos) throw std::invalid_argument("A property name must not hold \"=\"");
    Put(std::string(name), std::string(value));
    modified_ = true;
}

void TZelPropertyList::WriteInteger(std::string_view name, std::int32_t value) {
    WriteString(name, std::to_string(value));
}

void TZelPropertyList::WriteBool(std::string_view name, bool value) {
    WriteString(name, value ? "-1" : "0");
}

bool TZelPropertyList::Delete(std::string_view name) {
    bool found = false;
    const auto index = Find(name, found);
    if (!found) return false;
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    modified_ = true;
    return true;
}

std::string TZelPropertyList::Escape(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\0': result += "\\0"; break;
            case '\n': result += "\\n"; break;
            case '\r': result += "\\r"; break;
            case '\\': result += "\\\\"; break;
            default: result += c; break;
        }
    }
    return result;
}

std::string TZelPropertyList::Unescape(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            result += text[i];
            continue;
        }
        if (++i == text.size()) break;
        switch (text[i]) {
            case '0': result += '\0'; break;
            case 'n': result += '\n'; break;
            case 'r': result += '\r'; break;
            default: result += text[i]; break;
        }
    }
    return result;
}
