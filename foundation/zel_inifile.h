#pragma once

// The program's own ini dialect, for the settings and the language files. The whole file is held in memory; sections
// keep the order in which they first appeared, keys within a section stay sorted without regard to letter case
// (AnsiCompareText), and the file is written back in one piece. Text is held and written byte for byte, except that a
// file that an editor saved as UTF-8 or UTF-16 with a byte-order mark is read in the code page; it is written back
// in the program's own form, without a mark.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The text of an ini file as the program holds it: after a UTF-8 or a UTF-16 (little- or big-endian) byte-order
// mark, the text converted to Windows-1252, with "?" for what the code page cannot hold; any other text as it is.
std::string DecodeIniText(std::string text);

struct TZelIniItem {
    std::string Key;
    std::string Value;
    // False for a key that came from a line without "=", which is written back as the bare key.
    bool HasValue = true;
};

// The keys of one section in key order.
class TZelIniItemList {
public:
    [[nodiscard]] std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    // 0-based, in key order; the index must lie within the list.
    [[nodiscard]] const TZelIniItem& GetItem(std::int32_t index) const {
        return items_.at(static_cast<std::size_t>(index));
    }
    // The record of key, or nullptr; index is its position or the position at which the key would be inserted.
    const TZelIniItem* Find(std::string_view key, std::int32_t& index) const;

    [[nodiscard]] auto begin() const { return items_.begin(); }
    [[nodiscard]] auto end() const { return items_.end(); }

private:
    friend class TZelIniFile;
    TZelIniItem* FindOrInsert(std::string_view key, bool& inserted);

    std::vector<TZelIniItem> items_;
};

class TZelIniFile {
public:
    // Reads the file when it exists; a missing file gives an empty object. Throws the file layer's error when the file
    // exists but cannot be read whole.
    explicit TZelIniFile(std::filesystem::path fileName);
    // Saves when something changed, but swallows a failure: a caller that must know saves first.
    ~TZelIniFile();
    TZelIniFile(const TZelIniFile&) = delete;
    TZelIniFile& operator=(const TZelIniFile&) = delete;

    [[nodiscard]] const std::filesystem::path& FileName() const { return fileName_; }
    [[nodiscard]] bool Modified() const { return modified_; }

    // Forgets what is held and reads the file again.
    void Load();
    // Writes the whole file when something changed since it was loaded; false when there was nothing to write or not
    // every byte could be written (the old file then stays and the object stays modified). Throws the file layer's
    // error when the file cannot be created.
    bool Save();
    // Empties the object; it then counts as modified, so saving writes an empty file.
    void Clear();

    // A key without value reads as the empty text, not as defaultValue.
    [[nodiscard]] std::string ReadString(std::string_view section, std::string_view key,
                                         std::string_view defaultValue) const;
    // Decimal, or hexadecimal after "0x", "$" or "x"; defaultValue for a missing key or any other text.
    [[nodiscard]] std::int32_t ReadInteger(std::string_view section, std::string_view key,
                                           std::int32_t defaultValue) const;
    [[nodiscard]] std::int64_t ReadInt64(std::string_view section, std::string_view key,
                                         std::int64_t defaultValue) const;
    // Any integer but 0 is true.
    [[nodiscard]] bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

    // Each write marks the object modified, also when the value is unchanged. A section name that is empty or holds a
    // line break, a key that holds "=" or a line break, a value that holds a line break, or a line that would read
    // back as a section header is refused with std::invalid_argument: it would read back as other keys.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
    void WriteInt64(std::string_view section, std::string_view key, std::int64_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);
    // Adds a key without value when it is missing; an existing key keeps its value. Refuses, besides the above, a key
    // that is empty or begins with "#", which would not read back.
    void AddKey(std::string_view section, std::string_view key);

    // The keys of a section, or nullptr.
    [[nodiscard]] const TZelIniItemList* GetSection(std::string_view name) const;

private:
    const TZelIniItemList* FindSection(std::string_view name) const;
    TZelIniItemList& SectionForWrite(std::string_view name);
    void PutString(std::string_view section, std::string_view key, std::string_view value);
    void PutKey(std::string_view section, std::string_view key);
    void Parse(std::string_view text);

    std::filesystem::path fileName_;
    std::vector<std::pair<std::string, TZelIniItemList>> sections_;
    bool modified_ = false;
};
