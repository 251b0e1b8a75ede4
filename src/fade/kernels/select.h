// The fastest kernel that is exact for a plan on this processor.
#pragma once

#include "fade/kernels/cpu.h"
#include "fade/kernels/kernels.h"

namespace veilwash {

RowKernel chooseKernel(const FadePlan& plan, Simd simd);

// Called once the last row of a frame is written.
void finishFrame(const FadePlan& plan);

}  // namespace veilwash
