#include "foundation/zel_aes.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "foundation/zel_inttext.h"
#include "foundation/zel_utils.h"

namespace {

constexpr int kIterations = 1000;

struct TContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using TContext = std::unique_ptr<EVP_CIPHER_CTX, TContextFree>;

TContext NewContext() {
    TContext context(EVP_CIPHER_CTX_new());
    if (!context) throw std::runtime_error("Error initializing AES key and vector");
    return context;
}

const unsigned char* Bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

} // namespace

TZelAes256::TZelAes256(std::string_view password, std::string_view salt) {
    const EVP_CIPHER* cipher = EVP_aes_256_cbc();
    static_assert(sizeof(key_) + sizeof(iv_) == 48);
    std::array<unsigned char, 48> derived{};
    if (EVP_CIPHER_get_key_length(cipher) != static_cast<int>(key_.size()) ||
        EVP_CIPHER_get_iv_length(cipher) != static_cast<int>(iv_.size()) ||
        PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), Bytes(salt),
                          static_cast<int>(salt.size()), kIterations, EVP_sha1(), static_cast<int>(derived.size()),
                          derived.data()) != 1)
        throw std::runtime_error("Error initializing AES key and vector");
    std::copy_n(derived.begin(), key_.size(), key_.begin());
    std::copy_n(derived.begin() + static_cast<std::ptrdiff_t>(key_.size()), iv_.size(), iv_.begin());
    OPENSSL_cleanse(derived.data(), derived.size());
}

TZelAes256::~TZelAes256() {
    OPENSSL_cleanse(key_.data(), key_.size());
    OPENSSL_cleanse(iv_.data(), iv_.size());
}

std::string TZelAes256::Encrypt(std::string_view text) const {
    if (text.empty()) return {};
    const auto plain = AnsiToUtf8Str(text);
    const auto context = NewContext();
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key_.data(), iv_.data()) != 1)
        throw std::runtime_error("Error initializing AES key and vector");
    std::string cipherText(plain.size() + static_cast<std::size_t>(EVP_CIPHER_CTX_get_block_size(context.get())), '\0');
    auto* out = reinterpret_cast<unsigned char*>(cipherText.data());
    int length = 0;
    int finalLength = 0;
    if (EVP_EncryptUpdate(context.get(), out, &length, Bytes(plain), static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), out + length, &finalLength) != 1)
        throw std::runtime_error("Error encryption AES data");
    cipherText.resize(static_cast<std::size_t>(length) + static_cast<std::size_t>(finalLength));

    constexpr std::string_view kHex = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(cipherText.size() * 2);
    for (const char c : cipherText) {
        const auto byte = static_cast<unsigned char>(c);
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0x0F];
    }
    return hex;
}

std::string TZelAes256::Decrypt(std::string_view hexText) const {
    if (hexText.empty()) return {};
    if (hexText.size() % 2 != 0) throw std::runtime_error("Invalid binary data length to decode");
    std::string cipherText(hexText.size() / 2, '\0');
    for (std::size_t i = 0; i < cipherText.size(); ++i) {
        const int high = HexDigitValue(hexText[2 * i]);
        const int low = HexDigitValue(hexText[2 * i + 1]);
        if (high < 0 || low < 0) throw std::runtime_error("Error decrypting AES data");
        cipherText[i] = static_cast<char>(high << 4 | low);
    }

    const auto context = NewContext();
    if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key_.data(), iv_.data()) != 1)
        throw std::runtime_error("Error initializing AES key and vector");
    std::string plain(cipherText.size() + static_cast<std::size_t>(EVP_CIPHER_CTX_get_block_size(context.get())), '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    int length = 0;
    int finalLength = 0;
    if (EVP_DecryptUpdate(context.get(), out, &length, Bytes(cipherText), static_cast<int>(cipherText.size())) != 1 ||
        EVP_DecryptFinal_ex(context.get(), out + length, &finalLength) != 1)
        throw std::runtime_error("Error decrypting AES data");
    plain.resize(static_cast<std::size_t>(length) + static_cast<std::size_t>(finalLength));
    return Utf8ToAnsi1252(plain, false);
}
