// The fastest kernel that is exact for a plan on this processor.
#pragma once

#include "fade/kernels/cpu.h"
#include "fade/kernels/kernels.h"

namespace veilwash {

RowKernel chooseKernel(const FadePlan& plan, Simd simd);

}  // namespace veilwash
