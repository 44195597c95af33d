#pragma once

// The key maps of the synchronisation: for one contact kind, which groupware contact item was made for which ERP key.
// The map is the only way a pass tells a supplier or customer that it exported before from a new one, so losing a
// pair doubles a contact on the server.
//
// File format, one line per pair in ascending key order, no header, Windows-1252:
//   KKKKKKKK:VVVVVVVV:SSSSSSSSSSSSSSSS CR LF
// the key and the item id as 8 upper-case hexadecimal digits of their 32-bit pattern, the stamp as 16 of its 64-bit
// pattern; every line is 36 bytes and an empty map is an empty file. "0000002A:00001C00:..." maps key 42 to 7168.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/append_file.h"

struct TZelSyncItem {
    std::int32_t Key = 0;   // kLieferant or kKunde
    std::int32_t Value = 0; // the contact's item id
    // PerfCounter when the entry was made or last found by a search; kept in the file, read by nothing.
    std::int64_t Stamp = 0;

    friend bool operator==(const TZelSyncItem&, const TZelSyncItem&) = default;
};

// The in-memory map: entries ascending by key (signed), keys unique, with a one-entry cache for the repeated
// lookups of the key that one contact's mapping makes.
class TZelSyncLog {
public:
    // The entry of key or nullptr; index receives its position, or where key would be inserted.
    TZelSyncItem* FindIndex(std::int32_t key, std::int32_t& index);
    TZelSyncItem* Find(std::int32_t key);
    // Replaces the item id of a present key (its position and stamp stay), else inserts a new entry stamped now.
    // Returns the entry's index.
    std::int32_t SetValue(std::int32_t key, std::int32_t value);
    // Removes the entry of key when there is one; returns the index found or the insert position.
    std::int32_t DeleteKey(std::int32_t key);
    // Inserts a ready entry at its place; a key already present keeps its entry and item is dropped.
    std::int32_t AddItem(const TZelSyncItem& item);
    void InsertItem(std::int32_t index, const TZelSyncItem& item);
    [[nodiscard]] const TZelSyncItem& GetItem(std::int32_t index) const { return items_.at(index); }
    [[nodiscard]] std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    void Clear();

    // Lines of another shape are skipped; of two lines with one key the first wins. A line of the right shape with
    // a character that is no hexadecimal digit throws std::invalid_argument.
    void LoadFromText(std::string_view text);
    [[nodiscard]] std::string SaveToText() const;
    // A missing file gives an empty map.
    void LoadFromFile(const std::filesystem::path& fileName);
    // Replaces the file whole or not at all; throws EZelSyncMapError when it cannot.
    void SaveToFile(const std::filesystem::path& fileName) const;

    // One line of the file, with its CR LF.
    static std::string FormatLine(const TZelSyncItem& item);

private:
    void ClearCache() { cacheKey_.reset(); }

    std::vector<TZelSyncItem> items_;
    std::optional<std::int32_t> cacheKey_;
    std::int32_t cacheIndex_ = -1;
};

// A key map, or the record of the creations under way, that cannot be read or written. It ends the pass: a pair that
// is not in the file, or a creation that is not recorded, could be exported again as a second contact.
class EZelSyncMapError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A key map with its file kept in step: a new pair is on the disk before Store returns, as one appended and synced
// line, so neither a killed process nor a power cut loses a pair that was stored; a changed pair (a contact re-created
// after its deletion on the server) rewrites the file, since the first of two lines with one key wins on loading.
//
// A pair that could not be written (a full disk) stays in memory and is listed by Unwritten(); from then on the file
// is only ever replaced whole, never appended to, until a replace succeeds. The pass hands the unwritten pairs to the
// next map of the same file (Restore), since each stands for a contact that already exists on the server.
class TZelSyncKeyMap {
public:
    explicit TZelSyncKeyMap(std::filesystem::path fileName) : fileName_(std::move(fileName)) {}

    // Throws EZelSyncMapError when the name is no regular file or the file cannot be read, std::invalid_argument for
    // a damaged line. Answers a warning for the log when the file ends inside a line (a write cut short): the pair of
    // that line is kept when its key and item id are whole. What an unfinished replace left beside the file goes.
    std::optional<std::string> Load();
    // Pairs of an earlier map of this file that never reached it; they win over the file's and are written by the
    // next Save or Store.
    void Restore(const std::vector<TZelSyncItem>& pairs);
    [[nodiscard]] std::optional<std::int32_t> Find(std::int32_t key);
    // Throws EZelSyncMapError when the pair cannot be written; the map in memory holds it then, and Unwritten too.
    void Store(std::int32_t key, std::int32_t value);
    // Only in memory: the file keeps the pair until the next Store of that key or Save.
    void Remove(std::int32_t key);
    // The whole map, replacing the file; throws EZelSyncMapError, and the file then stays as it was.
    void Save();
    // The file lacks what the map holds: a pair is unwritten or removed, or the file's end is broken. A map without
    // such a change is not written again, so that a pass with nothing to do needs no room on the disk.
    [[nodiscard]] bool Changed() const { return replaceWhole_ || !removed_.empty() || !unwritten_.empty(); }
    // The pairs in memory that the file may lack.
    [[nodiscard]] std::vector<TZelSyncItem> Unwritten();

    [[nodiscard]] const TZelSyncLog& Map() const { return map_; }
    [[nodiscard]] const std::filesystem::path& FileName() const { return fileName_; }

private:
    void Append(const TZelSyncItem& item);
    std::optional<std::string> TakeCutLine(std::string_view text);

    std::filesystem::path fileName_;
    TZelSyncLog map_;
    // Keys removed in memory whose lines the file still holds.
    std::set<std::int32_t> removed_;
    std::set<std::int32_t> unwritten_;
    std::unique_ptr<platform::DurableAppendFile> journal_;
    // The file does not end where the map's last write ended (a cut line, a failed write): an appended line could
    // be glued to a broken one, so the next write replaces the file whole.
    bool replaceWhole_ = false;
};
