// Which frames a run renders. Frame i of a clip lies at i / fps, in double,
// and a clip holds every frame from time 0 up to and including the duration.
#pragma once

#include <cstdint>
#include <vector>

namespace vwrender {

double frameTime(std::int64_t index, double fps);

// Frames 0 .. n-1 with frameTime(i) <= duration; at least 1.
std::int64_t clipFrameCount(double duration, double fps);

// `tiles` indices spread evenly over frames 0 .. frames-1, first and last
// included; every frame when there are no more frames than tiles.
std::vector<std::int64_t> evenlySpaced(std::int64_t frames, std::int32_t tiles);

}  // namespace vwrender
