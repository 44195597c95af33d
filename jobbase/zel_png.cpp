#include "jobbase/zel_png.h"

#include <zlib.h>

#include <array>
#include <cstring>

namespace {

constexpr std::array<unsigned char, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A picture of a language file or a skin is small; the limit keeps a crafted header from asking for gigabytes.
constexpr std::uint64_t kMaxRawBytes = 64ULL << 20;

std::uint32_t ReadBigEndian(std::string_view bytes, std::size_t pos) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[pos + i]);
    return value;
}

[[noreturn]] void Fail(const char* what) {
    throw EZelPngError(std::string("Invalid PNG picture: ") + what + ".");
}

std::uint64_t RowBytes(std::uint64_t width, unsigned bitsPerPixel) {
    return (width * bitsPerPixel + 7) / 8;
}

// The size of the filtered image data: one filter byte before every row, per pass when interlaced.
std::uint64_t RawSize(std::uint32_t width, std::uint32_t height, unsigned bitsPerPixel, bool interlaced) {
    if (!interlaced) return std::uint64_t{height} * (1 + RowBytes(width, bitsPerPixel));
    struct Pass {
        unsigned x0, y0, dx, dy;
    };
    constexpr std::array<Pass, 7> kPasses = {
        {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};
    std::uint64_t total = 0;
    for (const auto& pass : kPasses) {
        const std::uint64_t w = width > pass.x0 ? (width - pass.x0 + pass.dx - 1) / pass.dx : 0;
        const std::uint64_t h = height > pass.y0 ? (height - pass.y0 + pass.dy - 1) / pass.dy : 0;
        if (w != 0 && h != 0) total += h * (1 + RowBytes(w, bitsPerPixel));
    }
    return total;
}

unsigned BitsPerPixel(unsigned bitDepth, unsigned colorType) {
    auto depthIn = [&](std::initializer_list<unsigned> depths) {
        for (const unsigned depth : depths) {
            if (depth == bitDepth) return true;
        }
        return false;
    };
    switch (colorType) {
        case 0: return depthIn({1, 2, 4, 8, 16}) ? bitDepth : 0;
        case 2: return depthIn({8, 16}) ? bitDepth * 3 : 0;
        case 3: return depthIn({1, 2, 4, 8}) ? bitDepth : 0;
        case 4: return depthIn({8, 16}) ? bitDepth * 2 : 0;
        case 6: return depthIn({8, 16}) ? bitDepth * 4 : 0;
        default: return 0;
    }
}

// Inflates data and checks that it ends cleanly after exactly expected bytes.
void CheckImageData(const std::string& data, std::uint64_t expected) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) Fail("cannot inflate");
    std::string out(static_cast<std::size_t>(expected) + 1, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    const auto produced = stream.total_out;
    inflateEnd(&stream);
    if (result != Z_STREAM_END) Fail("image data is damaged or cut short");
    if (produced != expected) Fail("image data does not fit the picture's size");
}

} // namespace

void TZelPngImage::LoadFromBytes(std::string_view bytes) {
    if (bytes.size() < kSignature.size() || std::memcmp(bytes.data(), kSignature.data(), kSignature.size()) != 0)
        Fail("no PNG signature");
    std::size_t pos = kSignature.size();
    std::uint32_t width = 0, height = 0;
    unsigned bitsPerPixel = 0, colorType = 0;
    bool interlaced = false, havePalette = false, haveData = false, dataEnded = false, ended = false;
    std::string imageData;
    for (bool first = true; !ended; first = false) {
        if (bytes.size() - pos < 12) Fail("cut short");
        const std::uint32_t length = ReadBigEndian(bytes, pos);
        if (length > 0x7FFFFFFFU || bytes.size() - pos - 12 < length) Fail("cut short");
        const std::string_view type = bytes.substr(pos + 4, 4);
        const std::string_view body = bytes.substr(pos + 8, length);
        const std::uint32_t crc = ReadBigEndian(bytes, pos + 8 + length);
        const auto computed =
            crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + pos + 4), static_cast<uInt>(length + 4));
        if (computed != crc) Fail("checksum mismatch");
        pos += 12 + std::size_t{length};

        if (first != (type == "IHDR")) Fail("header missing or repeated");
        if (haveData && type != "IDAT") dataEnded = true;
        if (type == "IHDR") {
            if (length != 13) Fail("bad header");
            width = ReadBigEndian(body, 0);
            height = ReadBigEndian(body, 4);
            const auto bitDepth = static_cast<unsigned char>(body[8]);
            colorType = static_cast<unsigned char>(body[9]);
            bitsPerPixel = BitsPerPixel(bitDepth, colorType);
            if (width == 0 || height == 0 || width > 0x7FFFFFFFU || height > 0x7FFFFFFFU) Fail("bad size");
            if (bitsPerPixel == 0 || body[10] != 0 || body[11] != 0 || static_cast<unsigned char>(body[12]) > 1)
                Fail("bad header");
            interlaced = body[12] == 1;
        } else if (type == "PLTE") {
            if (haveData || havePalette || length == 0 || length % 3 != 0 || length > 768) Fail("bad palette");
            havePalette = true;
        } else if (type == "IDAT") {
            if (dataEnded) Fail("image data not in one run");
            if (colorType == 3 && !havePalette) Fail("palette missing");
            haveData = true;
            imageData.append(body);
        } else if (type == "IEND") {
            if (length != 0) Fail("bad end");
            ended = true;
        } else if ((static_cast<unsigned char>(type[0]) & 0x20) == 0) {
            Fail("unknown critical chunk");
        }
    }
    if (!haveData) Fail("no image data");
    const std::uint64_t expected = RawSize(width, height, bitsPerPixel, interlaced);
    if (expected > kMaxRawBytes) Fail("too large");
    CheckImageData(imageData, expected);

    bytes_.assign(bytes);
    width_ = width;
    height_ = height;
}

void TZelPngImage::Clear() {
    bytes_.clear();
    width_ = 0;
    height_ = 0;
}
