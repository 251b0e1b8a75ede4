// Pictures in and out: PNG and JPEG become packed RGBA, read from their
// stream only as far as their decoder needs, and frames become PNG (or, for
// tests and samples, JPEG).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files.h"
#include "image.h"
#include "veilwash.h"

namespace vwrender {

enum class Format { Png, Jpeg };

// The module's largest frame (VEILWASH_MAX_PIXELS, VEILWASH_MAX_ROW_BYTES):
// no picture read may be larger.
constexpr std::int64_t kMaxPixels = VEILWASH_MAX_PIXELS - 1;

// What a picture may be: at most `maxPixels` by its header, which a few
// bytes can make huge; `scaleTo`, when not 0, lets a JPEG decode scaled
// down while its longer side stays at least that long.
struct ReadLimits {
    std::int64_t maxPixels = kMaxPixels;
    std::int32_t scaleTo = 0;
};

// A picture file ("-": standard input), converted to RGBA.
Image readPicture(const std::string& path);
Image readPicture(Input& in, const ReadLimits& limits);
// The same from bytes in memory, which `name` names in messages.
Image decodePicture(const std::vector<std::uint8_t>& bytes, const std::string& name,
                    const ReadLimits& limits = ReadLimits{});

// Exactly one raw RGBA frame of width x height pixels.
Image readRawFrame(Input& in, std::int32_t width, std::int32_t height);

std::vector<std::uint8_t> encodePicture(const FrameView& frame, Format format);

inline FrameView view(const Image& image) {
    return FrameView{image.rgba.data(), image.stride(), image.width, image.height};
}

}  // namespace vwrender
