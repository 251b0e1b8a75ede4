// Small fixtures for driving the module as a host: an image with any
// stride, and one filter instance.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/module.h"

namespace vwtest {

// `height` rows of `width` RGBA pixels whose starts lie `stride` bytes
// apart (zero and negative strides included); padding holds 0xEE.
class Image {
  public:
    Image(std::int32_t width, std::int32_t height, std::int32_t stride);
    static Image packed(std::int32_t width, std::int32_t height) {
        return Image(width, height, width * 4);
    }

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    std::int32_t stride() const { return stride_; }
    const std::uint8_t* rowZero() const { return bytes_.data() + rowZeroOffset_; }
    std::uint8_t* row(std::int32_t r);
    const std::uint8_t* row(std::int32_t r) const;

    // Fills every pixel byte with a value that depends on its place.
    void fillPattern(std::uint32_t seed = 1);
    void fillPixel(const std::uint8_t rgba[4]);
    // The rows as the frame must hold them before any fade: packed.
    std::vector<std::uint8_t> packedRows() const;
    const std::vector<std::uint8_t>& storage() const { return bytes_; }

  private:
    std::int32_t width_, height_, stride_;
    std::size_t rowZeroOffset_ = 0;
    std::vector<std::uint8_t> bytes_;
};

struct Frame {
    std::int32_t status;
    unsigned char* data;
    std::int32_t stride;
};

// One instance, released at the end of the test.
class Filter {
  public:
    Filter();
    ~Filter();
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    InfoStore* handle() const { return store_; }
    void set(const char* name, const char* value);
    void setSize(std::int32_t width, std::int32_t height);
    std::int32_t bind(const Image& image);
    // Out-parameters start as sentinels so that a refusal shows they stay.
    Frame render(double time);
    std::string error() const;

    static unsigned char* const kUnwrittenFrame;
    static constexpr std::int32_t kUnwrittenStride = -7777;

  private:
    InfoStore* store_ = nullptr;
};

// Copies the bytes of a rendered frame of `rows` rows.
std::vector<std::uint8_t> frameBytes(const Frame& frame, std::int32_t rows);

}  // namespace vwtest
