#include <tomcrypt.h>

#include <array>
#include <cstring>
#include <string_view>

#include "foundation/zel_utils.h"

namespace {

using TBlock = std::array<unsigned char, 8>;

// The key schedule, wiped when it goes out of scope.
class TBlowfish {
public:
    explicit TBlowfish(std::string_view keyText) {
        std::array<unsigned char, 32> digest{};
        hash_state hash{};
        ok_ =
            rmd256_init(&hash) == CRYPT_OK &&
            rmd256_process(&hash, reinterpret_cast<const unsigned char*>(keyText.data()), keyText.size()) == CRYPT_OK &&
            rmd256_done(&hash, digest.data()) == CRYPT_OK &&
            blowfish_setup(digest.data(), static_cast<int>(digest.size()), 0, &key_) == CRYPT_OK;
        zeromem(digest.data(), digest.size());
        zeromem(&hash, sizeof hash);
    }
    ~TBlowfish() { zeromem(&key_, sizeof key_); }
    TBlowfish(const TBlowfish&) = delete;
    TBlowfish& operator=(const TBlowfish&) = delete;

    [[nodiscard]] bool Ok() const { return ok_; }

    TBlock Encrypt(const TBlock& in) {
        TBlock out{};
        ok_ = ok_ && blowfish_ecb_encrypt(in.data(), out.data(), &key_) == CRYPT_OK;
        return out;
    }
    TBlock Decrypt(const TBlock& in) {
        TBlock out{};
        ok_ = ok_ && blowfish_ecb_decrypt(in.data(), out.data(), &key_) == CRYPT_OK;
        return out;
    }

private:
    symmetric_key key_{};
    bool ok_ = false;
};

TBlock Load(std::string_view bytes, std::size_t pos) {
    TBlock block{};
    std::memcpy(block.data(), bytes.data() + pos, block.size());
    return block;
}

TBlock Xor(const TBlock& left, const TBlock& right) {
    TBlock result{};
    for (std::size_t i = 0; i < result.size(); ++i) result[i] = left[i] ^ right[i];
    return result;
}

// Both directions share the chaining: only the step for a full block differs.
template <class FullBlock>
bool Chain(std::string_view in, std::string_view keyText, std::string& out, FullBlock fullBlock) {
    TBlowfish cipher(keyText);
    TBlock previous{};
    previous.fill(0xFF);
    previous = cipher.Encrypt(previous);
    out.resize(in.size());
    std::size_t pos = 0;
    for (; pos + 8 <= in.size(); pos += 8) {
        const auto block = fullBlock(cipher, Load(in, pos), previous);
        std::memcpy(out.data() + pos, block.data(), block.size());
    }
    if (pos < in.size()) {
        const auto stream = cipher.Encrypt(previous);
        for (std::size_t i = 0; pos + i < in.size(); ++i)
            out[pos + i] = static_cast<char>(static_cast<unsigned char>(in[pos + i]) ^ stream[i]);
    }
    return cipher.Ok();
}

constexpr std::string_view kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Stored passwords are written with Base64EncodeStr but read more strictly than Base64DecodeStr reads: up to the
// first "=", skipping the marks that earlier writers put around or between the characters, and refusing any other.
bool Base64Decode(std::string_view text, std::string& bytes) {
    constexpr std::string_view kSkipped = " \t\r\n$()[]{},;:-_\\*\"'";
    std::uint32_t bits = 0;
    int bitCount = 0;
    for (const char c : text) {
        if (c == '=') break;
        const auto value = kBase64Alphabet.find(c);
        if (value == std::string_view::npos) {
            if (kSkipped.find(c) == std::string_view::npos) return false;
            continue;
        }
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            bytes += static_cast<char>((bits >> bitCount) & 0xFF);
        }
    }
    return true;
}

} // namespace

bool BlowfishEncodeString(std::string_view text, std::string_view key, std::string& result) noexcept {
    try {
        if (text.empty()) {
            result.clear();
            return true;
        }
        std::string cipherText;
        const bool ok = Chain(text, key, cipherText, [](TBlowfish& cipher, const TBlock& plain, TBlock& previous) {
            previous = cipher.Encrypt(Xor(plain, previous));
            return previous;
        });
        if (!ok) return false;
        result = Base64EncodeStr(cipherText);
        return true;
    } catch (...) {
        return false;
    }
}

bool BlowfishDecodeString(std::string_view text, std::string_view key, std::string& result) noexcept {
    try {
        if (text.empty()) {
            result.clear();
            return true;
        }
        std::string cipherText;
        if (!Base64Decode(text, cipherText)) return false;
        std::string plainText;
        const bool ok = Chain(cipherText, key, plainText, [](TBlowfish& cipher, const TBlock& block, TBlock& previous) {
            const auto plain = Xor(cipher.Decrypt(block), previous);
            previous = block;
            return plain;
        });
        if (!ok) return false;
        result = std::move(plainText);
        return true;
    } catch (...) {
        return false;
    }
}
