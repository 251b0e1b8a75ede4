#include "timing.h"

#include <cmath>
#include <limits>

namespace vwrender {

double frameTime(std::int64_t index, double fps) { return static_cast<double>(index) / fps; }

std::int64_t clipFrameCount(double duration, double fps) {
    const double estimate = std::floor(duration * fps);
    if (!(estimate < 1e15)) {
        return std::numeric_limits<std::int64_t>::max();
    }
    // The product may round either way; the times themselves decide.
    std::int64_t last = estimate > 0.0 ? static_cast<std::int64_t>(estimate) : 0;
    while (frameTime(last + 1, fps) <= duration) {
        ++last;
    }
    while (last > 0 && frameTime(last, fps) > duration) {
        --last;
    }
    return last + 1;
}

std::vector<std::int64_t> evenlySpaced(std::int64_t frames, std::int32_t tiles) {
    std::vector<std::int64_t> picks;
    if (tiles <= 1 || frames <= 1) {
        picks.push_back(0);
        return picks;
    }
    if (frames <= tiles) {
        for (std::int64_t i = 0; i < frames; ++i) {
            picks.push_back(i);
        }
        return picks;
    }
    const std::int64_t steps = tiles - 1;
    for (std::int64_t k = 0; k < tiles; ++k) {
        picks.push_back((k * (frames - 1) + steps / 2) / steps);
    }
    return picks;
}

}  // namespace vwrender
