// What one frame's fade does to each byte value, and how a kernel may
// compute it. Built once per frame from the exact formula.
#pragma once

#include <cstddef>
#include <cstdint>

namespace veilwash {

enum class PlanKind : std::uint8_t {
    Copy,    // every scaled byte keeps its value
    Affine,  // the vector formula below, with a few patched values
    Table,   // only the table will do, or the formula with marked values
};

struct FadePlan {
    PlanKind kind;
    // The answer for every byte value: the exact formula, nothing else.
    std::uint8_t table[256];

    // Affine: ((v << shift) * multiplier) >> 16, saturated at 255, then
    // `patches` values whose result is moved by a delta (mod 256). Shift 0
    // is a factor below 1; up to 8 scale up to 256. Each step fits 16 bits,
    // and consecutive fractions of denominators up to 255 lie more than
    // 2^-16 apart, so some multiplier rounds v * factor down exactly for
    // every v; what differs is where the double product rounded up.
    std::uint16_t multiplier;
    std::uint8_t shift;
    static constexpr int kMaxPatches = 8;
    int patches;
    std::uint8_t patchValue[kMaxPatches];
    std::uint8_t patchDelta[kMaxPatches];

    // Table plans where every value that differs from the formula above (with
    // no patches) is one more: those values as bits, value v = 16h + l at bit
    // h % 8 of marks[16 * (h / 8) + l]. Kernels with a byte shuffle look
    // them up by the value's low nibble.
    bool marked;
    std::uint8_t marks[32];

    // Alpha alone is scaled, or the three colour bytes.
    bool alphaOnly;

    // Large frames bypass the cache on the way out, as a large memcpy does.
    bool streamStores;
};

FadePlan makePlan(double factor, bool alphaOnly);

}  // namespace veilwash
