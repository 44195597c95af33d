#include "foundation/zel_systempassword.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <stdexcept>

#include "foundation/zel_utils.h"

namespace {

std::mutex passwordLock;
std::string systemPassword; // guarded by passwordLock

std::string CurrentPassword() {
    const std::lock_guard lock(passwordLock);
    return systemPassword;
}

// What enciphering writes: Base64 in its one canonical form, padding included and the bits after the last byte 0,
// so that nothing in it is a character that the decoder would skip or stop at.
bool IsEncipheredForm(std::string_view text) {
    return Base64EncodeStr(Base64DecodeStr(text)) == text;
}

// A character that a text field of the settings window can give.
bool CanBeTyped(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte != 0x7F && byte != 0x81 && byte != 0x8D && byte != 0x8F && byte != 0x90 && byte != 0x9D;
}

} // namespace

void SetSystemPassword(std::string_view password) {
    const std::lock_guard lock(passwordLock);
    OPENSSL_cleanse(systemPassword.data(), systemPassword.size());
    systemPassword = password;
}

bool HasSystemPassword() {
    const std::lock_guard lock(passwordLock);
    return !systemPassword.empty();
}

std::string EncodeWithSystemPassword(std::string_view text) {
    const auto key = CurrentPassword();
    std::string result;
    if (key.empty() || !BlowfishEncodeString(text, key, result))
        throw std::runtime_error("Cannot encode string with system password");
    return result;
}

std::string DecodeWithSystemPassword(std::string_view text) {
    const auto key = CurrentPassword();
    std::string result;
    if (key.empty() || !BlowfishDecodeString(text, key, result))
        throw std::runtime_error("Cannot decode string with system password");
    return result;
}

std::optional<std::string> DecodeEnteredWithSystemPassword(std::string_view text) {
    auto plain = DecodeWithSystemPassword(text);
    if (!IsEncipheredForm(text) || !std::all_of(plain.begin(), plain.end(), CanBeTyped)) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return std::nullopt;
    }
    return plain;
}

std::string GenerateSystemPassword() {
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        throw std::runtime_error("Cannot make a random system password");
    constexpr std::string_view kHex = "0123456789ABCDEF";
    std::string password;
    for (const auto byte : bytes) {
        password += kHex[byte >> 4];
        password += kHex[byte & 0x0F];
    }
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return password;
}
