// Baseline of every x86 build: 16 bytes a step.
#include <emmintrin.h>

#include <cstring>

#include "core/kernels/kernels.h"

namespace veilwash {
namespace {

#include "core/kernels/sse2_traits.h"

#include "core/kernels/scale_body.h"

}  // namespace

void fadeRowSse2(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
                 std::size_t bytes, Stores stores) {
    fadeRow<Sse2>(plan, src, dst, bytes, stores);
}

}  // namespace veilwash
