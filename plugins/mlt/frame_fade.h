// One MLT frame's image faded in the format it already has, in slices.
#pragma once

#include <cstdint>

extern "C" {
#include <framework/mlt.h>
}

namespace vwmlt {

// How one frame is faded: its factor, what it scales, in how many slices.
struct FrameFadeSettings {
    double factor;
    bool alphaOnly;
    bool fullRange;  // the frame's YUV uses 0..255
    int threads;     // 0: every slice MLT runs; 1: this thread; n: that many slices
};

// Whether the service renders `format` itself, at any size.
bool isNative(mlt_image_format format);

// Fades `image` (the frame's own, writable) in place; an alpha fade of a
// format without alpha bytes scales the frame's alpha plane, made opaque
// first where it has none. False, with nothing changed, for a format it does
// not render.
bool fadeFrame(mlt_frame frame, std::uint8_t* image, mlt_image_format format, int width, int height,
               const FrameFadeSettings& settings);

}  // namespace vwmlt
