// The YUV vector kernel of every x86 build: 16 bytes a step.
#include <emmintrin.h>

#include "fade/kernels/kernels.h"
#include "fade/kernels/yuv_rows.h"

namespace veilwash {
namespace {

#include "fade/kernels/sse2_traits.h"

#include "fade/kernels/yuv_body.h"

}  // namespace

void fadeYuvRowSse2(const YuvPlan& plan, SampleOrder order, const std::uint8_t* src,
                    std::uint8_t* dst, std::size_t bytes) {
    fadeYuvRow<Sse2>(plan, order, src, dst, bytes);
}

}  // namespace veilwash
