#include "fade/kernels/cost.h"

namespace veilwash {
namespace {

// A kind a level cannot run.
constexpr double kNever = 1e9;

// The medians of three runs of the benchmark's cost rows, pinned to one core
// of an AMD EPYC (Zen 3) shared with other builds: natively, and for 32-bit
// code, which has eight vector registers, the 32-bit DLL's timing program
// under Wine. A run moves each figure by up to a third; what matters is
// where patches give way to the lookup.
#if defined(__i386__)
constexpr KernelCosts kCosts[3][2] = {
    {{1.43, 0.165, kNever, 4.10}, {0.99, 0.191, kNever, 3.51}},  // SSE2: colour, alpha
    {{1.47, 0.189, 2.93, 4.83}, {1.08, 0.175, 2.28, 3.95}},      // SSSE3
    {{1.00, 0.069, 1.46, 3.41}, {0.89, 0.081, 1.25, 4.04}},      // AVX2
};
#else
constexpr KernelCosts kCosts[3][2] = {
    {{1.56, 0.167, kNever, 5.21}, {1.34, 0.137, kNever, 3.47}},
    {{1.54, 0.116, 1.96, 3.62}, {1.17, 0.096, 1.85, 3.11}},
    {{1.07, 0.039, 1.34, 4.15}, {1.09, 0.020, 1.23, 3.21}},
};
#endif

}  // namespace

KernelCosts kernelCosts(Simd simd, bool alphaOnly) {
    if (simd == Simd::None) return {kNever, kNever, kNever, 1.0};
    return kCosts[static_cast<int>(simd) - 1][alphaOnly ? 1 : 0];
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
