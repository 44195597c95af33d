// The bounded inflate of answers and downloads: both stream formats whole, whatever their size, and a stream that
// is cut short, corrupt or too large refused.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

#include "foundation/zel_utils.h"
#include "rpc/zel_inflate.h"
#include "tests/support/test_support.h"

namespace {

// Text that compresses like an answer: repeated record shapes with changing values.
std::string Answer(std::size_t size) {
    std::string text;
    std::uint32_t state = 12345;
    while (text.size() < size) {
        state = state * 1103515245u + 12345u;
        text += "<member><name>Firma</name><value>Kunde " + std::to_string(state >> 12) + "</value></member>";
    }
    text.resize(size);
    return text;
}

// windowBits 15 gives a zlib stream, -15 a raw deflate stream.
std::string Deflate(const std::string& text, int windowBits) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string InflatedFile(const test::TempDir& dir, const std::string& stream, bool& read) {
    {
        std::ofstream out(dir / "in", std::ios::binary | std::ios::trunc);
        out << stream;
    }
    read = InflateFileBounded(dir / "in", dir / "out");
    return read ? LoadFileToString(dir / "out") : std::string();
}

} // namespace

// Sizes just around the inflater's 64 KiB output pieces, where the last input may have been taken while output is
// left; long runs of one letter end in a long match, which is where that happens.
TEST(Inflate, BothFormatsReadWholeAroundEveryOutputPiece) {
    const test::TempDir dir;
    for (const std::size_t base : {std::size_t{64} << 10, std::size_t{128} << 10, std::size_t{256} << 10}) {
        for (std::size_t size = base - 8; size <= base + 48; ++size) {
            for (const std::string& text : {Answer(size), std::string(size, 'p')}) {
                for (const int windowBits : {15, -15}) {
                    SCOPED_TRACE("size " + std::to_string(size) + (windowBits < 0 ? " raw" : " zlib"));
                    const std::string stream = Deflate(text, windowBits);
                    std::string inflated;
                    EXPECT_NO_THROW(inflated = InflateBounded(stream));
                    EXPECT_TRUE(inflated == text);
                    bool read = false;
                    EXPECT_TRUE(InflatedFile(dir, stream, read) == text);
                    EXPECT_TRUE(read);
                }
            }
        }
    }
}

TEST(Inflate, RefusesStreamsCutShortCorruptOrTooLarge) {
    const test::TempDir dir;
    const std::string text = Answer((64 << 10) + 20);
    for (const int windowBits : {15, -15}) {
        SCOPED_TRACE(windowBits < 0 ? "raw" : "zlib");
        const std::string stream = Deflate(text, windowBits);
        // Cut at the end, at the middle, and after the first byte.
        for (const std::size_t keep : {stream.size() - 1, stream.size() / 2, std::size_t{1}}) {
            SCOPED_TRACE("kept " + std::to_string(keep));
            try {
                (void)InflateBounded(stream.substr(0, keep));
                ADD_FAILURE() << "a stream cut short was read";
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "Error decompressing data.");
            }
            bool read = true;
            (void)InflatedFile(dir, stream.substr(0, keep), read);
            EXPECT_FALSE(read);
        }
        try {
            (void)InflateBounded(stream, text.size() - 1);
            ADD_FAILURE() << "a stream beyond the limit was read";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()),
                      "The decompressed data exceeds " + std::to_string(text.size() - 1) + " bytes.");
        }
        EXPECT_EQ(InflateBounded(stream, text.size()).size(), text.size());
    }
    EXPECT_THROW((void)InflateBounded("no deflate stream at all"), std::runtime_error);
    EXPECT_THROW((void)InflateBounded(""), std::runtime_error);
}
