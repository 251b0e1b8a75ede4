#include "core/kernels/select.h"

namespace veilwash {

RowKernel chooseKernel(const FadePlan& plan, Simd simd) {
#if VEILWASH_X86
    const RowKernel level = simd == Simd::Avx2    ? fadeRowAvx2
                            : simd == Simd::Ssse3 ? fadeRowSsse3
                            : simd == Simd::Sse2  ? fadeRowSse2
                                                  : nullptr;
    switch (plan.kind) {
    case PlanKind::Copy:
        return level ? level : copyRow;
    case PlanKind::Scale:
    case PlanKind::ScalePatched:
        if (level) return level;
        break;
    case PlanKind::ScaleLookupPatched:
    case PlanKind::ScaleRoundedUp:
        // Both need a byte lookup.
        if (simd == Simd::Avx2 || simd == Simd::Ssse3) return level;
        break;
    case PlanKind::Table:
        break;
    }
    return fadeRowTable;
#else
    (void)simd;
    return plan.kind == PlanKind::Copy ? copyRow : fadeRowTable;
#endif
}

}  // namespace veilwash
