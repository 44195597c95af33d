#pragma once

// The character-level tokenizer of the JSON reader. It is lenient on purpose: it knows only where values, objects
// and arrays begin and end, and leaves the meaning of a value to the reader. (The RPC layer has a streaming
// tokenizer of the same name for its answers; the namespace keeps the two apart.)

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zel_json_parser {

class TZelJsonParser {
public:
    // What the top of the state stack is reading.
    enum : std::int32_t { stDocument = 0, stBareValue = 1, stString = 2, stObject = 3, stArray = 4 };

    // The text must stay alive and unchanged while the parser reads it.
    void SetText(std::string_view text);
    // Advances to the next event: a bare value or string read, an object or array opened or closed. False when the
    // text or the state stack is exhausted.
    bool Next();
    [[nodiscard]] std::int32_t State() const { return states_.empty() ? stDocument : states_.back(); }
    [[nodiscard]] std::int32_t Depth() const { return static_cast<std::int32_t>(states_.size()) - 1; }
    // The member name of the event as written (escapes kept), empty for array elements and closing events.
    [[nodiscard]] const std::string& Name() const { return name_; }
    // The token of a bare value, or the body of a string with its escapes kept.
    [[nodiscard]] const std::string& Value() const { return value_; }

private:
    bool ReadString(); // from behind the opening quote; true at the closing quote
    bool ReadBareValue();
    bool ReadObject();
    bool ReadArray();
    [[nodiscard]] bool AtEnd() const { return pos_ >= text_.size(); }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::vector<std::int32_t> states_;
    std::string name_;
    std::string value_;
};

} // namespace zel_json_parser
