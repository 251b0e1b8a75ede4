// The project's own sample picture: colour bars, a grey ramp and a hue sweep,
// a band whose alpha falls from opaque to clear, and a circle to show the
// geometry. Made from nothing but its size, the same on every build.
#pragma once

#include <cstdint>

#include "image.h"

namespace vwrender {

constexpr std::int32_t kTestCardWidth = 320;
constexpr std::int32_t kTestCardHeight = 180;

Image makeTestCard(std::int32_t width = kTestCardWidth, std::int32_t height = kTestCardHeight);

}  // namespace vwrender
