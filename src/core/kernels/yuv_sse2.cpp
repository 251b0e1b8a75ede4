// The YUV vector kernel of every x86 build: 16 bytes a step.
#include <emmintrin.h>

#include "core/kernels/kernels.h"
#include "core/kernels/yuv_rows.h"

namespace veilwash {
namespace {

#include "core/kernels/sse2_traits.h"

#include "core/kernels/yuv_body.h"

}  // namespace

void fadeYuvRowSse2(const YuvPlan& plan, SampleOrder order, const std::uint8_t* src,
                    std::uint8_t* dst, std::size_t bytes) {
    fadeYuvRow<Sse2>(plan, order, src, dst, bytes);
}

}  // namespace veilwash
