#include "app/sync/zel_synclog.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <system_error>

#include "foundation/zel_utils.h"
#include "platform/files.h"

namespace {

constexpr std::size_t kLineLength = 34; // without CR LF

template <class Unsigned>
Unsigned ParseHex(std::string_view digits) {
    Unsigned value{};
    const auto* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value, 16);
    if (ec != std::errc() || ptr != end)
        throw std::invalid_argument("'" + std::string(digits) + "' is not a valid hexadecimal number");
    return value;
}

std::string PathText(const std::filesystem::path& path) {
    return path.string();
}

bool IsHex(std::string_view digits) {
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// The file's bytes, or none when there is no file. A FIFO would hold the pass until some other program wrote to it,
// and a device or a folder holds no map, so what is not a regular file is refused before it is opened.
std::optional<std::string> ReadMapFile(const std::filesystem::path& fileName) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(fileName, error);
    if (status.type() == std::filesystem::file_type::not_found) return std::nullopt;
    if (error) throw EZelSyncMapError("Cannot read the key map \"" + PathText(fileName) + "\": " + error.message());
    if (status.type() != std::filesystem::file_type::regular)
        throw EZelSyncMapError("The key map \"" + PathText(fileName) + "\" is not a regular file.");
    try {
        return LoadFileToString(fileName);
    } catch (const std::exception& e) {
        throw EZelSyncMapError("Cannot read the key map \"" + PathText(fileName) + "\": " + e.what());
    }
}

} // namespace

TZelSyncItem* TZelSyncLog::FindIndex(std::int32_t key, std::int32_t& index) {
    index = -1;
    if (cacheKey_ && *cacheKey_ == key && cacheIndex_ >= 0 && cacheIndex_ < Count()) {
        index = cacheIndex_;
        return &items_[static_cast<std::size_t>(index)];
    }
    std::int32_t low = 0;
    std::int32_t high = Count() - 1;
    TZelSyncItem* found = nullptr;
    while (high >= low) {
        const std::int32_t middle = low + (high - low) / 2;
        TZelSyncItem& item = items_[static_cast<std::size_t>(middle)];
        if (item.Key < key) {
            low = middle + 1;
        } else {
            high = middle - 1;
            if (item.Key == key) {
                found = &item;
                low = middle;
            }
        }
    }
    index = low;
    if (found != nullptr) {
        cacheKey_ = key;
        cacheIndex_ = index;
        found->Stamp = PerfCounter();
    }
    return found;
}

TZelSyncItem* TZelSyncLog::Find(std::int32_t key) {
    std::int32_t index = 0;
    return FindIndex(key, index);
}

std::int32_t TZelSyncLog::SetValue(std::int32_t key, std::int32_t value) {
    std::int32_t index = 0;
    if (TZelSyncItem* item = FindIndex(key, index)) {
        item->Value = value;
        return index;
    }
    InsertItem(index, TZelSyncItem{key, value, PerfCounter()});
    return index;
}

std::int32_t TZelSyncLog::DeleteKey(std::int32_t key) {
    std::int32_t index = 0;
    if (FindIndex(key, index) != nullptr) {
        items_.erase(items_.begin() + index);
        ClearCache();
    }
    return index;
}

std::int32_t TZelSyncLog::AddItem(const TZelSyncItem& item) {
    std::int32_t index = 0;
    if (FindIndex(item.Key, index) == nullptr) InsertItem(index, item);
    return index;
}

void TZelSyncLog::InsertItem(std::int32_t index, const TZelSyncItem& item) {
    items_.insert(items_.begin() + index, item);
    ClearCache();
}

void TZelSyncLog::Clear() {
    items_.clear();
    ClearCache();
}

void TZelSyncLog::LoadFromText(std::string_view text) {
    Clear();
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end;
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
        if (line.size() != kLineLength || line[8] != ':' || line[17] != ':') continue;
        TZelSyncItem item;
        item.Key = static_cast<std::int32_t>(ParseHex<std::uint32_t>(line.substr(0, 8)));
        item.Value = static_cast<std::int32_t>(ParseHex<std::uint32_t>(line.substr(9, 8)));
        item.Stamp = static_cast<std::int64_t>(ParseHex<std::uint64_t>(line.substr(18, 16)));
        AddItem(item);
    }
}

std::string TZelSyncLog::FormatLine(const TZelSyncItem& item) {
    char line[40];
    std::snprintf(line, sizeof line, "%08X:%08X:%016llX\r\n", static_cast<std::uint32_t>(item.Key),
                  static_cast<std::uint32_t>(item.Value),
                  static_cast<unsigned long long>(static_cast<std::uint64_t>(item.Stamp)));
    return line;
}

std::string TZelSyncLog::SaveToText() const {
    std::string text;
    text.reserve(items_.size() * (kLineLength + 2));
    for (const TZelSyncItem& item : items_) text += FormatLine(item);
    return text;
}

void TZelSyncLog::LoadFromFile(const std::filesystem::path& fileName) {
    Clear();
    if (const std::optional<std::string> text = ReadMapFile(fileName)) LoadFromText(*text);
}

void TZelSyncLog::SaveToFile(const std::filesystem::path& fileName) const {
    bool written = false;
    std::string reason = "not every byte could be written";
    try {
        written = SaveStringToFile(fileName, SaveToText());
    } catch (const std::exception& e) {
        reason = e.what();
    }
    if (!written) throw EZelSyncMapError("Cannot write the key map \"" + PathText(fileName) + "\": " + reason);
}

// ---------------------------------------------------------------------------------------------------------------

std::optional<std::string> TZelSyncKeyMap::Load() {
    journal_.reset();
    removed_.clear();
    unwritten_.clear();
    replaceWhole_ = false;
    map_.Clear();
    platform::RemoveUnfinishedReplaces(fileName_);
    const std::optional<std::string> text = ReadMapFile(fileName_);
    if (!text) return std::nullopt;
    map_.LoadFromText(*text);
    return TakeCutLine(*text);
}

// Only the last line can be cut short: every line is written whole, in one append. What is left of it still names
// the contact's key and often its item id; with both whole, the pair is as good as a complete line, and taking it
// spares the server a second copy of that contact.
std::optional<std::string> TZelSyncKeyMap::TakeCutLine(std::string_view text) {
    if (text.empty() || text.back() == '\n' || text.back() == '\r') return std::nullopt;
    replaceWhole_ = true;
    const std::size_t start = text.find_last_of("\r\n");
    const std::string_view cut = text.substr(start == std::string_view::npos ? 0 : start + 1);
    const std::string head = "The key map \"" + PathText(fileName_) + "\" ends in a cut-off line \"" +
                             std::string(cut.substr(0, kLineLength)) + "\"";
    const bool keyWhole = cut.size() >= 9 && cut[8] == ':' && IsHex(cut.substr(0, 8));
    if (!keyWhole) return head + "; the pair it held is lost, and its contact may be made a second time.";
    const auto key = static_cast<std::int32_t>(ParseHex<std::uint32_t>(cut.substr(0, 8)));
    const bool valueWhole = cut.size() >= 17 && IsHex(cut.substr(9, 8)) && (cut.size() == 17 || cut[17] == ':');
    if (valueWhole) {
        const auto value = static_cast<std::int32_t>(ParseHex<std::uint32_t>(cut.substr(9, 8)));
        if (map_.Find(key) == nullptr) map_.AddItem({key, value, PerfCounter()});
        if (const TZelSyncItem* item = map_.Find(key); item != nullptr && item->Value == value)
            return head + "; its pair of key " + std::to_string(key) + " and item " + std::to_string(value) +
                   " is kept.";
    }
    return head + "; the item of key " + std::to_string(key) +
           " is not known, and its contact may be made a second time.";
}

void TZelSyncKeyMap::Restore(const std::vector<TZelSyncItem>& pairs) {
    for (const TZelSyncItem& pair : pairs) {
        if (TZelSyncItem* item = map_.Find(pair.Key))
            item->Value = pair.Value;
        else
            map_.AddItem(pair);
        unwritten_.insert(pair.Key);
        removed_.erase(pair.Key);
    }
    if (!pairs.empty()) replaceWhole_ = true;
}

std::optional<std::int32_t> TZelSyncKeyMap::Find(std::int32_t key) {
    if (const TZelSyncItem* item = map_.Find(key)) return item->Value;
    return std::nullopt;
}

void TZelSyncKeyMap::Store(std::int32_t key, std::int32_t value) {
    const bool inFile = map_.Find(key) != nullptr || removed_.contains(key);
    const std::int32_t index = map_.SetValue(key, value);
    unwritten_.insert(key);
    if (inFile || replaceWhole_) {
        Save();
        return;
    }
    Append(map_.GetItem(index));
    unwritten_.erase(key);
}

void TZelSyncKeyMap::Remove(std::int32_t key) {
    if (map_.Find(key) == nullptr) return;
    map_.DeleteKey(key);
    unwritten_.erase(key);
    removed_.insert(key);
}

void TZelSyncKeyMap::Save() {
    // The replace puts a new file in the place of the one that the journal appends to.
    journal_.reset();
    map_.SaveToFile(fileName_);
    removed_.clear();
    unwritten_.clear();
    replaceWhole_ = false;
}

std::vector<TZelSyncItem> TZelSyncKeyMap::Unwritten() {
    std::vector<TZelSyncItem> pairs;
    for (const std::int32_t key : unwritten_)
        if (const TZelSyncItem* item = map_.Find(key)) pairs.push_back(*item);
    return pairs;
}

void TZelSyncKeyMap::Append(const TZelSyncItem& item) {
    try {
        if (!journal_) journal_ = std::make_unique<platform::DurableAppendFile>(fileName_);
        journal_->Append(TZelSyncLog::FormatLine(item));
    } catch (const std::exception& e) {
        // Part of the line may be in the file now.
        journal_.reset();
        replaceWhole_ = true;
        throw EZelSyncMapError("Cannot write the key map \"" + PathText(fileName_) + "\": " + e.what());
    }
}
