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
//
// A caller that fades a frame in slices passes the frame's bytes as
// `frameBytes`, so that each slice writes as the whole frame would (a large
// frame streams past the caches, in every slice alike); the rows' own bytes
// count when larger. Streaming stores are fenced before the call returns, on
// the calling thread, so a slice's stores are ordered before its thread
// reports it done.
void fadeImage(const FadePlan& plan, const std::uint8_t* src, std::ptrdiff_t srcStride,
               std::uint8_t* dst, std::ptrdiff_t dstStride, std::int32_t width, std::int32_t height,
               std::size_t frameBytes = 0);

}  // namespace veilwash
