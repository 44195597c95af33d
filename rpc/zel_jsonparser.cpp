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
    bool escaped = false; // the previous character was an unescaped backslash
    bool complete = false;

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
        bool nowEscaped = false;
        switch (stack_.back()) {
            case jtNone:
                if (c == '{')
                    push(jtObject);
                else if (c == '[')
                    push(jtArray);
                break;
            case jtBareValue:
                if (IsBareChar(c)) {
                    value_ += c;
                } else {
                    complete = true;
                    // A closing bracket belongs to the container: it is read again by the next call.
                    if (c == ']' || c == '}') advance = false;
                }
                break;
            case jtStringValue:
                if (escaped)
                    value_ += c;
                else if (c == '"')
                    complete = true;
                else {
                    value_ += c;
                    nowEscaped = c == '\\';
                }
                break;
            case jtObject:
                if (inKey) {
                    if (escaped)
                        key_ += c;
                    else if (c == '"')
                        inKey = false;
                    else {
                        key_ += c;
                        nowEscaped = c == '\\';
                    }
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
        escaped = nowEscaped;
        if (advance) ++pos_;
    }
    return complete;
}
