#include "app/sync/zel_syncstatefile.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <vector>

#include "foundation/zel_propertylist.h"
#include "foundation/zel_utils.h"
#include "platform/files.h"

namespace {

constexpr std::string_view kNew = "New=";
constexpr std::string_view kStall = "Stall=";
constexpr std::string_view kLineEnd = "\r\n";

std::string PathText(const std::filesystem::path& path) {
    return path.string();
}

std::optional<std::int64_t> ParseNumber(std::string_view digits) {
    std::int64_t value = 0;
    const auto* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

std::optional<std::int32_t> ParseKey(std::string_view digits) {
    const std::optional<std::int64_t> value = ParseNumber(digits);
    if (!value || *value < INT32_MIN || *value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

std::string NewLine(std::string_view kind, std::int32_t key) {
    return std::string(kind) + std::string(kNew) + std::to_string(key) + std::string(kLineEnd);
}

// Without the stalls of no passes, which the file does not hold.
std::map<std::string, TZelSyncStall, std::less<>> Trimmed(
    const std::map<std::string, TZelSyncStall, std::less<>>& stalls) {
    std::map<std::string, TZelSyncStall, std::less<>> trimmed;
    for (const auto& [kind, stall] : stalls)
        if (stall.Passes > 0) trimmed.emplace(kind, stall);
    return trimmed;
}

} // namespace

std::ptrdiff_t TZelSyncKeySet::IndexOf(std::int32_t key) const {
    const auto found = std::lower_bound(keys_.begin(), keys_.end(), key);
    return found != keys_.end() && *found == key ? found - keys_.begin() : -1;
}

bool TZelSyncKeySet::Contains(std::int32_t key) const {
    const std::ptrdiff_t index = IndexOf(key);
    return index >= 0 && !settled_[static_cast<std::size_t>(index)];
}

void TZelSyncKeySet::Insert(std::vector<std::int32_t> keys) {
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<std::int32_t> added;
    for (const std::int32_t key : keys) {
        const std::ptrdiff_t index = IndexOf(key);
        if (index < 0) {
            added.push_back(key);
        } else if (settled_[static_cast<std::size_t>(index)]) {
            settled_[static_cast<std::size_t>(index)] = false;
            ++held_;
        }
    }
    if (added.empty()) return;
    // One merge for the whole batch, dropping what was settled meanwhile.
    std::vector<std::int32_t> merged;
    merged.reserve(held_ + added.size());
    auto next = added.begin();
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        for (; next != added.end() && *next < keys_[i]; ++next) merged.push_back(*next);
        if (!settled_[i]) merged.push_back(keys_[i]);
    }
    merged.insert(merged.end(), next, added.end());
    keys_ = std::move(merged);
    settled_.assign(keys_.size(), false);
    held_ = keys_.size();
}

bool TZelSyncKeySet::Erase(std::int32_t key) {
    const std::ptrdiff_t index = IndexOf(key);
    if (index < 0 || settled_[static_cast<std::size_t>(index)]) return false;
    settled_[static_cast<std::size_t>(index)] = true;
    --held_;
    return true;
}

std::vector<std::int32_t> TZelSyncKeySet::Keys() const {
    std::vector<std::int32_t> keys;
    keys.reserve(held_);
    for (std::size_t i = 0; i < keys_.size(); ++i)
        if (!settled_[i]) keys.push_back(keys_[i]);
    return keys;
}

std::string TZelSyncStateFile::Text() const {
    std::string text;
    for (const auto& [kind, keys] : creations_)
        for (const std::int32_t key : keys.Keys()) text += NewLine(kind, key);
    for (const auto& [kind, stall] : stalls_) {
        if (stall.Passes <= 0) continue;
        text += kind + std::string(kStall) + std::to_string(stall.Key) + ":" + std::to_string(stall.Passes) + ":" +
                TZelPropertyList::Escape(stall.Failure) + std::string(kLineEnd);
    }
    return text;
}

std::optional<std::string> TZelSyncStateFile::Load() {
    journal_.reset();
    creations_.clear();
    loaded_.clear();
    stalls_.clear();
    writtenStalls_.clear();
    stale_ = false;
    replaceWhole_ = false;
    platform::RemoveUnfinishedReplaces(fileName_);

    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(fileName_, error);
    if (status.type() == std::filesystem::file_type::not_found) return std::nullopt;
    if (error)
        throw EZelSyncMapError("Cannot read the synchronisation state \"" + PathText(fileName_) +
                               "\": " + error.message());
    if (status.type() != std::filesystem::file_type::regular)
        throw EZelSyncMapError("The synchronisation state \"" + PathText(fileName_) + "\" is not a regular file.");
    std::string text;
    try {
        text = LoadFileToString(fileName_);
    } catch (const std::exception& e) {
        throw EZelSyncMapError("Cannot read the synchronisation state \"" + PathText(fileName_) + "\": " + e.what());
    }

    std::optional<std::string> warning;
    std::map<std::string, std::vector<std::int32_t>, std::less<>> loadedKeys;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find(kLineEnd, pos);
        if (end == std::string::npos) {
            // Its New was never sent: the line is on the disk whole before the request goes out.
            warning =
                "The synchronisation state \"" + PathText(fileName_) + "\" ends in a cut-off line, which is dropped.";
            replaceWhole_ = true;
            break;
        }
        const std::string_view line = std::string_view(text).substr(pos, end - pos);
        pos = end + kLineEnd.size();
        const std::size_t equals = line.find('=');
        bool taken = false;
        if (equals != std::string_view::npos) {
            const std::string_view name = line.substr(0, equals + 1);
            const std::string_view value = line.substr(equals + 1);
            if (name.size() > kNew.size() && name.ends_with(kNew)) {
                if (const std::optional<std::int32_t> key = ParseKey(value)) {
                    loadedKeys[std::string(name.substr(0, name.size() - kNew.size()))].push_back(*key);
                    taken = true;
                }
            } else if (name.size() > kStall.size() && name.ends_with(kStall)) {
                const std::size_t first = value.find(':');
                const std::size_t second = first == std::string_view::npos ? first : value.find(':', first + 1);
                if (second != std::string_view::npos) {
                    const std::optional<std::int32_t> key = ParseKey(value.substr(0, first));
                    const std::optional<std::int64_t> passes = ParseNumber(value.substr(first + 1, second - first - 1));
                    if (key && passes && *passes > 0 && *passes <= INT32_MAX) {
                        stalls_[std::string(name.substr(0, name.size() - kStall.size()))] = {
                            *key, TZelPropertyList::Unescape(value.substr(second + 1)), static_cast<int>(*passes)};
                        taken = true;
                    }
                }
            }
        }
        // A hand-edited line that means nothing is dropped with the next write.
        if (!taken) stale_ = true;
    }
    for (auto& [kind, keys] : loadedKeys) creations_[kind].Insert(std::move(keys));
    loaded_ = creations_;
    writtenStalls_ = stalls_;
    return warning;
}

bool TZelSyncStateFile::Recorded(std::string_view kind, std::int32_t key) const {
    const auto found = creations_.find(kind);
    return found != creations_.end() && found->second.Contains(key);
}

std::vector<std::int32_t> TZelSyncStateFile::RecordedKeys(std::string_view kind) const {
    const auto found = creations_.find(kind);
    return found != creations_.end() ? found->second.Keys() : std::vector<std::int32_t>();
}

bool TZelSyncStateFile::MayExist(std::string_view kind, std::int32_t key) const {
    const auto found = loaded_.find(kind);
    return Recorded(kind, key) && found != loaded_.end() && found->second.Contains(key);
}

void TZelSyncStateFile::Record(std::string_view kind, std::int32_t key) {
    Record(kind, std::vector<std::int32_t>{key});
}

// A key settled earlier in this object's life may still have its line in the file; appending it once more is
// harmless, since a key read twice is recorded once.
void TZelSyncStateFile::Record(std::string_view kind, const std::vector<std::int32_t>& keys) {
    TZelSyncKeySet& recorded = creations_[std::string(kind)];
    std::vector<std::int32_t> fresh;
    for (const std::int32_t key : keys)
        if (!recorded.Contains(key)) fresh.push_back(key);
    if (fresh.empty()) return;
    try {
        if (replaceWhole_) {
            recorded.Insert(fresh);
            Save();
            return;
        }
        std::string lines;
        for (const std::int32_t key : fresh) lines += NewLine(kind, key);
        if (!journal_) journal_ = std::make_unique<platform::DurableAppendFile>(fileName_);
        journal_->Append(lines);
    } catch (const std::exception& e) {
        for (const std::int32_t key : fresh) recorded.Erase(key);
        // Part of the lines may be in the file now.
        journal_.reset();
        replaceWhole_ = true;
        throw EZelSyncMapError("Cannot write the synchronisation state \"" + PathText(fileName_) + "\": " + e.what());
    }
    recorded.Insert(std::move(fresh));
}

void TZelSyncStateFile::Settle(std::string_view kind, std::int32_t key) {
    const auto found = creations_.find(kind);
    if (found != creations_.end() && found->second.Erase(key)) stale_ = true;
}

TZelSyncStall& TZelSyncStateFile::Stall(std::string_view kind) {
    auto found = stalls_.find(kind);
    if (found == stalls_.end()) found = stalls_.emplace(std::string(kind), TZelSyncStall()).first;
    return found->second;
}

bool TZelSyncStateFile::Changed() const {
    return stale_ || replaceWhole_ || Trimmed(stalls_) != writtenStalls_;
}

void TZelSyncStateFile::Save() {
    if (!Changed()) return;
    // The replace puts a new file in the place of the one that the journal appends to.
    journal_.reset();
    bool saved = false;
    std::string reason = "not every byte could be written";
    try {
        saved = SaveStringToFile(fileName_, Text());
    } catch (const std::exception& e) {
        reason = e.what();
    }
    if (!saved)
        throw EZelSyncMapError("Cannot write the synchronisation state \"" + PathText(fileName_) + "\": " + reason);
    writtenStalls_ = Trimmed(stalls_);
    stale_ = false;
    replaceWhole_ = false;
}
