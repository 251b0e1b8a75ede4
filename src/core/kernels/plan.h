// What one frame's fade does to each byte value, and which kernel computes
// it. Built once per frame from the exact formula.
//
// The interface every kernel family follows: makePlan tabulates the formula,
// fits each vector method against the table and keeps, by the measured
// costs of cost.h, the cheapest method that is exact for all 256 values at
// the plan's level; the plan then holds that level and the row kernel
// (kernels.h) that runs its kind there, from the table of levels
// (levels.h). A kernel takes the plan, the rows and the stores the frame
// chose (store_policy.h). A new pixel layout adds its kinds here, a loop per
// kind in its kernel body and a cost in each row of cost.cpp; a new level
// adds a row to the table and its cost rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kernels/cpu.h"
#include "core/kernels/store_policy.h"

namespace veilwash {

enum class PlanKind : std::uint8_t {
    Copy,                // every scaled byte keeps its value
    Scale,               // the fixed-point product alone is exact
    ScalePatched,        // the product, then a few values moved by their delta
    ScaleLookupPatched,  // the product, then values moved by their delta, found by a lookup
    ScaleRoundedUp,      // the product, one more for the values of a set
    Table,               // the table alone, byte by byte or as one 256-entry lookup
};
inline constexpr int kPlanKinds = 6;

const char* planKindName(PlanKind kind);

struct FadePlan;
// Copies `bytes` bytes (whole pixels) of one input row into the frame and
// fades them as the plan says, in one pass, writing with the stores the
// frame chose (Streaming only for a 4-byte aligned `dst`).
using RowKernel = void (*)(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
                           std::size_t bytes, Stores stores);

struct FadePlan {
    PlanKind kind;
    // The level the plan was made for, and its kernel for the kind there.
    Simd level;
    RowKernel kernel;
    // The answer for every byte value: the exact formula, nothing else.
    std::uint8_t table[256];

    // The fixed-point product: ((v << shift) * multiplier) >> 16, saturated
    // at 255. Shift 0 is a factor below 1; up to 8 scale up to 256. Each step
    // fits 16 bits, and consecutive fractions of denominators up to 255 lie
    // more than 2^-16 apart, so some multiplier rounds v * factor down
    // exactly for every v; what differs is where the double product rounded
    // up instead.
    std::uint16_t multiplier;
    std::uint8_t shift;

    // ScalePatched: the values whose table entry is the product moved by
    // `delta`, the same for each of them: +1 or -1.
    static constexpr int kMaxPatches = 12;
    int patches;
    std::int8_t delta;
    std::uint8_t patchValue[kMaxPatches];

    // ScaleLookupPatched: the values moved by `delta`, at most one for each
    // key, so that one 16-byte lookup names them all: the key of v is its
    // nibble from bit `lookupShift` (0 to 4), (v >> lookupShift) % 16, and
    // lookupValue[key] its value. A key that moves no value holds one of
    // another key; key 0 never holds 0.
    static constexpr int kMaxLookupShift = 4;
    std::uint8_t lookupShift;
    std::uint8_t lookupValue[16];

    // ScaleRoundedUp: the values whose delta is +1, as bits: value v = 16h + l
    // at bit h % 8 of roundedUp[16 * (h / 8) + l], for a byte lookup by the
    // value's low nibble.
    std::uint8_t roundedUp[32];

    // Alpha alone is scaled, or the three colour bytes.
    bool alphaOnly;
};

// The cheapest exact plan for kernels of this level.
FadePlan makePlan(double factor, bool alphaOnly, Simd simd);

// The plan as `kind` computes it, whatever it costs; `exact` is false, and
// the plan a table plan, where that kind cannot give the table's bytes. Its
// kernel is the level's for the kind, null where the level has no loop for
// it. For the benchmark's cost rows and the tests that hold each kind to the
// table.
FadePlan makePlanOfKind(double factor, bool alphaOnly, PlanKind kind, Simd simd, bool& exact);

// The product alone (Scale) or with its patches (ScalePatched), whichever
// gives the table's bytes, from one search; `exact` is false, and the plan a
// table plan, where neither does. For the YUV plans' product; its level is
// the scalar one.
FadePlan makeProductPlan(double factor, bool alphaOnly, bool& exact);

}  // namespace veilwash
