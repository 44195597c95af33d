#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "foundation/datetime.h"
#include "foundation/zel_utils.h"

namespace {

// The number an identifier spells, least significant digit first.
std::uint64_t IdValue(const std::string& id) {
    std::uint64_t value = 0;
    for (auto digit = id.rbegin(); digit != id.rend(); ++digit) {
        const char c = *digit;
        value = value * 36 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'A' + 10);
    }
    return value;
}

std::int64_t SecondsSince2000() {
    return DateTimeToUnixSeconds(Now()) - DateTimeToUnixSeconds(EncodeDateTime({2000, 1, 1}));
}

std::string LittleEndian(std::uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

} // namespace

TEST(HashesAndIds, Md5AndCrcMatchPublishedVectors) {
    // RFC 1321, appendix A.5.
    const std::pair<std::string_view, std::string_view> md5[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& [text, digest] : md5) EXPECT_EQ(MD5Hex(text), digest) << text;
    EXPECT_EQ(MD5Hex("Gr\xF6\xDF"
                     "e"),
              "E682E5D097523765CDE5E59DF6139363"); // the bytes, not their UTF-8

    // The check values of the CRC catalogue.
    EXPECT_EQ(Crc16Modbus("123456789"), 0x4B37);
    EXPECT_EQ(Crc32Jamcrc("123456789"), 0x340BC6D9U);
    EXPECT_EQ(Crc16Modbus(""), 0xFFFF);
    EXPECT_EQ(Crc32Jamcrc(""), 0xFFFFFFFFU);
}

TEST(HashesAndIds, ShortIdCarriesClockCounterAndChecks) {
    const auto before = SecondsSince2000();
    const auto id = GenerateShortId();
    const auto after = SecondsSince2000();

    ASSERT_EQ(id.size(), 10U);
    for (const char c : id) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) << id;

    const auto value = IdValue(id);
    EXPECT_LT(value >> 48, 12U); // the random part
    // The low half is the CRC-32/JAMCRC of the seconds since 2000 (rounding aside, the test reads the clock too).
    bool clockFound = false;
    for (auto seconds = before - 1; seconds <= after + 1; ++seconds)
        clockFound |= Crc32Jamcrc(LittleEndian(static_cast<std::uint32_t>(seconds), 4)) == (value & 0xFFFFFFFF);
    EXPECT_TRUE(clockFound) << id;

    const auto hash = GenerateUniqueHash();
    EXPECT_EQ(hash.size(), 32U);
    EXPECT_EQ(hash.find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

TEST(HashesAndIds, CounterRunsThroughEveryValueAndComesBack) {
    // The counter's CRC-16 differs for every counter value, so it shows the counter running round.
    const auto counterCheck = [](const std::string& id) { return static_cast<std::uint16_t>(IdValue(id) >> 32); };
    std::set<std::uint16_t> checks;
    const auto first = counterCheck(GenerateShortId());
    checks.insert(first);
    for (int i = 1; i < 65535; ++i) checks.insert(counterCheck(GenerateShortId()));
    EXPECT_EQ(checks.size(), 65535U);
    EXPECT_EQ(counterCheck(GenerateShortId()), first);

    // The one value that the counter skips is 0.
    std::set<std::uint16_t> expected;
    for (std::uint32_t counter = 1; counter <= 65535; ++counter) expected.insert(Crc16Modbus(LittleEndian(counter, 2)));
    EXPECT_EQ(checks, expected);
}

TEST(HashesAndIds, ThreadsNeverShareACounterValue) {
    std::mutex lock;
    std::set<std::string> ids;
    std::vector<std::thread> threads;
    threads.reserve(4);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            std::vector<std::string> mine;
            mine.reserve(2000);
            for (int i = 0; i < 2000; ++i) mine.push_back(GenerateShortId());
            const std::lock_guard guard(lock);
            ids.insert(mine.begin(), mine.end());
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(ids.size(), 8000U);
}

TEST(HashesAndIds, PerfCounterCountsNanoseconds) {
    EXPECT_DOUBLE_EQ(PerfSecondsBetween(1'000'000'000, 3'500'000'000), 2.5);
    // Seconds, not some other unit: bracketed by the standard clock around a pause of known length.
    const auto wallStart = std::chrono::steady_clock::now();
    const auto start = PerfCounter();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto elapsed = PerfSecondsSince(start);
    const auto wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    EXPECT_GE(elapsed, 0.02);
    EXPECT_LE(elapsed, wall);
    EXPECT_GE(PerfCounter(), start);
}
