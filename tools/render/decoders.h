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

// Whether stb_image knows the format (of those it decodes here), and the
// size its header gives.
bool stbInfo(const std::vector<std::uint8_t>& bytes, std::int32_t& width, std::int32_t& height);

// A 16-bit sample as the nearest 8-bit one.
inline std::uint8_t roundTo8Bits(std::uint16_t v) {
    return static_cast<std::uint8_t>((std::uint32_t{v} * 255 + 32767) / 65535);
}

#if defined(VEILWASH_RENDER_SYSTEM_CODECS)
// The EXIF orientation of a JPEG (1 to 8), 1 when it has none.
int jpegOrientation(const std::vector<std::uint8_t>& bytes);
#endif

}  // namespace vwrender
