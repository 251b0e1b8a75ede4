// What each kernel costs at each level, and the rule that picks the
// cheapest exact one for a plan.
#pragma once

#include "fade/kernels/cpu.h"
#include "fade/kernels/plan.h"

namespace veilwash {

// A 1920x1080 frame through each kernel, as a multiple of a memcpy of it, the
// medians of the benchmark's cost rows (bench/, "kernel costs"): Scale and
// ScalePatched by patch count (patched[0] is Scale), the rounded-up set and
// the table.
struct KernelCosts {
    double patched[FadePlan::kMaxPatches + 1];
    double roundedUp, table;
};
KernelCosts kernelCosts(Simd simd, bool alphaOnly);

// The cheapest kind among those exact for a factor: `patches` is the fewest
// patches the product needs (more than FadePlan::kMaxPatches when too many),
// `roundedUp` whether every one of them is a value rounded up.
PlanKind cheapestKind(Simd simd, bool alphaOnly, int patches, bool roundedUp);

}  // namespace veilwash
