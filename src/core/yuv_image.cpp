/*
 * Applies a prepared plan to a whole image by the shortest route its tables and strides permit: no
 * work or plain row copies when every kind in the order is an identity, one kernel call when the
 * rows are contiguous, otherwise one call per row.
 */
#include "core/yuv_image.h"

#include <cstring>

#include "core/row_at.h"

namespace veilwash {
namespace {

bool keepsEverySample(const YuvPlan& plan, SampleOrder order) {
    for (int k = 0; k < order.period; ++k) {
        if (!plan.copy[static_cast<int>(order.kinds[k])]) return false;
    }
    return true;
}

}  // namespace

void fadeSamples(const YuvPlan& plan, SampleOrder order, const std::uint8_t* src,
                 std::ptrdiff_t srcStride, std::uint8_t* dst, std::ptrdiff_t dstStride,
                 std::int32_t rowBytes, std::int32_t rows) {
    // Must precede the cast below, which would turn a negative count into a huge size.
    if (rowBytes <= 0 || rows <= 0) {
        return;
    }
    const auto bytes = static_cast<std::size_t>(rowBytes);
    if (keepsEverySample(plan, order)) {
        if (src == dst && srcStride == dstStride) return;  // in place: nothing moves
        for (std::int32_t r = 0; r < rows; ++r) {
            std::memcpy(rowAt(dst, r, dstStride), rowAt(src, r, srcStride), bytes);
        }
        return;
    }
    const YuvRowKernel kernel = plan.kernel;
    // Packed rows whose length keeps the order's phase are one long row.
    const auto packed = static_cast<std::ptrdiff_t>(bytes);
    // At period 4, packed rows of 6 bytes would start the second row at kinds[2], so they go row
    // by row.
    if (srcStride == packed && dstStride == packed && bytes % order.period == 0) {
        kernel(plan, order, src, dst, bytes * static_cast<std::size_t>(rows));
        return;
    }
    for (std::int32_t r = 0; r < rows; ++r) {
        kernel(plan, order, rowAt(src, r, srcStride), rowAt(dst, r, dstStride), bytes);
    }
}

}  // namespace veilwash
