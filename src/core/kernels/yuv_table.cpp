// The baseline YUV kernel, for every processor.
#include "core/kernels/yuv_rows.h"

namespace veilwash {
namespace {

// Each position's table is looked up once, before the loop, so a byte costs one load from its own
// table.
template <int Period>
void lookUp(const YuvPlan& plan, SampleOrder order, const std::uint8_t* src, std::uint8_t* dst,
            std::size_t bytes) {
    const std::uint8_t* t[Period];
    for (int k = 0; k < Period; ++k) t[k] = plan.table[static_cast<int>(order.kinds[k])];
    std::size_t i = 0;
    for (; i + Period <= bytes; i += Period) {
        for (int k = 0; k < Period; ++k) dst[i + k] = t[k][src[i + k]];
    }
    // Here i is a multiple of Period, so the kinds restart at 0: with 7 bytes and period 4, bytes
    // 4 to 6 use t[0] to t[2].
    for (int k = 0; i < bytes; ++i, ++k) dst[i] = t[k][src[i]];
}

}  // namespace

void fadeYuvRowTable(const YuvPlan& plan, SampleOrder order, const std::uint8_t* src,
                     std::uint8_t* dst, std::size_t bytes) {
    switch (order.period) {
    case 1:
        lookUp<1>(plan, order, src, dst, bytes);
        break;
    case 2:
        lookUp<2>(plan, order, src, dst, bytes);
        break;
    // Every period but 1 and 2 is read as 4, so all four kinds must be meaningful.
    default:
        lookUp<4>(plan, order, src, dst, bytes);
        break;
    }
}

}  // namespace veilwash
