/*
 * Computes the expected YUV frame byte by byte. yuyvKinds or i420Kinds labels the bytes of a
 * packed frame, and fadedSamples walks frame and labels in step, handing each pair to fadedSample.
 * Only the index ties a byte to its label, so both must use the same layout.
 */
#include "support/yuv_reference.h"

#include <cmath>
#include <cstddef>

#include "support/reference.h"

namespace vwtest {

std::uint8_t fadedSample(std::uint8_t value, SampleKind kind, const YuvFade& fade) {
    if (kind == SampleKind::Padding) return value;
    if ((kind == SampleKind::Alpha) != fade.alphafade) return value;
    if (kind == SampleKind::Alpha) return fadedByte(value, fade.factor);
    const double black = kind == SampleKind::Chroma ? 128.0 : (fade.fullRange ? 0.0 : 16.0);
    const double product = (value - black) * fade.factor;
    if (std::isnan(product)) return static_cast<std::uint8_t>(black);
    // Truncating the distance rounds toward black from both sides: chroma 100 at factor 0.3 moves
    // by -8.4, cut to -8, and gives 120, where rounding down would give 119.
    const double moved = black + std::trunc(product);
    if (moved <= 0.0) return 0;
    if (moved >= 255.0) return 255;
    return static_cast<std::uint8_t>(moved);
}

std::vector<SampleKind> yuyvKinds(std::int32_t width, std::int32_t height) {
    std::vector<SampleKind> kinds;
    // Counted in 64 bits, as the byte count can pass the 32-bit range.
    for (std::int64_t i = 0; i < std::int64_t{width} * 2 * height; ++i) {
        kinds.push_back(i % 2 == 0 ? SampleKind::Luma : SampleKind::Chroma);
    }
    return kinds;
}

std::vector<SampleKind> i420Kinds(std::int32_t width, std::int32_t height) {
    const auto luma = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<SampleKind> kinds(luma, SampleKind::Luma);
    kinds.resize(luma + luma / 2, SampleKind::Chroma);
    return kinds;
}

std::vector<std::uint8_t> fadedSamples(std::vector<std::uint8_t> frame,
                                       const std::vector<SampleKind>& kinds, const YuvFade& fade) {
    for (std::size_t i = 0; i < frame.size() && i < kinds.size(); ++i) {
        frame[i] = fadedSample(frame[i], kinds[i], fade);
    }
    return frame;
}

}  // namespace vwtest
