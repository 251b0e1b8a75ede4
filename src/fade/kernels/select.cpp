/*
 * Picks the row function for a plan from its kind and the processor's level, and fences streamed
 * output at the end of a frame.
 */
#include "fade/kernels/select.h"

#include <cstring>

namespace veilwash {
namespace {

void copyRow(const FadePlan&, const std::uint8_t* src, std::uint8_t* dst, std::size_t bytes) {
    std::memcpy(dst, src, bytes);
}

}  // namespace

RowKernel chooseKernel(const FadePlan& plan, Simd simd) {
    switch (plan.kind) {
    case PlanKind::Copy:
        return copyRow;
    case PlanKind::Affine:
#if VEILWASH_X86
        if (simd == Simd::Avx2) return fadeRowAvx2;
        // The affine formula needs no byte shuffle, so SSSE3 has nothing to add here.
        if (simd == Simd::Sse2 || simd == Simd::Ssse3) return fadeRowSse2;
#endif
        break;
    case PlanKind::Table:
#if VEILWASH_X86
        // Marked values need a byte shuffle.
        if (plan.marked && simd == Simd::Avx2) return fadeRowAvx2;
        if (plan.marked && simd == Simd::Ssse3) return fadeRowSsse3;
#endif
        break;
    }
    (void)simd;
    // Exact for any plan, so unmatched levels and unmarked tables end here.
    return fadeRowTable;
}

void finishFrame(const FadePlan& plan) {
#if VEILWASH_X86
    if (plan.streamStores) finishStreaming();
#else
    (void)plan;
#endif
}

}  // namespace veilwash
