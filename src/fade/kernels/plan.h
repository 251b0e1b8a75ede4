// What one frame's fade does to each byte value, and how a kernel may
// compute it. Built once per frame from the exact formula.
#pragma once

#include <cstddef>
#include <cstdint>

namespace veilwash {

enum class PlanKind : std::uint8_t {
    Copy,    // every scaled byte keeps its value
    Affine,  // the vector formula below, with a few patched values
    Table,   // only the table will do
};

struct FadePlan {
    PlanKind kind;
    // The answer for every byte value: the exact formula, nothing else.
    std::uint8_t table[256];

    // Affine: (v * multiplierHigh + ((v * multiplierLow) >> 16)) >> 8, which
    // is v * m / 2^24 rounded down for m = multiplierHigh * 2^16 + low,
    // then `patches` values whose result is moved by a delta (mod 256).
    std::uint16_t multiplierHigh;
    std::uint16_t multiplierLow;
    static constexpr int kMaxPatches = 8;
    int patches;
    std::uint8_t patchValue[kMaxPatches];
    std::uint8_t patchDelta[kMaxPatches];

    // Alpha alone is scaled, or the three colour bytes.
    bool alphaOnly;

    // Large frames bypass the cache on the way out, as a large memcpy does.
    bool streamStores;
};

FadePlan makePlan(double factor, bool alphaOnly);

}  // namespace veilwash
