// The fade core: one image faded into a destination the caller owns. The
// module's frames and the frei0r plug-in both come through here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kernels/plan.h"

namespace veilwash {

// Fades `height` rows of `width` pixels from `src` (rows `srcStride` bytes
// apart, negative or zero strides allowed) into `dst` (rows `dstStride`
// bytes apart), in one pass: each source row is read once and its faded copy
// written once. `src == dst` with equal strides fades in place. Width and
// height must not be negative. The plan's kernel, of its level, runs.
void fadeImage(const FadePlan& plan, const std::uint8_t* src, std::ptrdiff_t srcStride,
               std::uint8_t* dst, std::ptrdiff_t dstStride, std::int32_t width,
               std::int32_t height);

}  // namespace veilwash
