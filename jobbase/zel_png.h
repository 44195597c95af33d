#pragma once

// A PNG picture held as its file bytes, checked when it is taken: signature, chunk order and checksums, header
// values and the size of the decompressed image data. Widget-free, so that a language file is checked where no
// display exists; the widgets decode the bytes they are given (QImage::fromData).

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

class EZelPngError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TZelPngImage {
public:
    // Throws EZelPngError, leaving the picture as it was, when bytes are not a complete PNG picture.
    void LoadFromBytes(std::string_view bytes);
    void Clear();

    [[nodiscard]] bool Empty() const { return bytes_.empty(); }
    [[nodiscard]] const std::string& Bytes() const { return bytes_; }
    [[nodiscard]] std::uint32_t Width() const { return width_; }
    [[nodiscard]] std::uint32_t Height() const { return height_; }

    friend bool operator==(const TZelPngImage&, const TZelPngImage&) = default;

private:
    std::string bytes_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};
