// Baseline of every x86 build: 16 bytes a step.
#include <emmintrin.h>

#include "fade/kernels/kernels.h"

namespace veilwash {
namespace {

#include "fade/kernels/sse2_traits.h"

#include "fade/kernels/affine_body.h"

}  // namespace

void fadeRowSse2(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
                 std::size_t bytes) {
    fadeRow<Sse2>(plan, src, dst, bytes);
}

void finishStreaming() { _mm_sfence(); }

}  // namespace veilwash
