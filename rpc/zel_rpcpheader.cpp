#include "rpc/zel_rpcpheader.h"

#include <cstring>

#include "foundation/ansi.h"

namespace {

std::string IntToRaw4(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    return {static_cast<char>(bits & 0xFF), static_cast<char>((bits >> 8) & 0xFF), static_cast<char>((bits >> 16) & 0xFF),
            static_cast<char>(bits >> 24)};
}

std::int32_t Raw4ToInt(const std::string& raw) {
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(raw[static_cast<std::size_t>(i)]);
    return static_cast<std::int32_t>(bits);
}

// Line feeds become backslash and "n", backslashes are doubled; nothing else changes.
std::string LineEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += c;
        }
    }
    return out;
}

// A backslash and "n" give a line feed, a backslash and any other byte that byte; a final lone backslash is dropped.
std::string LineUnescape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
        } else if (i + 1 < text.size()) {
            ++i;
            out += text[i] == 'n' ? '\n' : text[i];
        }
    }
    return out;
}

} // namespace

void TZelRpcpHeader::Reset() {
    Version = "1.0";
    MessageType = 0;
    Compressed = false;
    KeepAlive = false;
    ContentLength = 0;
    Status = 0;
    Message.clear();
    Method.clear();
    FileName.clear();
    UserName.clear();
    Password.clear();
    ClientId.clear();
    Timeout = 60000;
}

bool TZelRpcpHeader::SaveToString(std::string& line) const {
    const std::string* strings[] = {&Message, &Method, &FileName, &UserName, &Password, &ClientId};
    for (const auto* text : strings) {
        if (text->size() >= 256) return false;
    }
    std::string raw = "RPCP" + Version;
    raw += static_cast<char>(MessageType);
    raw += static_cast<char>(Compressed ? 1 : 0);
    raw += static_cast<char>(KeepAlive ? 1 : 0);
    raw += IntToRaw4(ContentLength);
    raw += IntToRaw4(Status);
    for (const auto* text : strings) {
        raw += static_cast<char>(text->size());
        raw += *text;
    }
    raw += IntToRaw4(Timeout);
    line = LineEscape(raw);
    return true;
}

bool TZelRpcpHeader::LoadFromString(const std::string& line) {
    Reset();
    const std::string raw = LineUnescape(line);
    std::size_t pos = 0;
    bool ok = true;
    const auto take = [&](std::size_t count) {
        if (raw.size() - pos < count) {
            ok = false;
            return std::string();
        }
        auto part = raw.substr(pos, count);
        pos += count;
        return part;
    };
    if (raw.size() < 4 || !AnsiSameText(raw.substr(0, 4), "RPCP")) return false;
    pos = 4;
    Version = take(3);
    if (!ok || Version != "1.0") {
        Reset();
        return false;
    }
    const auto type = take(1);
    const auto compressed = take(1);
    const auto keepAlive = take(1);
    const auto length = take(4);
    const auto status = take(4);
    if (!ok) {
        Reset();
        return false;
    }
    MessageType = static_cast<std::uint8_t>(type[0]);
    Compressed = compressed[0] != 0;
    KeepAlive = keepAlive[0] != 0;
    ContentLength = Raw4ToInt(length);
    Status = Raw4ToInt(status);
    for (auto* text : {&Message, &Method, &FileName, &UserName, &Password, &ClientId}) {
        const auto size = take(1);
        if (!ok) {
            Reset();
            return false;
        }
        // A string cut short by the end of the line keeps what is there; the missing Timeout then fails the line.
        const std::size_t count = static_cast<unsigned char>(size[0]);
        *text = raw.substr(pos, count);
        pos += text->size();
    }
    const auto timeout = take(4);
    if (!ok) {
        Reset();
        return false;
    }
    Timeout = Raw4ToInt(timeout);
    return true;
}
