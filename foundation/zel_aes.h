#pragma once

// AES-256-CBC under a key and IV derived from a password and a salt (PBKDF2-HMAC-SHA-1, 1000 iterations, 48 bytes:
// the key, then the IV), with upper-case hexadecimal text outside. The ERP stores its mail passwords this way.

#include <array>
#include <string>
#include <string_view>

class TZelAes256 {
public:
    // Password and salt are taken as the bytes held in memory.
    TZelAes256(std::string_view password, std::string_view salt);
    ~TZelAes256();
    TZelAes256(const TZelAes256&) = delete;
    TZelAes256& operator=(const TZelAes256&) = delete;

    // Enciphers the UTF-8 form of text with PKCS#7 padding; the empty text gives the empty text. Every call starts
    // from the IV, so one object may serve several threads.
    [[nodiscard]] std::string Encrypt(std::string_view text) const;
    // Hexadecimal digits in either case; plain text that is not UTF-8 comes back unchanged. Throws
    // std::runtime_error "Invalid binary data length to decode" for an odd length and "Error decrypting AES data"
    // for anything else that fails, a wrong key included.
    [[nodiscard]] std::string Decrypt(std::string_view hexText) const;

private:
    std::array<unsigned char, 32> key_{};
    std::array<unsigned char, 16> iv_{};
};
