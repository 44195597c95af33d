#pragma once

// The streaming tokenizer of JSON-RPC answers: one token per Next, without building a tree. It never throws;
// malformed text ends the tokens early, and Failed() then tells it apart from a text that simply ended.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum TZelJsonTokenKind : std::uint8_t { jtNone = 0, jtBareValue = 1, jtStringValue = 2, jtObject = 3, jtArray = 4 };

class TZelJsonParser {
public:
    // Deeper nesting than this stops the tokens (and counts as failed): no answer of the server nests so deep.
    static constexpr std::size_t kMaxDepth = 256;

    void Reset();
    // The text stays the caller's and must outlive the reading.
    void SetText(std::string_view text);
    void Start();
    bool Next();

    [[nodiscard]] TZelJsonTokenKind TokenKind() const { return stack_.empty() ? jtNone : stack_.back(); }
    // States on the stack minus one: the root alone is 0, the top-level object 1, its scalar member 2.
    [[nodiscard]] int Depth() const { return static_cast<int>(stack_.size()) - 1; }
    // The member name as written between its quotes, escapes not decoded; empty for elements and closings.
    [[nodiscard]] const std::string& Key() const { return key_; }
    // The scalar's text: a string's characters between its quotes, escapes not decoded, or a bare value.
    [[nodiscard]] const std::string& Value() const { return value_; }
    // True when the text broke off because it was malformed or nested too deep.
    [[nodiscard]] bool Failed() const { return failed_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::vector<TZelJsonTokenKind> stack_;
    std::string key_;
    std::string value_;
    bool failed_ = false;
};
