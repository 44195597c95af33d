#include "app/sync/zel_synclog.h"

#include <charconv>
#include <cstdio>
#include <system_error>

#include "foundation/zel_utils.h"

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
    std::error_code error;
    if (!std::filesystem::exists(fileName, error)) {
        if (error) throw EZelSyncMapError("Cannot read the key map \"" + PathText(fileName) + "\": " + error.message());
        return;
    }
    std::string text;
    try {
        text = LoadFileToString(fileName);
    } catch (const std::exception& e) {
        throw EZelSyncMapError("Cannot read the key map \"" + PathText(fileName) + "\": " + e.what());
    }
    LoadFromText(text);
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

void TZelSyncKeyMap::Load() {
    journal_.close();
    removed_.clear();
    map_.LoadFromFile(fileName_);
    endsInsideLine_ = false;
    std::error_code error;
    const auto size = std::filesystem::file_size(fileName_, error);
    if (!error && size > 0) {
        std::ifstream file(fileName_, std::ios::binary);
        file.seekg(-1, std::ios::end);
        char last = 0;
        endsInsideLine_ = !file.get(last) || (last != '\n' && last != '\r');
    }
}

std::optional<std::int32_t> TZelSyncKeyMap::Find(std::int32_t key) {
    if (const TZelSyncItem* item = map_.Find(key)) return item->Value;
    return std::nullopt;
}

void TZelSyncKeyMap::Store(std::int32_t key, std::int32_t value) {
    const bool inFile = map_.Find(key) != nullptr || removed_.contains(key);
    const std::int32_t index = map_.SetValue(key, value);
    if (inFile) {
        Save();
        return;
    }
    Append(map_.GetItem(index));
}

void TZelSyncKeyMap::Remove(std::int32_t key) {
    if (map_.Find(key) == nullptr) return;
    map_.DeleteKey(key);
    removed_.insert(key);
}

void TZelSyncKeyMap::Save() {
    // The rename below replaces the file that an open journal writes to.
    journal_.close();
    map_.SaveToFile(fileName_);
    removed_.clear();
    endsInsideLine_ = false;
}

void TZelSyncKeyMap::Append(const TZelSyncItem& item) {
    if (!journal_.is_open()) {
        journal_.clear();
        journal_.open(fileName_, std::ios::binary | std::ios::app);
    }
    if (journal_.is_open()) {
        if (endsInsideLine_) journal_ << "\r\n";
        journal_ << TZelSyncLog::FormatLine(item);
        journal_.flush();
    }
    if (!journal_.is_open() || !journal_.good()) {
        journal_.close();
        throw EZelSyncMapError("Cannot write the key map \"" + PathText(fileName_) + "\".");
    }
    endsInsideLine_ = false;
}
