#include "foundation/zel_inifile.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "foundation/ansi.h"
#include "foundation/zel_inttext.h"
#include "foundation/zel_utils.h"

namespace {

bool HoldsLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

bool LooksLikeHeader(std::string_view line) {
    return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

void CheckSection(std::string_view section) {
    if (section.empty()) throw std::invalid_argument("An ini section name must not be empty");
    if (HoldsLineBreak(section)) throw std::invalid_argument("An ini section name must not hold a line break");
}

void CheckKey(std::string_view key) {
    if (key.find('=') != std::string_view::npos) throw std::invalid_argument("An ini key must not hold \"=\"");
    if (HoldsLineBreak(key)) throw std::invalid_argument("An ini key must not hold a line break");
}

void CheckKeyLine(std::string_view key, std::string_view value) {
    CheckKey(key);
    if (HoldsLineBreak(value)) throw std::invalid_argument("An ini value must not hold a line break");
    if (key.starts_with('[') && value.ends_with(']'))
        throw std::invalid_argument("An ini key line must not look like a section header");
}

void CheckBareKey(std::string_view key) {
    CheckKey(key);
    if (key.empty() || key.starts_with('#') || LooksLikeHeader(key))
        throw std::invalid_argument(
            "An ini key without value must not be empty, begin with \"#\" or look like a "
            "section header");
}

bool SameName(std::string_view left, std::string_view right) {
    return std::is_eq(AnsiCompareText(left, right));
}

// Code units of either byte order; a lone surrogate and an odd last byte each become "?".
std::string Utf16ToAnsi(std::string_view bytes, bool bigEndian) {
    const auto unit = [&](std::size_t at) {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        return static_cast<char32_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    };
    std::string out;
    out.reserve(bytes.size() / 2 + 1);
    std::size_t pos = 0;
    for (; pos + 1 < bytes.size(); pos += 2) {
        char32_t code = unit(pos);
        if (code >= 0xD800 && code <= 0xDBFF && pos + 3 < bytes.size()) {
            const char32_t low = unit(pos + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                pos += 2;
            }
        }
        char c = '?';
        if (code >= 0xD800 && code <= 0xDFFF) code = '?';
        out += UnicodeToAnsiChar(code, c) ? c : '?';
    }
    if (pos < bytes.size()) out += '?';
    return out;
}

} // namespace

std::string DecodeIniText(std::string text) {
    const std::string_view view(text);
    if (view.starts_with("\xEF\xBB\xBF")) return Utf8ToAnsi(view.substr(3));
    if (view.starts_with("\xFF\xFE")) return Utf16ToAnsi(view.substr(2), false);
    if (view.starts_with("\xFE\xFF")) return Utf16ToAnsi(view.substr(2), true);
    return text;
}

// ---------------------------------------------------------------------------------------------------------------
// TZelIniItemList

const TZelIniItem* TZelIniItemList::Find(std::string_view key, std::int32_t& index) const {
    const auto it = std::lower_bound(
        items_.begin(), items_.end(), key,
        [](const TZelIniItem& item, std::string_view k) { return std::is_lt(AnsiCompareText(item.Key, k)); });
    index = static_cast<std::int32_t>(it - items_.begin());
    return it != items_.end() && SameName(it->Key, key) ? &*it : nullptr;
}

TZelIniItem* TZelIniItemList::FindOrInsert(std::string_view key, bool& inserted) {
    std::int32_t index = 0;
    inserted = Find(key, index) == nullptr;
    if (inserted) items_.insert(items_.begin() + index, TZelIniItem{std::string(key), {}, false});
    return &items_[static_cast<std::size_t>(index)];
}

// ---------------------------------------------------------------------------------------------------------------
// TZelIniFile

TZelIniFile::TZelIniFile(std::filesystem::path fileName) : fileName_(std::move(fileName)) {
    Load();
}

TZelIniFile::~TZelIniFile() {
    try {
        Save();
    } catch (...) { // NOLINT(bugprone-empty-catch): a destructor must not throw; callers who care save explicitly
    }
}

void TZelIniFile::Load() {
    Clear();
    std::error_code error;
    if (std::filesystem::exists(fileName_, error)) Parse(DecodeIniText(LoadFileToString(fileName_)));
    modified_ = false;
}

void TZelIniFile::Parse(std::string_view text) {
    // Keys are appended as they come and each section is sorted once at the end, with indexes of the names seen so
    // far: looking up and inserting line by line costs the square of the lines, minutes for a large hostile file.
    // The outcome is the same as writing the lines in turn: a section and a key keep the spelling they first had, a
    // repeated key takes the last value given to it, and a bare key leaves a present one as it is.
    std::map<std::string, std::size_t, AnsiTextLess> sectionIndex;
    std::vector<std::map<std::string, std::size_t, AnsiTextLess>> keyIndex;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        sectionIndex.emplace(sections_[i].first, i);
        auto& keys = keyIndex.emplace_back();
        for (std::size_t k = 0; k < sections_[i].second.items_.size(); ++k)
            keys.emplace(sections_[i].second.items_[k].Key, k);
    }
    std::string section;
    std::size_t current = sections_.size(); // the section of the header last read, when it holds keys already
    std::size_t pos = 0;
    while (pos < text.size()) {
        // CR LF, a lone CR and a lone LF each end a line.
        const auto end = std::min(text.find_first_of("\r\n", pos), text.size());
        const auto line = text.substr(pos, end - pos);
        pos = end;
        if (pos < text.size()) pos += text.compare(pos, 2, "\r\n") == 0 ? 2 : 1;

        if (line.empty()) continue;
        if (LooksLikeHeader(line)) {
            // The section comes into being with its first key, so a header without keys leaves no trace.
            section = line.substr(1, line.size() - 2);
            const auto found = sectionIndex.find(section);
            current = found == sectionIndex.end() ? sections_.size() : found->second;
            continue;
        }
        if (section.empty()) continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos && line.starts_with('#')) continue;
        if (current == sections_.size()) {
            sectionIndex.emplace(section, current);
            sections_.emplace_back(section, TZelIniItemList{});
            keyIndex.emplace_back();
        }
        auto& items = sections_[current].second.items_;
        const auto key = line.substr(0, equals);
        auto [at, inserted] = keyIndex[current].emplace(std::string(key), items.size());
        if (inserted) items.push_back(TZelIniItem{std::string(key), {}, false});
        if (equals != std::string_view::npos) {
            items[at->second].Value = line.substr(equals + 1);
            items[at->second].HasValue = true;
        }
        modified_ = true;
    }
    for (auto& [name, list] : sections_)
        std::sort(list.items_.begin(), list.items_.end(), [](const TZelIniItem& left, const TZelIniItem& right) {
            return std::is_lt(AnsiCompareText(left.Key, right.Key));
        });
}

bool TZelIniFile::Save() {
    if (!modified_) return false;
    std::string text;
    for (const auto& [name, items] : sections_) {
        text += '[';
        text += name;
        text += "]\r\n";
        for (const auto& item : items) {
            text += item.Key;
            if (item.HasValue) {
                text += '=';
                text += item.Value;
            }
            text += "\r\n";
        }
        text += "\r\n";
    }
    const bool saved = SaveStringToFile(fileName_, text);
    modified_ = !saved;
    return saved;
}

void TZelIniFile::Clear() {
    sections_.clear();
    modified_ = true;
}

const TZelIniItemList* TZelIniFile::FindSection(std::string_view name) const {
    const auto it = std::find_if(sections_.begin(), sections_.end(),
                                 [&](const auto& section) { return SameName(section.first, name); });
    return it == sections_.end() ? nullptr : &it->second;
}

TZelIniItemList& TZelIniFile::SectionForWrite(std::string_view name) {
    for (auto& [sectionName, items] : sections_)
        if (SameName(sectionName, name)) return items;
    return sections_.emplace_back(std::string(name), TZelIniItemList{}).second;
}

const TZelIniItemList* TZelIniFile::GetSection(std::string_view name) const {
    return name.empty() ? nullptr : FindSection(name);
}

std::string TZelIniFile::ReadString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue) const {
    const auto* items = GetSection(section);
    std::int32_t index = 0;
    const auto* item = items == nullptr ? nullptr : items->Find(key, index);
    return std::string(item == nullptr ? defaultValue : std::string_view(item->Value));
}

std::int32_t TZelIniFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const {
    std::int32_t value = 0;
    return TryStrToInt(ReadString(section, key, {}), value) ? value : defaultValue;
}

std::int64_t TZelIniFile::ReadInt64(std::string_view section, std::string_view key, std::int64_t defaultValue) const {
    std::int64_t value = 0;
    return TryStrToInt64(ReadString(section, key, {}), value) ? value : defaultValue;
}

bool TZelIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TZelIniFile::PutString(std::string_view section, std::string_view key, std::string_view value) {
    bool inserted = false;
    auto* item = SectionForWrite(section).FindOrInsert(key, inserted);
    item->Value = value;
    item->HasValue = true;
    modified_ = true;
}

void TZelIniFile::PutKey(std::string_view section, std::string_view key) {
    bool inserted = false;
    SectionForWrite(section).FindOrInsert(key, inserted);
    modified_ = true;
}

void TZelIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    CheckSection(section);
    CheckKeyLine(key, value);
    PutString(section, key, value);
}

void TZelIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TZelIniFile::WriteInt64(std::string_view section, std::string_view key, std::int64_t value) {
    WriteString(section, key, std::to_string(value));
}

void TZelIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TZelIniFile::AddKey(std::string_view section, std::string_view key) {
    CheckSection(section);
    CheckBareKey(key);
    PutKey(section, key);
}
