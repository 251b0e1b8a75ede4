// The YUV fade as a host expects it, written from the documented formula
// with no table: each colour sample moves toward its black level,
// black + trunc((sample - black) x factor) in IEEE double, clamped to 0..255,
// NaN giving black; alpha scales as the RGBA alpha byte does.
#pragma once

#include <cstdint>
#include <vector>

namespace vwtest {

enum class SampleKind : std::uint8_t { Luma, Chroma, Alpha, Padding };

struct YuvFade {
    double factor = 1.0;
    bool fullRange = false;  // luma's black at 0, not 16
    bool alphafade = false;
};

std::uint8_t fadedSample(std::uint8_t value, SampleKind kind, const YuvFade& fade);

// The kind of every byte of a packed frame: 4:2:2 as Y U Y V (rows of
// 2 x width bytes), and planar 4:2:0 (Y, then U and V, each a quarter,
// even sizes).
std::vector<SampleKind> yuyvKinds(std::int32_t width, std::int32_t height);
std::vector<SampleKind> i420Kinds(std::int32_t width, std::int32_t height);

std::vector<std::uint8_t> fadedSamples(std::vector<std::uint8_t> frame,
                                       const std::vector<SampleKind>& kinds, const YuvFade& fade);

}  // namespace vwtest
