#include "rpc/zel_jsonparser.h"

namespace {

bool IsBlankOrComma(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',';
}

bool IsBareChar(char c) {
    return c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
           (c >= 'A' && c <= 'Z');
}

} // namespace

void TZelJsonParser::Reset() {
    text_ = {};
    stack_.clear();
    pos_ = 0;
    failed_ = false;
}

void TZelJsonParser::SetText(std::string_view text) {
    Reset();
    text_ = text;
}

void TZelJsonParser::Start() {
    pos_ = 0;
    failed_ = false;
    stack_.clear();
    stack_.push_back(jtNone);
}

bool TZelJsonParser::Next() {
    if (!stack_.empty() && (stack_.back() == jtBareValue || stack_.back() == jtStringValue)) stack_.pop_back();
    if (stack_.empty() || failed_) return false;
    key_.clear();
    value_.clear();
    bool inKey = false;
    bool colonSeen = false;
    bool complete = false;

    // Copies a key's or a string's characters up to its closing quote, escapes as they stand, in runs rather than
    // one character at a time: the answers are mostly text. True at the closing quote, which it leaves for the
    // loop to step over; at the end of the text it leaves pos_ there, so that the loop stops.
    auto readQuoted = [&](std::string& target) {
        std::size_t end = pos_;
        while (end < text_.size() && text_[end] != '"' && text_[end] != '\\') ++end;
        target.append(text_.substr(pos_, end - pos_));
        pos_ = end;
        if (end == text_.size()) return false;
        if (text_[end] == '"') return true;
        // The backslash and the character that it escapes, which may be a quote.
        target += '\\';
        if (end + 1 < text_.size()) target += text_[++pos_];
        return false;
    };

    auto push = [&](TZelJsonTokenKind kind) {
        if (stack_.size() > kMaxDepth) {
            failed_ = true;
            return false;
        }
        stack_.push_back(kind);
        return true;
    };

    while (!complete && !failed_ && pos_ < text_.size()) {
        const char c = text_[pos_];
        bool advance = true;
        switch (stack_.back()) {
            case jtNone:
                if (c == '{')
                    push(jtObject);
                else if (c == '[')
                    push(jtArray);
                break;
            case jtBareValue: {
                std::size_t end = pos_;
                while (end < text_.size() && IsBareChar(text_[end])) ++end;
                value_.append(text_.substr(pos_, end - pos_));
                pos_ = end;
                if (end == text_.size()) {
                    advance = false;
                    break;
                }
                complete = true;
                // A closing bracket belongs to the container: it is read again by the next call.
                if (text_[end] == ']' || text_[end] == '}') advance = false;
                break;
            }
            case jtStringValue: complete = readQuoted(value_); break;
            case jtObject:
                if (inKey) {
                    inKey = !readQuoted(key_);
                } else if (key_.empty()) {
                    if (c == '"')
                        inKey = true;
                    else if (c == '}') {
                        stack_.pop_back();
                        complete = true;
                    }
                } else if (c == ':') {
                    colonSeen = true;
                } else if (colonSeen && !IsBlankOrComma(c)) {
                    if (c == '"')
                        push(jtStringValue);
                    else if (c == '[' || c == '{')
                        complete = push(c == '[' ? jtArray : jtObject);
                    else {
                        push(jtBareValue);
                        advance = false;
                    }
                }
                break;
            case jtArray:
                if (c == ']') {
                    stack_.pop_back();
                    complete = true;
                } else if (c == '}') {
                    // A closing brace cannot end an array; taking it as a bare value would read it again for ever.
                    failed_ = true;
                    advance = false;
                } else if (IsBlankOrComma(c)) {
                } else if (c == '"') {
                    push(jtStringValue);
                } else if (c == '[' || c == '{') {
                    complete = push(c == '[' ? jtArray : jtObject);
                } else {
                    push(jtBareValue);
                    advance = false;
                }
                break;
        }
        if (advance && pos_ < text_.size()) ++pos_;
    }
    return complete;
}
