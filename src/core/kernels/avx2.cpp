// 32 bytes a step, chosen at run time where the processor has AVX2. This file
// alone is compiled for AVX2, and it includes no inline function that other
// files share, so no AVX2 code can leak into the baseline.
#include <immintrin.h>

#include <cstring>

#include "core/kernels/kernels.h"

namespace veilwash {
namespace {

#include "core/kernels/avx2_traits.h"

#include "core/kernels/scale_body.h"

}  // namespace

void fadeRowAvx2(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
                 std::size_t bytes, Stores stores) {
    fadeRow<Avx2>(plan, src, dst, bytes, stores);
}

}  // namespace veilwash
