// The YUV vector kernel, 32 bytes a step, where the processor has AVX2.
// This file alone is compiled for AVX2 and shares no inline function.
#include <immintrin.h>

#include "core/kernels/kernels.h"
#include "core/kernels/yuv_rows.h"

namespace veilwash {
namespace {

#include "core/kernels/avx2_traits.h"

#include "core/kernels/yuv_body.h"

}  // namespace

void fadeYuvRowAvx2(const YuvPlan& plan, SampleOrder order, const std::uint8_t* src,
                    std::uint8_t* dst, std::size_t bytes) {
    fadeYuvRow<Avx2>(plan, order, src, dst, bytes);
}

}  // namespace veilwash
