// The YUV fade core: the samples of one plane, or of packed rows, faded into
// a destination the caller owns. Hosts call it once per plane (I420: Y,
// then U and V as chroma planes; NV12: Y, then UV as one chroma plane).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kernels/yuv_plan.h"

namespace veilwash {

// Fades `rows` rows of `rowBytes` bytes from `src` (rows `srcStride` bytes
// apart, negative or zero strides allowed) into `dst` (rows `dstStride`
// bytes apart), each row's samples of the kinds `order` gives, from its
// first byte. `src == dst` with equal strides fades in place. Neither
// count may be negative.
void fadeSamples(const YuvPlan& plan, SampleOrder order, const std::uint8_t* src,
                 std::ptrdiff_t srcStride, std::uint8_t* dst, std::ptrdiff_t dstStride,
                 std::int32_t rowBytes, std::int32_t rows);

}  // namespace veilwash
