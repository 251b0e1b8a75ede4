#include "fade/kernels/cost.h"

namespace veilwash {
namespace {

// A kind a level cannot run.
constexpr double kNever = 1e9;

// The medians of five runs of the benchmark's cost rows, pinned to one core
// of an AMD EPYC (Zen 3): natively, and for 32-bit code, which has eight
// vector registers, the 32-bit DLL's timing program under Wine. A run moves
// each figure by up to a third; what matters is where patches give way to a
// lookup or the table. One patch and a lookup may cost the same within
// that: either serves.
#if defined(__i386__)
constexpr KernelCosts kCosts[3][2] = {
    // SSE2: colour, alpha
    {{{1.37, 1.67, 1.65, 2.03, 2.11, 2.30, 2.31, 2.65, 2.62, 3.01, 3.22, 3.41, 3.43},
      kNever,
      4.38,
      {kNever, kNever}},
     {{1.15, 1.38, 1.32, 1.48, 1.72, 1.99, 1.99, 2.41, 2.58, 2.57, 2.68, 2.82, 3.06},
      kNever,
      3.52,
      {kNever, kNever}}},
    // SSSE3: colour, alpha
    {{{1.33, 1.53, 1.77, 1.87, 2.08, 2.23, 2.30, 2.60, 2.82, 2.98, 3.33, 3.24, 3.58},
      2.44,
      4.74,
      {1.92, 1.86}},
     {{1.19, 1.42, 1.52, 1.65, 1.82, 2.06, 2.19, 2.27, 2.44, 2.63, 2.85, 2.94, 3.52},
      1.95,
      4.15,
      {1.46, 1.62}}},
    // AVX2: colour, alpha
    {{{1.02, 1.03, 1.16, 1.29, 1.54, 1.23, 1.34, 1.44, 1.51, 1.55, 1.64, 1.68, 1.75},
      1.55,
      4.71,
      {1.12, 1.22}},
     {{1.00, 0.99, 1.01, 1.09, 1.15, 1.26, 1.35, 1.37, 1.43, 1.59, 1.54, 1.62, 1.73},
      1.35,
      3.63,
      {1.03, 1.02}}},
};
#else
constexpr KernelCosts kCosts[3][2] = {
    // SSE2: colour, alpha
    {{{1.44, 1.58, 1.71, 1.94, 2.06, 2.21, 2.01, 2.32, 2.33, 2.50, 2.58, 3.01, 2.97},
      kNever,
      4.02,
      {kNever, kNever}},
     {{1.24, 1.32, 1.56, 1.80, 1.81, 1.91, 2.15, 2.32, 2.65, 2.90, 2.85, 2.86, 2.97},
      kNever,
      3.68,
      {kNever, kNever}}},
    // SSSE3: colour, alpha
    {{{1.35, 1.58, 1.69, 1.77, 1.92, 2.13, 2.12, 2.54, 2.72, 3.20, 2.99, 3.30, 3.61},
      2.17,
      4.83,
      {1.85, 2.01}},
     {{1.17, 1.35, 1.56, 1.81, 1.83, 2.11, 2.06, 2.33, 2.45, 2.86, 2.87, 2.98, 3.17},
      1.94,
      3.72,
      {1.54, 1.61}}},
    // AVX2: colour, alpha
    {{{1.10, 1.18, 1.18, 1.29, 1.33, 1.37, 1.41, 1.50, 1.51, 1.73, 1.76, 1.97, 1.79},
      1.31,
      4.37,
      {1.15, 1.20}},
     {{1.11, 1.13, 1.11, 1.19, 1.23, 1.31, 1.39, 1.44, 1.48, 1.68, 1.72, 1.91, 1.87},
      1.27,
      4.51,
      {1.11, 1.16}}},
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
    consider(fits.lookup && fits.patches > 0, c.lookupPatched[fits.lookupShift > 0 ? 1 : 0],
             PlanKind::ScaleLookupPatched);
    consider(fits.roundedUp, c.roundedUp, PlanKind::ScaleRoundedUp);
    return best;
}

}  // namespace veilwash
