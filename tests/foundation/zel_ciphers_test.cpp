#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <stdexcept>
#include <string>

#include "foundation/ansi.h"
#include "foundation/zel_aes.h"
#include "foundation/zel_systempassword.h"
#include "foundation/zel_utils.h"

namespace {

constexpr std::string_view kKey = "0123456789ABCDEF0123456789ABCDEF";

// Settings files written by earlier installations hold exactly these texts.
struct Stored {
    std::string plain;
    std::string stored;
};
const Stored kStored[] = {
    {"abc", "mKQf"},
    {"12345678", "91HfZw/KLEA="},
    {"Größe über alles €"_ansi, "n/lvqSPDu9fPyfMY9A1P4P6+"},
};

void ExpectThrowsWithMessage(const std::function<void()>& call, const std::string& message) {
    try {
        call();
        ADD_FAILURE() << "no exception, expected: " << message;
    } catch (const std::exception& error) {
        EXPECT_EQ(error.what(), message);
    }
}

} // namespace

TEST(Blowfish, StoredPasswordsStayReadable) {
    for (const auto& c : kStored) {
        std::string result;
        ASSERT_TRUE(BlowfishEncodeString(c.plain, kKey, result));
        EXPECT_EQ(result, c.stored);
        ASSERT_TRUE(BlowfishDecodeString(c.stored, kKey, result));
        EXPECT_EQ(result, c.plain);
    }
}

TEST(Blowfish, EveryLengthRoundTripsAtItsOwnLength) {
    // Below a block, exactly blocks, and blocks with a tail take different paths through the chaining.
    const std::string text = "Ein l\xe4ngerer Text mit \x80 und \xff";
    for (std::size_t length = 0; length <= text.size(); ++length) {
        const auto plain = text.substr(0, length);
        std::string cipher;
        std::string back;
        ASSERT_TRUE(BlowfishEncodeString(plain, "another key", cipher));
        EXPECT_EQ(cipher.size(), (length + 2) / 3 * 4) << length;
        ASSERT_TRUE(BlowfishDecodeString(cipher, "another key", back));
        EXPECT_EQ(back, plain);
        if (length > 0) {
            std::string other;
            ASSERT_TRUE(BlowfishEncodeString(plain, kKey, other));
            EXPECT_NE(other, cipher) << "the key must matter";
        }
    }
}

TEST(Blowfish, DecodingSkipsLayoutMarksAndRefusesOtherCharacters) {
    std::string result = "unchanged";
    ASSERT_TRUE(BlowfishDecodeString(" 91Hf\r\nZw/K-LEA", kKey, result)); // no padding, blanks and a dash
    EXPECT_EQ(result, "12345678");
    ASSERT_TRUE(BlowfishDecodeString("{mKQf}", kKey, result));
    EXPECT_EQ(result, "abc");

    result = "unchanged";
    EXPECT_FALSE(BlowfishDecodeString("mK.Qf", kKey, result));
    EXPECT_FALSE(BlowfishDecodeString("mKQf!", kKey, result));
    EXPECT_EQ(result, "unchanged");
}

TEST(SystemPassword, EnciphersUnderTheConfiguredKeyOnly) {
    SetSystemPassword({});
    EXPECT_FALSE(HasSystemPassword());
    ExpectThrowsWithMessage([] { (void)EncodeWithSystemPassword("abc"); }, "Cannot encode string with system password");
    ExpectThrowsWithMessage([] { (void)DecodeWithSystemPassword("mKQf"); },
                            "Cannot decode string with system password");

    SetSystemPassword(kKey);
    for (const auto& c : kStored) {
        EXPECT_EQ(EncodeWithSystemPassword(c.plain), c.stored);
        EXPECT_EQ(DecodeWithSystemPassword(c.stored), c.plain);
    }
    EXPECT_EQ(EncodeWithSystemPassword(""), "");
    EXPECT_EQ(DecodeWithSystemPassword(""), "");
    ExpectThrowsWithMessage([] { (void)DecodeWithSystemPassword("m?KQf"); },
                            "Cannot decode string with system password");

    const auto made = GenerateSystemPassword();
    EXPECT_EQ(made.size(), 32U);
    EXPECT_EQ(made.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_NE(made, GenerateSystemPassword());
    SetSystemPassword({});
}

// What the settings window entered and enciphering wrote comes back; what cannot be that is no password at all.
TEST(SystemPassword, OnlyWhatAFieldCouldHoldIsTakenAsAnEnteredPassword) {
    SetSystemPassword(kKey);
    for (const auto& c : kStored) EXPECT_EQ(DecodeEnteredWithSystemPassword(c.stored), c.plain);
    EXPECT_EQ(DecodeEnteredWithSystemPassword(""), "");

    std::string control;
    ASSERT_TRUE(
        BlowfishEncodeString("ab\x08"
                             "cd",
                             kKey, control));
    std::string undefined;
    ASSERT_TRUE(BlowfishEncodeString("ab\x81", kKey, undefined));
    for (const std::string& refused : {
             std::string("gw-secret"),    // clear text that the decoder takes for "gwsecret"
             std::string("mKQf=="),       // not a multiple of 4 characters with its padding
             std::string("91HfZw/KLEB="), // bits after the last byte
             std::string(" mKQf"),        // a mark that the decoder skips
             control,                     // deciphers to a control character
             undefined,                   // deciphers to a byte that Windows-1252 leaves undefined
         }) {
        EXPECT_EQ(DecodeEnteredWithSystemPassword(refused), std::nullopt) << refused;
    }
    ExpectThrowsWithMessage([] { (void)DecodeEnteredWithSystemPassword("m?KQf"); },
                            "Cannot decode string with system password");
    SetSystemPassword({});
}

// The expected texts come from the openssl command: "openssl kdf ... PBKDF2" with SHA1, 1000 iterations and 48
// bytes gives key and IV, "openssl enc -aes-256-cbc -K key -iv iv" the ciphertext.
TEST(Aes256, MatchesOpenSslForPasswordAndSalt) {
    const TZelAes256 aes("ErpMailKey", "Salz1234");
    struct Case {
        std::string plain;
        std::string hex;
    };
    const Case cases[] = {
        {"geheim", "2EA9469DE5B09C85F8610BF166E46D76"},
        // A full block of plain text gets a full block of padding.
        {"0123456789abcdef", "AECFDBBAD7230786F48FD48E1B7D95AEBD54BC0AB0EB20FB0557E72B49B0EB01"},
        // The UTF-8 form is enciphered.
        {"Größe über alles €"_ansi, "3D69A60C28067E1479FCB5C5FE37D1276AAEAF58488FBFD3C913E9AB7098529E"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(aes.Encrypt(c.plain), c.hex);
        EXPECT_EQ(aes.Decrypt(c.hex), c.plain);
    }
    std::string lower = cases[0].hex;
    for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(aes.Decrypt(lower), "geheim");
    // Deciphered bytes that are not UTF-8 come back as they are ("M\xe4rz" enciphered as raw bytes).
    EXPECT_EQ(aes.Decrypt("207e9a5da44790ddb7c53dfe1bba5686"), "M\xe4rz");
    EXPECT_EQ(aes.Encrypt(""), "");
    EXPECT_EQ(aes.Decrypt(""), "");
}

TEST(Aes256, PasswordAndSaltAreTheBytesHeldInMemory) {
    // openssl kdf with hexpass and hexsalt of the Windows-1252 bytes.
    const TZelAes256 aes("Schlüssel"_ansi, "ÄÖ"_ansi);
    EXPECT_EQ(aes.Encrypt("geheim"), "16BB3E99960961470207713795B3DF7B");
}

TEST(Aes256, ReportsWhatCannotBeDeciphered) {
    const TZelAes256 aes("ErpMailKey", "Salz1234");
    const TZelAes256 other("ErpMailKey", "Salz12345");
    ExpectThrowsWithMessage([&] { (void)aes.Decrypt("2EA9469DE5B09C85F8610BF166E46D7"); },
                            "Invalid binary data length to decode");
    ExpectThrowsWithMessage([&] { (void)other.Decrypt("2EA9469DE5B09C85F8610BF166E46D76"); },
                            "Error decrypting AES data");
    ExpectThrowsWithMessage([&] { (void)aes.Decrypt("2EA9469DE5B09C85F8610BF166E46D7G"); },
                            "Error decrypting AES data");
    ExpectThrowsWithMessage([&] { (void)aes.Decrypt("2EA9469DE5B09C85"); }, "Error decrypting AES data");
}
