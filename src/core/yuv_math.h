// The YUV fade arithmetic: each colour sample moves toward its black level.
// Alpha samples follow the RGBA rule, scaleByte in fade_math.h.
#pragma once

#include <cstdint>

namespace veilwash {

// Limited range puts black luma at 16, full range at 0; chroma's neutral
// value is 128 in both.
enum class YuvRange : std::uint8_t { Limited, Full };

constexpr std::uint8_t lumaBlack(YuvRange range) { return range == YuvRange::Limited ? 16 : 0; }
constexpr std::uint8_t kChromaBlack = 128;

// black + trunc((value - black) * factor), the product in double, the sum
// clamped to 0..255. A NaN product gives black.
inline std::uint8_t fadeSample(std::uint8_t value, std::uint8_t black, double factor) {
    const double product = (static_cast<double>(value) - static_cast<double>(black)) * factor;
    if (product != product) {
        return black;
    }
    // Past ±255 every sum clamps alike, and the conversion stays defined.
    const double held = product > 255.0 ? 255.0 : (product < -255.0 ? -255.0 : product);
    const int sum = black + static_cast<int>(held);  // the conversion truncates toward 0
    return static_cast<std::uint8_t>(sum < 0 ? 0 : (sum > 255 ? 255 : sum));
}

}  // namespace veilwash
