#include "foundation/zel_json_parser.h"

namespace zel_json_parser {

namespace {

bool IsBareValueChar(char c) {
    return c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
           (c >= 'a' && c <= 'z');
}

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',';
}

} // namespace

void TZelJsonParser::SetText(std::string_view text) {
    text_ = text;
    pos_ = 0;
    states_.assign(1, stDocument);
    name_.clear();
    value_.clear();
}

bool TZelJsonParser::Next() {
    if (!states_.empty() && (states_.back() == stBareValue || states_.back() == stString)) states_.pop_back();
    if (states_.empty()) return false;
    name_.clear();
    value_.clear();
    switch (states_.back()) {
        case stObject: return ReadObject();
        case stArray: return ReadArray();
        default: break;
    }
    while (!AtEnd()) {
        const char c = text_[pos_];
        if (c == ',') {
            ++pos_;
        } else if (c == '{' || c == '[') {
            ++pos_;
            states_.push_back(c == '{' ? stObject : stArray);
            return true;
        } else if (c == '"') {
            ++pos_;
            states_.push_back(stString);
            return ReadString();
        } else {
            states_.push_back(stBareValue);
            return ReadBareValue();
        }
    }
    return false;
}

bool TZelJsonParser::ReadString() {
    while (!AtEnd()) {
        const char c = text_[pos_++];
        if (c == '"') return true;
        value_ += c;
        if (c == '\\' && !AtEnd()) value_ += text_[pos_++];
    }
    return false;
}

bool TZelJsonParser::ReadBareValue() {
    while (!AtEnd()) {
        const char c = text_[pos_];
        if (IsBareValueChar(c)) {
            value_ += c;
            ++pos_;
            continue;
        }
        if (c != ']' && c != '}') ++pos_; // a closing bracket is left to the enclosing state
        return true;
    }
    return true;
}

bool TZelJsonParser::ReadObject() {
    // Before the name: only a quote or the closing brace matter.
    while (!AtEnd() && text_[pos_] != '"') {
        if (text_[pos_++] == '}') {
            states_.pop_back();
            return true;
        }
    }
    if (AtEnd()) return false;
    ++pos_;
    while (!AtEnd()) { // the name, escapes kept as written
        const char c = text_[pos_++];
        if (c == '"') break;
        name_ += c;
        if (c == '\\' && !AtEnd()) name_ += text_[pos_++];
    }
    while (!AtEnd() && text_[pos_] != ':') ++pos_;
    if (AtEnd()) return false;
    ++pos_;
    while (!AtEnd() && IsSeparator(text_[pos_])) ++pos_;
    if (AtEnd()) return false;
    switch (text_[pos_]) {
        case '"':
            ++pos_;
            states_.push_back(stString);
            return ReadString();
        case '[':
            ++pos_;
            states_.push_back(stArray);
            return true;
        case '{':
            ++pos_;
            states_.push_back(stObject);
            return true;
        default: states_.push_back(stBareValue); return ReadBareValue();
    }
}

bool TZelJsonParser::ReadArray() {
    while (!AtEnd()) {
        const char c = text_[pos_];
        if (IsSeparator(c) || c == '}') { // a stray brace is passed over, or reading would not advance
            ++pos_;
            continue;
        }
        ++pos_;
        switch (c) {
            case '"': states_.push_back(stString); return ReadString();
            case '[': states_.push_back(stArray); return true;
            case '{': states_.push_back(stObject); return true;
            case ']': states_.pop_back(); return true;
            default:
                --pos_;
                states_.push_back(stBareValue);
                return ReadBareValue();
        }
    }
    return false;
}

} // namespace zel_json_parser
