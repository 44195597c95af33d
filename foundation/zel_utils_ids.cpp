#include <openssl/evp.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>

#include "foundation/datetime.h"
#include "foundation/zel_utils.h"

namespace {

// The process's one generator; seeded once, shared by every thread under its lock.
class RandomSource {
public:
    static RandomSource& Instance() {
        static RandomSource source;
        return source;
    }
    // A number from 0 to below.
    std::uint32_t Below(std::uint32_t below) {
        const std::lock_guard lock(mutex_);
        return std::uniform_int_distribution<std::uint32_t>(0, below - 1)(engine_);
    }

private:
    RandomSource() {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        engine_.seed(seed);
    }
    std::mutex mutex_;
    std::mt19937_64 engine_;
};

// The identifier counter: 0 until the first identifier, then 1 to 65535 round and round.
std::mutex idLock;
std::uint16_t idCounter = 0;

std::uint16_t NextCounter() {
    const std::lock_guard lock(idLock);
    if (idCounter == 0) idCounter = static_cast<std::uint16_t>(RandomSource::Instance().Below(65534) + 1);
    const auto current = idCounter;
    idCounter = idCounter == 65535 ? 1 : static_cast<std::uint16_t>(idCounter + 1);
    return current;
}

// Whole seconds from 2000-01-01 00:00:00 to now, both in local time.
std::uint32_t SecondsSince2000() {
    const auto now = DecodeDateTime(Now());
    const auto date = EncodeDateTime({.Year = now.Year, .Month = now.Month, .Day = now.Day});
    const auto base = EncodeDateTime({.Year = 2000, .Month = 1, .Day = 1});
    const auto days = static_cast<std::int64_t>(date.Days - base.Days);
    return static_cast<std::uint32_t>(days * 86400 + now.Hour * 3600 + now.Minute * 60 + now.Second);
}

template <std::size_t N>
std::string_view LittleEndian(std::uint64_t value, std::array<char, N>& bytes) {
    for (auto& byte : bytes) {
        byte = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
    return {bytes.data(), bytes.size()};
}

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

} // namespace

std::string MD5Hex(std::string_view text) {
    const std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), text.data(), text.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1)
        throw std::runtime_error("MD5 is not available");
    static constexpr std::string_view kHex = "0123456789ABCDEF";
    std::string result;
    result.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        result += kHex[digest[i] >> 4];
        result += kHex[digest[i] & 0x0F];
    }
    return result;
}

std::uint16_t Crc16Modbus(std::string_view bytes) {
    std::uint16_t crc = 0xFFFF;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

std::uint32_t Crc32Jamcrc(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return crc;
}

std::string GenerateShortId() {
    const std::uint32_t seconds = SecondsSince2000();
    const std::uint16_t counter = NextCounter();

    std::array<char, 2> counterBytes{};
    std::array<char, 4> secondsBytes{};
    const std::uint64_t high =
        RandomSource::Instance().Below(12) * 65536ULL + Crc16Modbus(LittleEndian(counter, counterBytes));
    std::uint64_t value = (high << 32) | Crc32Jamcrc(LittleEndian(seconds, secondsBytes));

    static constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string result;
    result.reserve(10);
    for (int i = 0; i < 10; ++i) {
        result += kDigits[value % 36];
        value /= 36;
    }
    return result;
}

std::string GenerateUniqueHash() {
    return MD5Hex(GenerateShortId());
}

std::int64_t PerfCounter() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double PerfSecondsSince(std::int64_t start) {
    return PerfSecondsBetween(start, PerfCounter());
}

double PerfSecondsBetween(std::int64_t start, std::int64_t stop) {
    constexpr double kFrequency = 1e9;
    return static_cast<double>(stop - start) / kFrequency;
}
