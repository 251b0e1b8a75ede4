// Every text a refusal can leave in the error text, in one place.
#pragma once

namespace veilwash::messages {

inline constexpr const char kBadIndex[] = "veilwash: index can only be 0 for this filter";
inline constexpr const char kOtherDimensions[] =
    "veilwash: input image has other dimensions than previous settings";
inline constexpr const char kNullImage[] = "veilwash: input image is NULL";
inline constexpr const char kNotBound[] = "input picture has not been set";
inline constexpr const char kNegativeSize[] =
    "veilwash: frame width and height must not be negative";
inline constexpr const char kSizeChanged[] =
    "veilwash: frame size differs from the bound input image";
inline constexpr const char kNoFrameBuffer[] = "veilwash: cannot allocate the frame buffer";

}  // namespace veilwash::messages
