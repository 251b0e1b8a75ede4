// Frames made by hand, as a producer hands them to a filter, and their
// image asked back.
#pragma once

#include <cstdint>
#include <vector>

extern "C" {
#include <framework/mlt.h>
}

namespace vwtest {

// A frame at `position` whose image is a copy of `picture`, in `format`.
mlt_frame handMadeFrame(const std::vector<std::uint8_t>& picture, mlt_image_format format,
                        int width, int height, mlt_position position);

// The frame's image asked for as rgba; null if MLT gave none, or another
// format.
const std::uint8_t* rgbaImage(mlt_frame frame, int width, int height);

}  // namespace vwtest
