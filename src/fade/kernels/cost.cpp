#include "fade/kernels/cost.h"

namespace veilwash {
namespace {

// A kind a level cannot run.
constexpr double kNever = 1e9;

// The medians of three runs of the benchmark's cost rows, pinned to one core
// of an AMD EPYC (Zen 3) shared with other builds: natively, and for 32-bit
// code, which has eight vector registers, the 32-bit DLL's timing program
// under Wine. A run moves each figure by up to a third; what matters is
// where patches give way to the lookup or the table.
#if defined(__i386__)
constexpr KernelCosts kCosts[3][2] = {
    // SSE2: colour, alpha
    {{{1.54, 2.05, 2.21, 2.36, 2.46, 2.80, 3.06, 3.45, 4.02, 4.07, 3.71, 4.46, 4.82},
      kNever,
      6.30,
      {kNever, kNever}},
     {{1.27, 1.57, 1.71, 2.06, 2.06, 2.27, 2.49, 3.01, 3.08, 3.37, 3.89, 3.97, 4.15},
      kNever,
      4.79,
      {kNever, kNever}}},
    // SSSE3
    {{{1.66, 2.01, 2.17, 2.47, 2.48, 2.85, 3.02, 3.11, 3.61, 4.08, 3.97, 4.37, 4.56},
      2.91,
      6.07,
      {2.0, 2.2}},
     {{1.21, 1.35, 1.55, 1.76, 1.94, 2.07, 2.50, 2.47, 2.77, 2.98, 3.15, 3.04, 4.01},
      2.22,
      4.22,
      {2.0, 2.2}}},
    // AVX2
    {{{1.05, 1.13, 1.38, 1.55, 1.38, 1.55, 1.56, 1.64, 1.97, 1.94, 2.04, 2.25, 2.30},
      2.01,
      5.83,
      {1.2, 1.3}},
     {{1.00, 0.98, 1.03, 1.12, 1.22, 1.37, 1.50, 1.52, 1.66, 1.82, 1.80, 1.96, 2.01},
      1.49,
      5.29,
      {1.2, 1.3}}},
};
#else
constexpr KernelCosts kCosts[3][2] = {
    {{{1.34, 1.63, 1.74, 1.96, 2.12, 2.18, 2.47, 2.71, 2.72, 2.99, 3.61, 3.23, 3.91},
      kNever,
      6.19,
      {kNever, kNever}},
     {{1.27, 1.47, 1.83, 2.31, 2.25, 2.55, 2.48, 2.56, 2.98, 3.08, 3.62, 3.82, 3.57},
      kNever,
      4.55,
      {kNever, kNever}}},
    {{{1.62, 1.72, 2.20, 2.10, 2.48, 2.39, 2.65, 3.07, 3.23, 3.59, 3.91, 4.21, 3.59},
      2.85,
      5.97,
      {2.0, 2.2}},
     {{1.34, 1.47, 1.73, 2.05, 2.00, 2.08, 2.27, 2.72, 3.27, 3.01, 3.33, 3.68, 3.90},
      2.39,
      3.99,
      {2.0, 2.2}}},
    {{{1.09, 1.18, 1.24, 1.31, 1.42, 1.61, 1.77, 1.83, 1.76, 2.01, 1.96, 2.01, 2.11},
      1.43,
      5.59,
      {1.2, 1.3}},
     {{1.13, 1.16, 1.16, 1.29, 1.40, 1.51, 1.49, 1.55, 1.61, 1.67, 1.72, 2.05, 1.97},
      1.38,
      4.21,
      {1.2, 1.3}}},
};
#endif

}  // namespace

KernelCosts kernelCosts(Simd simd, bool alphaOnly) {
    if (simd == Simd::None) {
        KernelCosts scalar{};
        for (double& c : scalar.patched) c = kNever;
        scalar.roundedUp = kNever;
        scalar.lookupPatched[0] = scalar.lookupPatched[1] = kNever;
        scalar.table = 1.0;
        return scalar;
    }
    return kCosts[static_cast<int>(simd) - 1][alphaOnly ? 1 : 0];
}

PlanKind cheapestKind(Simd simd, bool alphaOnly, const ExactFits& fits) {
    const KernelCosts c = kernelCosts(simd, alphaOnly);
    PlanKind best = PlanKind::Table;
    double cost = c.table;
    const auto consider = [&](bool exact, double kindCost, PlanKind kind) {
        if (exact && kindCost < cost) {
            cost = kindCost;
            best = kind;
        }
    };
    if (fits.patches <= FadePlan::kMaxPatches) {
        consider(true, c.patched[fits.patches],
                 fits.patches == 0 ? PlanKind::Scale : PlanKind::ScalePatched);
    }
    consider(fits.lookup && fits.patches > 0, c.lookupPatched[static_cast<int>(fits.key)],
             PlanKind::ScaleLookupPatched);
    consider(fits.roundedUp, c.roundedUp, PlanKind::ScaleRoundedUp);
    return best;
}

}  // namespace veilwash
