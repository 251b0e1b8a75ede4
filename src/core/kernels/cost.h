// What each kernel costs at each level, and the rule that picks the
// cheapest exact one for a plan.
#pragma once

#include "core/kernels/cpu.h"
#include "core/kernels/plan.h"

namespace veilwash {

// A 1920x1080 frame through each kernel, as a multiple of a memcpy of it, the
// medians of the benchmark's cost rows (bench/, "cost rows"): the table,
// Scale and ScalePatched by patch count (patched[0] is Scale),
// ScaleLookupPatched with its key unshifted and shifted, and the rounded-up
// set. A level's row names only the kinds it has a loop for (levels.h); the
// rest stay 0 there, and kernelCosts gives them kNeverRuns.
struct KernelCosts {
    double table;
    double patched[FadePlan::kMaxPatches + 1] = {};
    double lookupPatched[2] = {};
    double roundedUp = 0.0;
};
inline constexpr double kNeverRuns = 1e9;

// One level's costs, colour and alpha.
struct LevelCosts {
    Simd level;
    KernelCosts colour, alpha;
};

// The level's costs, kNeverRuns for each kind it has no loop for.
KernelCosts kernelCosts(Simd simd, bool alphaOnly);

// Where in lookupPatched a lookup of this key's shift is: shifted keys pay
// for the shift.
inline int lookupCostIndex(int lookupShift) { return lookupShift > 0 ? 1 : 0; }

// Which vector kinds the product can be made exact with, for one factor.
struct ExactFits {
    // The fewest patches of one delta; more than FadePlan::kMaxPatches when
    // too many.
    int patches = FadePlan::kMaxPatches + 1;
    // A fit of one delta whose values a lookup key tells apart, and the
    // key's shift.
    bool lookup = false;
    int lookupShift = 0;
    // A fit whose values are all rounded up.
    bool roundedUp = false;
};

// The cheapest kind among those exact for a factor that the level runs.
PlanKind cheapestKind(Simd simd, bool alphaOnly, const ExactFits& fits);

}  // namespace veilwash
