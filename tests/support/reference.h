// The fade as a host expects it, written from the documented formula: the
// factor in IEEE double, each scaled byte truncated, products outside the
// byte saturating (NaN gives 0). Tests compare whole frames against it.
#pragma once

#include <cstdint>
#include <vector>

namespace vwtest {

struct ModuleParams {
    double duration = -1.0;
    bool fadein = true;
    bool alphafade = false;
};

double moduleFactor(const ModuleParams& fade, double time);
std::uint8_t fadedByte(std::uint8_t value, double factor);

// `height` rows of `width` pixels starting `stride` bytes apart, packed.
std::vector<std::uint8_t> packRows(const std::uint8_t* rowZero, std::int32_t width,
                                   std::int32_t height, std::int32_t stride);

// The frame the module must render at `time` from `packed` input rows.
std::vector<std::uint8_t> fadedFrame(std::vector<std::uint8_t> packed, const ModuleParams& fade,
                                     double time);

}  // namespace vwtest
