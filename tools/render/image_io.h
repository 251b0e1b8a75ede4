// Pictures in and out: PNG, JPEG, BMP and TGA become packed RGBA, and
// frames become PNG (or, for tests and samples, the other formats).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files.h"
#include "image.h"
#include "veilwash.h"

namespace vwrender {

enum class Format { Png, Jpeg, Bmp, Tga };

// The module's largest frame (VEILWASH_MAX_PIXELS, VEILWASH_MAX_ROW_BYTES);
// throws Failure for a larger one, one of more than `maxPixels`, or one
// with no pixels.
constexpr std::int64_t kMaxPixels = VEILWASH_MAX_PIXELS - 1;
void checkFitsModule(std::int32_t width, std::int32_t height, const std::string& name,
                     std::int64_t maxPixels = kMaxPixels);

// A picture file ("-": standard input, or a device), converted to RGBA.
// What is read is bounded by what a picture of the size its header gives
// can hold, and the size by what the module takes.
Image readPicture(const std::string& path);
Image readPicture(Input& in);

// Exactly one raw RGBA frame of width x height pixels.
Image readRawFrame(Input& in, std::int32_t width, std::int32_t height);

// The whole of one picture file; one that claims more than `maxPixels` is
// refused before it is decoded.
Image decodePicture(const std::vector<std::uint8_t>& bytes, const std::string& name,
                    std::int64_t maxPixels = kMaxPixels);
std::vector<std::uint8_t> encodePicture(const FrameView& frame, Format format);

inline FrameView view(const Image& image) {
    return FrameView{image.rgba.data(), image.stride(), image.width, image.height};
}

}  // namespace vwrender
