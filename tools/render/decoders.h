// The decoders behind decodePicture(), one per format. Each takes a whole
// file whose header has been checked, and returns its picture as RGBA of
// exactly width x height, or throws Failure naming `name` and the cause.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image.h"
#include "image_io.h"

namespace vwrender {

// A picture of width x height pixels to decode into; Failure naming `name`
// when there is no memory for it.
Image blankImage(std::int32_t width, std::int32_t height, const std::string& name);

#if defined(VEILWASH_RENDER_SYSTEM_CODECS)
// libpng and libjpeg-turbo, where the system has them.
Image decodePng(const std::vector<std::uint8_t>& bytes, const std::string& name);
Image decodeJpeg(const std::vector<std::uint8_t>& bytes, const std::string& name);
std::vector<std::uint8_t> encodePng(const FrameView& frame);
std::vector<std::uint8_t> encodeJpeg(const FrameView& frame, int quality);
#endif

// stb_image, for what no system library serves.
Image decodeStb(const std::vector<std::uint8_t>& bytes, const std::string& name);

// stb_image's own test for a TGA header, and the size it gives.
bool stbTgaInfo(const std::vector<std::uint8_t>& bytes, std::int32_t& width, std::int32_t& height);

}  // namespace vwrender
