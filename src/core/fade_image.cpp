#include "core/fade_image.h"

#include "core/row_at.h"

namespace veilwash {

void fadeImage(const FadePlan& plan, const std::uint8_t* src, std::ptrdiff_t srcStride,
               std::uint8_t* dst, std::ptrdiff_t dstStride, std::int32_t width, std::int32_t height,
               std::size_t frameBytes) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    if (rowBytes == 0 || height <= 0) {
        return;  // no bytes, however many rows
    }
    if (plan.kind == PlanKind::Copy && src == dst && srcStride == dstStride) {
        return;  // in place, a copy changes nothing (and memcpy onto itself is undefined)
    }
    const std::size_t bytes = rowBytes * static_cast<std::size_t>(height);
    const Stores stores = storesFor(frameBytes > bytes ? frameBytes : bytes, dst, dstStride);
    const RowKernel kernel = plan.kernel;
    // Rows that follow one another are one long row: a kernel sets up its
    // constants once, and a small frame feels that.
    const auto packed = static_cast<std::ptrdiff_t>(rowBytes);
    if (srcStride == packed && dstStride == packed) {
        kernel(plan, src, dst, bytes, stores);
        finishStores(stores);
        return;
    }
    for (std::int32_t r = 0; r < height; ++r) {
        kernel(plan, rowAt(src, r, srcStride), rowAt(dst, r, dstStride), rowBytes, stores);
    }
    finishStores(stores);
}

}  // namespace veilwash
