#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "foundation/zel_utils.h"
#include "tests/support/test_support.h"

namespace {

std::string FromHex(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return bytes;
}

// More than a few chunks of the stream routines, and not too regular to compress to nothing.
std::string Sample(std::size_t size) {
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < size; ++i) text += static_cast<char>((i * 7 + i / 100) % 256);
    return text;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

TEST(Compression, StringsMatchZlibAtTheFastestLevel) {
    // Produced by python3's zlib.compress(text, 1).
    std::string all;
    for (int i = 0; i < 3 * 256; ++i) all += static_cast<char>(i % 256);
    const std::pair<std::string, std::string_view> vectors[] = {
        {"a", "78014b040000620062"},
        {"hello hello hello hello", "7801cb48cdc9c957c8402701680308b1"},
        {all,
         "78016360646266616563e7e0e4e2e6e1e5e3171014121611151397909492969195935750545256515553d7d0d4d2d6d1d5d337"
         "30343236313533b7b0b4b2b6b1b5b37770747276717573f7f0f4f2f6f1f5f30f080c0a0e090d0b8f888c8a8e898d8b4f484c4a4e"
         "494d4bcfc8cccacec9cdcb2f282c2a2e292d2bafa8acaaaea9adab6f686c6a6e696d6befe8eceaeee9edeb9f3071d2e42953a74d"
         "9f3173d6ec3973e7cd5fb070d1e2254b972d5fb172d5ea356bd7addfb071d3e62d5bb76ddfb173d7ee3d7bf7ed3f70f0d0e12347"
         "8f1d3f71f2d4e93367cf9dbf70f1d2e52b57af5dbf71f3d6ed3b77efdd7ff0f0d1e3274f9f3d7ff1f2d5eb376fdfbdfff0f1d3e7"
         "2f5fbf7dfff1f3d7ef3f7ffffd6718f5ff888e7f00a0627e90"},
    };
    for (const auto& [plain, compressed] : vectors) {
        EXPECT_EQ(CompressString(plain), FromHex(compressed)) << plain.substr(0, 10);
        EXPECT_EQ(DecompressString(FromHex(compressed)), plain);
    }
    EXPECT_EQ(CompressString(""), "");
    EXPECT_EQ(DecompressString(""), "");

    // Another level, from python3's zlib.compress(text, 9).
    std::string fox;
    for (int i = 0; i < 4; ++i) fox += "The quick brown fox jumps over the lazy dog. ";
    EXPECT_EQ(DecompressString(FromHex("78da0bc94855282ccd4cce56482aca2fcf5348cbaf50c82acd2d2856c82f4b2d5228014ae72"
                                       "456552aa4e4a7eb29840c0ec500fa60409d")),
              fox);

    const auto big = Sample(300000);
    EXPECT_EQ(DecompressString(CompressString(big)), big);
}

TEST(Compression, CorruptStringRaisesAndCutStringGivesWhatWasThere) {
    const auto big = Sample(200000);
    const auto compressed = CompressString(big);

    auto corrupt = compressed;
    corrupt[0] = '\0'; // no zlib header
    EXPECT_THROW((void)DecompressString(corrupt), std::runtime_error);
    corrupt = compressed;
    corrupt[corrupt.size() - 1] ^= 0x01; // the Adler-32 check fails
    EXPECT_THROW((void)DecompressString(corrupt), std::runtime_error);

    const auto partial = DecompressString(compressed.substr(0, compressed.size() / 2));
    EXPECT_GT(partial.size(), 0U);
    EXPECT_LT(partial.size(), big.size());
    EXPECT_EQ(partial, big.substr(0, partial.size()));
}

TEST(Compression, Streams) {
    const auto big = Sample(100000); // four chunks and a bit
    std::stringstream source(big);
    source.seekg(0, std::ios::end); // the routine starts at 0 whatever the position
    std::stringstream compressed;
    ASSERT_TRUE(CompressStreamFast(source, compressed));
    const auto bytes = compressed.str();
    EXPECT_EQ(bytes.substr(0, 2), "\x78\x01"); // the fastest level's header
    EXPECT_EQ(DecompressString(bytes), big);

    // Data after the compressed stream stays in the source for the caller.
    std::stringstream withTrailer(bytes + "TRAILER");
    std::stringstream restored;
    ASSERT_TRUE(DecompressStream(withTrailer, restored));
    EXPECT_EQ(restored.str(), big);
    std::string rest;
    withTrailer >> rest;
    EXPECT_EQ(rest, "TRAILER");

    std::stringstream exactChunks(Sample(65536));
    std::stringstream exactCompressed;
    ASSERT_TRUE(CompressStreamFast(exactChunks, exactCompressed));
    EXPECT_EQ(DecompressString(exactCompressed.str()), Sample(65536));

    std::stringstream empty, emptyCompressed, emptyRestored;
    ASSERT_TRUE(CompressStreamFast(empty, emptyCompressed));
    ASSERT_TRUE(DecompressStream(emptyCompressed, emptyRestored));
    EXPECT_EQ(emptyRestored.str(), "");

    std::stringstream cut(bytes.substr(0, bytes.size() - 10)), cutRestored;
    EXPECT_FALSE(DecompressStream(cut, cutRestored)); // a cut-off stream is no success
    std::stringstream garbage("not compressed at all"), garbageRestored;
    EXPECT_FALSE(DecompressStream(garbage, garbageRestored));
}

TEST(Compression, DecompressFile) {
    test::TempDir dir;
    const auto big = Sample(100000);
    WriteFile(dir / "body.z", CompressString(big));
    WriteFile(dir / "out", Sample(300000)); // longer than what replaces it

    EXPECT_TRUE(DecompressFile(dir / "body.z", dir / "out"));
    EXPECT_EQ(ReadFile(dir / "out"), big);

    EXPECT_FALSE(DecompressFile(dir / "missing.z", dir / "out2"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out2"));

    const auto compressed = CompressString(big);
    WriteFile(dir / "cut.z", compressed.substr(0, compressed.size() / 2));
    EXPECT_FALSE(DecompressFile(dir / "cut.z", dir / "out"));
    EXPECT_FALSE(DecompressFile(dir / "body.z", dir / "no such folder" / "out"));
}
