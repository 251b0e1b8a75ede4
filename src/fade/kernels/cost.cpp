#include "fade/kernels/cost.h"

namespace veilwash {
namespace {

// A kind a level cannot run.
constexpr double kNever = 1e9;

}  // namespace

KernelCosts kernelCosts(Simd simd, bool alphaOnly) {
    // Medians over repeated runs of the benchmark's cost rows, pinned to one
    // core of an AMD EPYC; see docs/performance.md.
    switch (simd) {
    case Simd::Avx2:
        return alphaOnly ? KernelCosts{1.05, 0.06, 1.20, 4.0} : KernelCosts{1.05, 0.06, 1.20, 5.0};
    case Simd::Ssse3:
        return alphaOnly ? KernelCosts{1.10, 0.12, 1.50, 4.0} : KernelCosts{1.10, 0.12, 1.50, 5.0};
    case Simd::Sse2:
        return alphaOnly ? KernelCosts{1.10, 0.12, kNever, 4.0}
                         : KernelCosts{1.10, 0.12, kNever, 5.0};
    case Simd::None:
        break;
    }
    return {kNever, kNever, kNever, 1.0};
}

PlanKind cheapestKind(Simd simd, bool alphaOnly, int patches, bool roundedUp) {
    const KernelCosts c = kernelCosts(simd, alphaOnly);
    PlanKind best = PlanKind::Table;
    double cost = c.table;
    if (patches <= FadePlan::kMaxPatches) {
        const double patched = c.scale + c.perPatch * patches;
        if (patched < cost) {
            cost = patched;
            best = patches == 0 ? PlanKind::Scale : PlanKind::ScalePatched;
        }
    }
    if (roundedUp && c.roundedUp < cost) best = PlanKind::ScaleRoundedUp;
    return best;
}

}  // namespace veilwash
