// The texts a refusal must leave for mfilter_getLastError, as a host reads
// them in the header's table; written here, not taken from the module, so
// that a change of wording there fails the tests.
#pragma once

namespace vwtest::messages {

inline constexpr char kBadIndex[] = "veilwash: index can only be 0 for this filter";
inline constexpr char kOtherDimensions[] =
    "veilwash: input image has other dimensions than previous settings";
inline constexpr char kNullImage[] = "veilwash: input image is NULL";
inline constexpr char kNotBound[] = "input picture has not been set";
inline constexpr char kNegativeSize[] = "veilwash: frame width and height must not be negative";
inline constexpr char kSizeChanged[] = "veilwash: frame size differs from the bound input image";
inline constexpr char kNoFrameBuffer[] = "veilwash: cannot allocate the frame buffer";

}  // namespace vwtest::messages
