// The row kernel of a plan's kind on this processor's level.
#pragma once

#include "core/kernels/cpu.h"
#include "core/kernels/kernels.h"

namespace veilwash {

// A kind the level has no loop for (a plan made for another level) gets the
// table, which is exact for every plan.
RowKernel chooseKernel(const FadePlan& plan, Simd simd);

}  // namespace veilwash
