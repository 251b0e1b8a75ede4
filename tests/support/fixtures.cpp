/*
 * Builds test pictures with any row stride and drives one filter instance through the module's
 * entry points. An Image hands its row zero and stride to Filter::bind; Filter::render then gives
 * the status, address and stride of the frame, and frameBytes copies its bytes for comparison. The
 * calls share the table from api(), so the first Filter loads the module if nothing has done so
 * before.
 */
#include "support/fixtures.h"

#include <cstdlib>
#include <cstring>

#include "support/reference.h"

namespace vwtest {

Image::Image(std::int32_t width, std::int32_t height, std::int32_t stride)
    : width_(width), height_(height), stride_(stride) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    // The last row needs only its pixels, not a whole stride. Width 2, height 3 and stride -12
    // give a span of 24 and, with 8 row bytes and the spare one, 33 bytes.
    const std::size_t span = height > 0 ? static_cast<std::size_t>(height - 1) *
                                              static_cast<std::size_t>(std::abs(stride))
                                        : 0;
    bytes_.assign(span + rowBytes + 1, 0xEE);  // never empty, so rowZero is never null
    // With a negative stride the rows run backwards through the buffer: in that example row 0
    // starts at byte 24 and row 2 at byte 0.
    rowZeroOffset_ = stride < 0 ? span : 0;
}

std::uint8_t* Image::row(std::int32_t r) {
    return bytes_.data() + rowZeroOffset_ + static_cast<std::ptrdiff_t>(r) * stride_;
}

const std::uint8_t* Image::row(std::int32_t r) const {
    return bytes_.data() + rowZeroOffset_ + static_cast<std::ptrdiff_t>(r) * stride_;
}

void Image::fillPattern(std::uint32_t seed) {
    std::uint32_t x = seed * 2654435761u + 12345u;
    for (std::int32_t r = 0; r < height_; ++r) {
        std::uint8_t* p = row(r);
        for (std::int32_t i = 0; i < width_ * 4; ++i) {
            // Unsigned arithmetic wraps, so a seed gives the same bytes on every platform. With
            // stride 0 the rows share their bytes and the last one written stays.
            x = x * 1664525u + 1013904223u;
            p[i] = static_cast<std::uint8_t>(x >> 24);
        }
    }
}

void Image::fillPixel(const std::uint8_t rgba[4]) {
    for (std::int32_t r = 0; r < height_; ++r) {
        for (std::int32_t i = 0; i < width_; ++i) {
            std::memcpy(row(r) + i * 4, rgba, 4);
        }
    }
}

std::vector<std::uint8_t> Image::packedRows() const {
    return packRows(rowZero(), width_, height_, stride_);
}

std::vector<std::uint8_t> frameBytes(const Frame& frame, std::int32_t rows) {
    // Needs a frame whose status is 0: the sentinel stride of a refused one is negative and would
    // become a huge size here.
    const std::size_t n = static_cast<std::size_t>(frame.stride) * static_cast<std::size_t>(rows);
    return std::vector<std::uint8_t>(frame.data, frame.data + n);
}

unsigned char* const Filter::kUnwrittenFrame =
    reinterpret_cast<unsigned char*>(static_cast<std::uintptr_t>(0x5A5A5A50u));

Filter::Filter() { api().initInfoStore(&store_); }
Filter::~Filter() { api().releaseInfoStore(store_); }

void Filter::set(const char* name, const char* value) { api().setParam(store_, name, value); }

void Filter::setSize(std::int32_t width, std::int32_t height) {
    set("width", std::to_string(width).c_str());
    set("height", std::to_string(height).c_str());
}

std::int32_t Filter::bind(const Image& image) {
    return api().setInputImage(store_, 0, 0.0, image.width(), image.height(), image.rowZero(),
                               image.stride());
}

Frame Filter::render(double time) {
    Frame f{0, kUnwrittenFrame, kUnwrittenStride};
    f.status = api().beginReadFrame(store_, time, &f.data, &f.stride);
    return f;
}

std::string Filter::error() const { return api().getLastError(store_); }

}  // namespace vwtest
