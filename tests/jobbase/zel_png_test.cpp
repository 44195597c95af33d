#include "jobbase/zel_png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "foundation/zel_utils.h"
#include "tests/jobbase/lang_fixtures.h"

namespace {

std::string Chunk(std::string_view type, std::string_view body) {
    std::string chunk;
    auto put32 = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>((v >> shift) & 0xFF);
    };
    put32(static_cast<std::uint32_t>(body.size()));
    chunk += type;
    chunk += body;
    const std::string crcInput = std::string(type) + std::string(body);
    put32(static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(crcInput.data()), static_cast<uInt>(crcInput.size()))));
    return chunk;
}

const std::string kTiny = Base64DecodeStr(fixtures::kTinyPngBase64);

TEST(PngTest, ThePublishedSmallestPictureIsTaken) {
    TZelPngImage image;
    image.LoadFromBytes(kTiny);
    EXPECT_EQ(image.Width(), 1U);
    EXPECT_EQ(image.Height(), 1U);
    EXPECT_EQ(image.Bytes(), kTiny);
}

TEST(PngTest, DamagedPicturesAreRefusedAndTheOldOneStays) {
    const std::string signature = kTiny.substr(0, 8);
    const std::string header = kTiny.substr(8, 25); // the IHDR chunk of a 1 x 1 grey picture with alpha
    const std::string end = Chunk("IEND", "");
    const std::string compressedRow = CompressString(std::string("\0\x80\xff", 3));
    std::string badCrc = kTiny;
    badCrc[30] = static_cast<char>(badCrc[30] ^ 1);
    const std::string ihdrTooBig = [] {
        std::string body("\0\0\0\x02\0\0\0\x01\x08\x04\0\0\0", 13); // 2 x 1 wants five bytes of data
        return Chunk("IHDR", body);
    }();
    const std::string badDepth = Chunk("IHDR", std::string("\0\0\0\x01\0\0\0\x01\x03\x04\0\0\0", 13));

    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"no signature", "GIF89a" + kTiny.substr(6)},
        {"cut in the middle", kTiny.substr(0, kTiny.size() - 20)},
        {"checksum damaged", badCrc},
        {"no end", signature + header + Chunk("IDAT", compressedRow)},
        {"no image data", signature + header + end},
        {"data too short for the size", signature + ihdrTooBig + Chunk("IDAT", compressedRow) + end},
        {"data not compressed", signature + header + Chunk("IDAT", "plain bytes") + end},
        {"bit depth not allowed", signature + badDepth + Chunk("IDAT", compressedRow) + end},
        {"unknown critical chunk", signature + header + Chunk("ABCD", "x") + Chunk("IDAT", compressedRow) + end},
        {"header not first", signature + Chunk("IDAT", compressedRow) + header + end},
    };
    TZelPngImage image;
    image.LoadFromBytes(kTiny);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(image.LoadFromBytes(c.bytes), EZelPngError);
        EXPECT_EQ(image.Bytes(), kTiny);
    }
    // The pieces make a picture when put together rightly, and an ancillary chunk of any name is passed over.
    EXPECT_NO_THROW(image.LoadFromBytes(signature + header + Chunk("teXt", "a") + Chunk("IDAT", compressedRow) + end));
}

} // namespace
