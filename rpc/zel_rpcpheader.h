#pragma once

// The header line of every RPCP message, both ways: fixed raw fields and six short strings, escaped so that the only
// line feed is the one that ends the line; the body of exactly ContentLength bytes follows it.
//
// Layout before escaping (Int32 little-endian, Boolean one byte 0 or 1, a string one length byte and its bytes):
// "RPCP", Version (3 characters), MessageType, Compressed, KeepAlive, ContentLength, Status, Message, Method,
// FileName, UserName, Password, ClientId, Timeout.

#include <cstdint>
#include <string>

// Message types.
inline constexpr std::uint8_t kRpcpDownload = 1; // the client asks for the file at the path in Method
inline constexpr std::uint8_t kRpcpUpload = 2;   // a file follows; its name in FileName, path and options in Method
inline constexpr std::uint8_t kRpcpCall = 3;     // the body is the encoded parameters of the method in Method
inline constexpr std::uint8_t kRpcpResponse = 4; // the server's answer to any of the three

class TZelRpcpHeader {
public:
    TZelRpcpHeader() { Reset(); }

    std::string Version;
    std::uint8_t MessageType = 0;
    bool Compressed = false;
    bool KeepAlive = false;
    std::int32_t ContentLength = 0;
    std::int32_t Status = 0;
    std::string Message;
    std::string Method;
    std::string FileName;
    std::string UserName;
    std::string Password;
    std::string ClientId;
    std::int32_t Timeout = 60000; // milliseconds

    void Reset();
    // False, with line untouched, when a string has 256 bytes or more; else line receives the escaped header line
    // without its line feed.
    bool SaveToString(std::string& line) const;
    // Parses an escaped line without its line feed; false on any defect, with the fields reset.
    bool LoadFromString(const std::string& line);
};
