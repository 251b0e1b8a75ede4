/*
 * Converts between frame indices and times by plain arithmetic: frameTime alone says when a frame
 * falls, and clipFrameCount tests its estimate against it.
 */
#include "timing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vwrender {

double frameTime(std::int64_t index, double fps) { return static_cast<double>(index) / fps; }

std::int64_t clipFrameCount(double duration, double fps) {
    const double estimate = std::floor(duration * fps);
    // Negated so that NaN also returns here; converting NaN or a huge double to an integer would
    // be undefined.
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
    const std::int64_t n =
        std::min<std::int64_t>(std::max(tiles, 1), std::max<std::int64_t>(frames, 1));
    std::vector<std::int64_t> picks{0};
    for (std::int64_t k = 1; k < n; ++k) {
        // Adding half the divisor rounds to nearest: 11 frames and 4 tiles give 0, 3, 7, 10. With
        // n = 1 the loop never divides.
        picks.push_back((k * (frames - 1) + (n - 1) / 2) / (n - 1));
    }
    return picks;
}

}  // namespace vwrender
