#include "rpc/zel_rpcpheader.h"

#include <cstring>

#include "foundation/ansi.h"
#include "rpc/zel_rpcutils.h"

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
    raw += ByteToRaw1(MessageType);
    raw += BoolToRaw1(Compressed);
    raw += BoolToRaw1(KeepAlive);
    raw += IntToRaw4(ContentLength);
    raw += IntToRaw4(Status);
    for (const auto* text : strings) {
        raw += ByteToRaw1(static_cast<std::uint8_t>(text->size()));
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
    MessageType = Raw1ToByte(type);
    Compressed = Raw1ToBool(compressed);
    KeepAlive = Raw1ToBool(keepAlive);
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
