// The fade arithmetic: the single definition every rendering path must match.
#pragma once

#include <cstdint>

namespace veilwash {

// The factor is formed once per frame and never clamped: times outside
// 0..duration, a zero or negative duration give factors outside 0..1.
inline double fadeFactor(double time, double duration, bool fadeIn) {
    const double q = time / duration;
    return fadeIn ? q : 1.0 - q;
}

// The plug-ins' fade at a host's time: the time since `start` held within
// the fade, so its first state before `start` (or at a time that is not a
// number), its last after the end, and its last state throughout when there
// is no fade (a duration of 0 or less, or not a number).
inline double heldFadeFactor(double time, double start, double duration, bool fadeIn) {
    if (!(duration > 0.0)) {
        return fadeFactor(1.0, 1.0, fadeIn);
    }
    double t = time - start;
    if (!(t > 0.0)) {
        t = 0.0;
    } else if (t > duration) {
        t = duration;
    }
    return fadeFactor(t, duration, fadeIn);
}

// The same held fade in integer nanoseconds (GStreamer's times): the time
// since `start` is taken and held in integers, exact where a double would
// round the difference of two large times, and only then divided. A time
// at or before `start` shows the first state, as does a host's "no time"
// given as 0.
inline double heldFadeFactorNs(std::uint64_t time, std::uint64_t start, std::uint64_t duration,
                               bool fadeIn) {
    if (duration == 0) {
        return fadeFactor(1.0, 1.0, fadeIn);
    }
    std::uint64_t t = time > start ? time - start : 0;
    if (t > duration) {
        t = duration;
    }
    return fadeFactor(static_cast<double>(t), static_cast<double>(duration), fadeIn);
}

// The byte as a double, times the factor, truncated. Products outside the
// byte's range saturate (and NaN gives 0), so no conversion is undefined.
inline std::uint8_t scaleByte(std::uint8_t value, double factor) {
    const double product = static_cast<double>(value) * factor;
    if (!(product > 0.0)) {
        return 0;
    }
    if (product >= 255.0) {
        return 255;
    }
    return static_cast<std::uint8_t>(product);
}

}  // namespace veilwash
