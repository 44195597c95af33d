#include <zlib.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <istream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "foundation/zel_utils.h"

namespace {

constexpr std::size_t kChunkSize = 32768;

[[noreturn]] void Fail(const z_stream& stream, int code) {
    const char* reason = stream.msg != nullptr ? stream.msg : zError(code);
    throw std::runtime_error(std::string("zlib: ") + reason);
}

Bytef* Bytes(char* data) {
    return reinterpret_cast<Bytef*>(data);
}

// A zlib stream that is ended whatever happens; one for each direction.
class Deflater {
public:
    Deflater() {
        if (const int code = deflateInit(&stream_, Z_BEST_SPEED); code != Z_OK) Fail(stream_, code);
    }
    ~Deflater() { deflateEnd(&stream_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    z_stream* operator->() { return &stream_; }
    z_stream& operator*() { return stream_; }

private:
    z_stream stream_{};
};

class Inflater {
public:
    Inflater() {
        if (const int code = inflateInit(&stream_); code != Z_OK) Fail(stream_, code);
    }
    ~Inflater() { inflateEnd(&stream_); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    z_stream* operator->() { return &stream_; }
    z_stream& operator*() { return stream_; }

private:
    z_stream stream_{};
};

// Feeds input (all of it when finish) through the deflater, handing each full or final chunk to sink.
template <class Sink>
void DeflateInto(Deflater& deflater, std::string_view input, bool finish, Sink&& sink) {
    std::array<char, kChunkSize> out{};
    deflater->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    deflater->avail_in = static_cast<uInt>(input.size());
    int code = Z_OK;
    do {
        deflater->next_out = Bytes(out.data());
        deflater->avail_out = static_cast<uInt>(out.size());
        code = deflate(&*deflater, finish ? Z_FINISH : Z_NO_FLUSH);
        if (code == Z_STREAM_ERROR) Fail(*deflater, code);
        sink(std::string_view(out.data(), out.size() - deflater->avail_out));
    } while (deflater->avail_out == 0 || (finish && code != Z_STREAM_END));
}

// Feeds input through the inflater into sink; true once the stream's end mark was read, and then
// remaining tells how many input bytes lie beyond it.
template <class Sink>
bool InflateInto(Inflater& inflater, std::string_view input, std::size_t& remaining, Sink&& sink) {
    std::array<char, kChunkSize> out{};
    inflater->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    inflater->avail_in = static_cast<uInt>(input.size());
    int code = Z_OK;
    do {
        inflater->next_out = Bytes(out.data());
        inflater->avail_out = static_cast<uInt>(out.size());
        code = inflate(&*inflater, Z_NO_FLUSH);
        if (code == Z_NEED_DICT) code = Z_DATA_ERROR;
        if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR) Fail(*inflater, code);
        sink(std::string_view(out.data(), out.size() - inflater->avail_out));
        if (code == Z_STREAM_END) {
            remaining = inflater->avail_in;
            return true;
        }
    } while (inflater->avail_out == 0);
    remaining = 0;
    return false;
}

// zlib counts input in 32-bit units, so a string is fed to it in pieces.
constexpr std::size_t kPieceSize = std::size_t{1} << 30;

void Rewind(std::iostream& stream) {
    stream.clear();
    stream.seekg(0);
    stream.seekp(0);
    if (!stream) throw std::runtime_error("stream cannot be positioned");
}

std::string_view ReadChunk(std::istream& source, std::array<char, kChunkSize>& buffer) {
    source.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    if (source.bad()) throw std::runtime_error("stream cannot be read");
    return {buffer.data(), static_cast<std::size_t>(source.gcount())};
}

void Write(std::ostream& dest, std::string_view bytes) {
    dest.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!dest) throw std::runtime_error("stream cannot be written");
}

} // namespace

std::string CompressString(std::string_view text) {
    if (text.empty()) return {};
    std::string result;
    result.reserve(compressBound(static_cast<uLong>(std::min(text.size(), kPieceSize))));
    Deflater deflater;
    const auto append = [&](std::string_view bytes) { result.append(bytes); };
    do {
        const auto piece = text.substr(0, kPieceSize);
        text.remove_prefix(piece.size());
        DeflateInto(deflater, piece, text.empty(), append);
    } while (!text.empty());
    return result;
}

std::string DecompressString(std::string_view text) {
    std::string result;
    if (text.empty()) return result;
    Inflater inflater;
    const auto append = [&](std::string_view bytes) { result.append(bytes); };
    std::size_t remaining = 0;
    while (!text.empty()) {
        const auto piece = text.substr(0, kPieceSize);
        text.remove_prefix(piece.size());
        if (InflateInto(inflater, piece, remaining, append)) break;
    }
    return result;
}

bool CompressStreamFast(std::iostream& source, std::iostream& dest) {
    try {
        Rewind(source);
        Rewind(dest);
        Deflater deflater;
        std::array<char, kChunkSize> buffer{};
        const auto write = [&](std::string_view bytes) { Write(dest, bytes); };
        for (;;) {
            const auto chunk = ReadChunk(source, buffer);
            const bool last = source.eof();
            DeflateInto(deflater, chunk, last, write);
            if (last) break;
        }
        dest.flush();
        return static_cast<bool>(dest);
    } catch (const std::exception&) {
        return false;
    }
}

bool DecompressStream(std::iostream& source, std::iostream& dest) {
    try {
        Rewind(source);
        Rewind(dest);
        Inflater inflater;
        std::array<char, kChunkSize> buffer{};
        const auto write = [&](std::string_view bytes) { Write(dest, bytes); };
        for (;;) {
            const auto chunk = ReadChunk(source, buffer);
            std::size_t remaining = 0;
            if (InflateInto(inflater, chunk, remaining, write)) {
                // Leave the source just after the compressed data, for whatever follows it.
                source.clear();
                source.seekg(-static_cast<std::streamoff>(remaining), std::ios::cur);
                dest.flush();
                return static_cast<bool>(source) && static_cast<bool>(dest);
            }
            if (source.eof()) return false; // cut off before the end mark
        }
    } catch (const std::exception&) {
        return false;
    }
}

bool DecompressFile(const std::filesystem::path& sourceFile, const std::filesystem::path& destFile) {
    try {
        std::error_code error;
        if (!std::filesystem::is_regular_file(sourceFile, error)) return false;
        std::fstream source(sourceFile, std::ios::in | std::ios::binary);
        std::fstream dest(destFile, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
        if (!source || !dest) return false;
        if (!DecompressStream(source, dest)) return false;
        dest.close();
        return !dest.fail();
    } catch (const std::exception&) {
        return false;
    }
}
