#include "rpc/zel_inflate.h"

#include <zlib.h>

#include <array>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace {

// Runs one inflate over the pieces that read supplies, handing the output to write; windowBits picks zlib (15) or
// raw (-15). Returns Z_STREAM_END on success, Z_BUF_ERROR when the limit was passed, another code on corruption.
int Inflate(int windowBits, const std::function<std::size_t(char*, std::size_t)>& read,
            const std::function<void(const char*, std::size_t)>& write, std::uint64_t limit) {
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK) return Z_MEM_ERROR;
    std::array<char, 32768> in{};
    std::array<char, 65536> out{};
    std::uint64_t total = 0;
    bool inputEnded = false;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        if (stream.avail_in == 0 && !inputEnded) {
            const auto got = read(in.data(), in.size());
            inputEnded = got == 0;
            stream.next_in = reinterpret_cast<Bytef*>(in.data());
            stream.avail_in = static_cast<uInt>(got);
        }
        // With all input taken the inflater may still hold output that did not fit the last time; only when it
        // can give nothing more is the stream cut short.
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_BUF_ERROR || result == Z_NEED_DICT) result = Z_DATA_ERROR;
        if (result != Z_OK && result != Z_STREAM_END) break;
        const auto produced = out.size() - stream.avail_out;
        total += produced;
        if (total > limit) {
            result = Z_BUF_ERROR;
            break;
        }
        write(out.data(), produced);
        if (result == Z_OK && inputEnded && stream.avail_in == 0 && stream.avail_out != 0) {
            result = Z_DATA_ERROR; // cut short
            break;
        }
    }
    inflateEnd(&stream);
    return result;
}

bool LooksLikeZlib(std::string_view head) {
    if (head.size() < 2) return false;
    const auto first = static_cast<unsigned char>(head[0]);
    const auto second = static_cast<unsigned char>(head[1]);
    return (first & 0x0F) == Z_DEFLATED && ((first << 8) | second) % 31 == 0;
}

} // namespace

std::string InflateBounded(std::string_view data, std::size_t limit) {
    std::string result;
    std::size_t pos = 0;
    const auto read = [&](char* buffer, std::size_t size) {
        const auto count = std::min(size, data.size() - pos);
        data.copy(buffer, count, pos);
        pos += count;
        return count;
    };
    const auto write = [&](const char* buffer, std::size_t size) { result.append(buffer, size); };
    const int code = Inflate(LooksLikeZlib(data) ? 15 : -15, read, write, limit);
    if (code == Z_BUF_ERROR)
        throw std::runtime_error("The decompressed data exceeds " + std::to_string(limit) + " bytes.");
    if (code != Z_STREAM_END) throw std::runtime_error("Error decompressing data.");
    return result;
}

bool InflateFileBounded(const std::filesystem::path& source, const std::filesystem::path& dest, std::uint64_t limit) {
    std::ifstream in(source, std::ios::binary);
    if (!in) return false;
    char head[2] = {};
    in.read(head, 2);
    const bool zlib = LooksLikeZlib(std::string_view(head, static_cast<std::size_t>(in.gcount())));
    in.clear();
    in.seekg(0);
    std::ofstream out(dest, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    const auto read = [&](char* buffer, std::size_t size) {
        in.read(buffer, static_cast<std::streamsize>(size));
        return static_cast<std::size_t>(in.gcount());
    };
    const auto write = [&](const char* buffer, std::size_t size) {
        out.write(buffer, static_cast<std::streamsize>(size));
    };
    const int code = Inflate(zlib ? 15 : -15, read, write, limit);
    out.close();
    return code == Z_STREAM_END && out.good();
}
