#pragma once

// What one pass leaves for the next beside the key maps and the row versions, kept in the data folder so that a
// restart forgets none of it: a restart is the commonest "next pass" of a tray program.
// - The creations under way: the key of a contact is on the disk before its New goes out, and stays there until the
//   key map holds the contact's pair. A key that an earlier pass recorded and that still has no pair may stand for a
//   New whose answer never came (a proxy's page, a line broken after the server made the item, the program ended or
//   killed meanwhile, a key map that could not be written): the item may exist, so the next try looks it up on the
//   server before it creates one.
// - Per kind, the contact at which its passes ended, with what and how many passes in a row.
//
// File format, Windows-1252, one entry a line, each line ended by CR LF, no header:
//   SupplierNew=42
//   CustomerStall=17:2:<the failure's message; backslash, CR, LF and NUL written as \\ \r \n \0>
// New creations are appended lines, synced to the disk as a key-map line is; everything else rewrites the file
// whole, and only when its content changed. A last line without its CR LF was never complete, so its New was never
// sent, and it is dropped. Lines of another shape are skipped. No file is an empty state.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/sync/zel_synclog.h"
#include "platform/append_file.h"

// The contact at which a kind's passes ended, with what, and how many passes in a row it ended so.
struct TZelSyncStall {
    std::int32_t Key = 0;
    std::string Failure;
    int Passes = 0;

    friend bool operator==(const TZelSyncStall&, const TZelSyncStall&) = default;
};

// The recorded keys of one kind, ascending in a plain vector: a first pass of many contacts records them all at
// once, and a tree node per key would take ten times their room. A settled key is only marked until the next
// rewrite drops it, so that settling one after the other moves nothing.
class TZelSyncKeySet {
public:
    [[nodiscard]] bool Contains(std::int32_t key) const;
    // Adds the keys not yet held (or held but settled).
    void Insert(std::vector<std::int32_t> keys);
    // False when the key was not held.
    bool Erase(std::int32_t key);
    // The keys held, ascending.
    [[nodiscard]] std::vector<std::int32_t> Keys() const;
    [[nodiscard]] bool Empty() const { return held_ == 0; }

private:
    [[nodiscard]] std::ptrdiff_t IndexOf(std::int32_t key) const;

    std::vector<std::int32_t> keys_;
    std::vector<bool> settled_;
    std::size_t held_ = 0;
};

class TZelSyncStateFile {
public:
    explicit TZelSyncStateFile(std::filesystem::path fileName) : fileName_(std::move(fileName)) {}

    // Throws EZelSyncMapError when the name is no regular file or the file cannot be read. Answers a warning for the
    // log when the last line was cut short. What an unfinished replace left beside the file goes.
    std::optional<std::string> Load();

    // kind is the contact kind's name ("Supplier", "Customer").
    [[nodiscard]] bool Recorded(std::string_view kind, std::int32_t key) const;
    // Ascending.
    [[nodiscard]] std::vector<std::int32_t> RecordedKeys(std::string_view kind) const;
    // Recorded when the file was loaded and not settled since: a New for the key may have gone out without its
    // answer, so the item may exist on the server.
    [[nodiscard]] bool MayExist(std::string_view kind, std::int32_t key) const;
    // On the disk before it returns, in one write for all the keys; throws EZelSyncMapError when they may not be,
    // and then no New may be sent for a key that is not Recorded.
    void Record(std::string_view kind, std::int32_t key);
    void Record(std::string_view kind, const std::vector<std::int32_t>& keys);
    // The key map holds the pair now: the record goes with the next Save.
    void Settle(std::string_view kind, std::int32_t key);

    // The kind's stall, to read and change; a stall of no passes is none.
    TZelSyncStall& Stall(std::string_view kind);

    // The file lacks what memory holds.
    [[nodiscard]] bool Changed() const;
    // Replaces the file whole when Changed; throws EZelSyncMapError, and the file then stays as it was.
    void Save();

    [[nodiscard]] const std::filesystem::path& FileName() const { return fileName_; }

private:
    using TCreations = std::map<std::string, TZelSyncKeySet, std::less<>>;
    using TStalls = std::map<std::string, TZelSyncStall, std::less<>>;

    [[nodiscard]] std::string Text() const;

    std::filesystem::path fileName_;
    TCreations creations_;
    // The creations that the file held when it was loaded.
    TCreations loaded_;
    TStalls stalls_;
    // The stalls of more than no passes as the file holds them.
    TStalls writtenStalls_;
    // The file holds lines that memory does not (settled creations, lines of another shape): the next Save replaces it.
    bool stale_ = false;
    // The file's end may be broken (a cut line, a failed append): the next write replaces it whole.
    bool replaceWhole_ = false;
    std::unique_ptr<platform::DurableAppendFile> journal_;
};
