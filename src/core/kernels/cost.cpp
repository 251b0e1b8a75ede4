#include "core/kernels/cost.h"

#include <iterator>

#include "core/kernels/levels.h"

namespace veilwash {
namespace {

// The medians of five runs of the benchmark's cost rows, pinned to one core,
// natively and, for 32-bit code, which has eight vector registers, the
// 32-bit DLL's timing program under Wine. Both print these rows as they
// stand here (docs/performance.md says on which processor; the rows of
// SSE2, SSSE3 and AVX2 are from an earlier set of runs). What matters is
// where patches give way to a lookup or the table; kinds within a run's
// noise of each other serve alike. Where a level has one kind besides the
// copy, as the scalar level and AVX-512 have, its cost chooses nothing.
#if defined(__i386__)
constexpr LevelCosts kCostRows[] = {
    {Simd::None, {3.71}, {3.04}},
    {Simd::Sse2,
     {4.47, {1.44, 1.77, 1.78, 1.93, 1.96, 1.95, 2.16, 2.45, 2.60, 2.93, 3.06, 3.26, 3.42}},
     {3.40, {1.18, 1.36, 1.45, 1.72, 1.71, 1.84, 1.99, 2.32, 2.17, 2.40, 2.38, 2.54, 2.57}}},
    {Simd::Ssse3,
     {4.33,
      {1.29, 1.50, 1.64, 1.73, 2.08, 2.17, 2.13, 2.55, 2.46, 2.71, 2.52, 2.65, 2.91},
      {1.48, 1.65},
      2.26},
     {2.90,
      {1.24, 1.33, 1.48, 1.54, 1.76, 1.81, 2.07, 2.08, 2.19, 2.21, 2.42, 2.67, 2.83},
      {1.46, 1.36},
      1.98}},
    {Simd::Avx2,
     {4.08,
      {1.00, 1.04, 1.17, 1.25, 1.50, 1.30, 1.27, 1.34, 1.43, 1.50, 1.67, 1.75, 1.70},
      {1.11, 1.20},
      1.53},
     {3.50,
      {1.02, 0.98, 1.04, 1.08, 1.17, 1.23, 1.31, 1.33, 1.38, 1.52, 1.48, 1.59, 1.67},
      {1.04, 1.04},
      1.27}},
    {Simd::Avx512, {0.96}, {0.97}},
};
#elif VEILWASH_X86
constexpr LevelCosts kCostRows[] = {
    {Simd::None, {4.17}, {3.07}},
    {Simd::Sse2,
     {4.80, {1.43, 1.63, 1.66, 1.84, 1.98, 2.10, 2.32, 2.58, 2.52, 2.83, 3.00, 3.18, 3.39}},
     {3.19, {1.21, 1.44, 1.54, 1.83, 1.90, 1.98, 2.02, 2.39, 2.14, 2.40, 2.42, 2.73, 2.70}}},
    {Simd::Ssse3,
     {4.76,
      {1.37, 1.56, 1.62, 1.80, 1.98, 1.96, 2.29, 2.57, 2.68, 2.73, 3.00, 3.00, 3.31},
      {1.89, 1.83},
      2.25},
     {3.60,
      {1.32, 1.40, 1.66, 1.67, 1.84, 2.02, 2.42, 2.36, 2.36, 2.69, 2.82, 3.09, 3.22},
      {1.71, 1.61},
      2.40}},
    {Simd::Avx2,
     {5.14,
      {1.11, 1.13, 1.18, 1.25, 1.34, 1.39, 1.36, 1.44, 1.42, 1.51, 1.63, 1.72, 1.72},
      {1.16, 1.16},
      1.38},
     {3.46,
      {1.08, 1.17, 1.17, 1.24, 1.29, 1.32, 1.32, 1.51, 1.69, 1.58, 1.62, 1.78, 1.95},
      {1.17, 1.16},
      1.35}},
    {Simd::Avx512, {0.95}, {0.95}},
};
#else
constexpr LevelCosts kCostRows[] = {
    {Simd::None, {1.0}, {1.0}},
};
#endif

constexpr bool everyLevelHasItsRow() {
    // Tested first, so that a missing row ends here and the loop never reads past kCostRows.
    if (std::size(kCostRows) != kLevelCount) return false;
    for (std::size_t i = 0; i < kLevelCount; ++i) {
        // With levelsInOrder, this puts each cost row at the index equal to its level's id.
        if (kCostRows[i].level != kLevels[i].id) return false;
    }
    return true;
}
static_assert(everyLevelHasItsRow(), "kCostRows has one row for each level of kLevels, in order");

const KernelCosts& rowOf(const Level& level, bool alphaOnly) {
    const LevelCosts& row = kCostRows[static_cast<std::size_t>(level.id)];
    return alphaOnly ? row.alpha : row.colour;
}

}  // namespace

KernelCosts kernelCosts(Simd simd, bool alphaOnly) {
    const Level& level = levelOf(simd);
    KernelCosts c = rowOf(level, alphaOnly);
    if (level.scale == nullptr) {
        for (double& p : c.patched) p = kNeverRuns;
    }
    if (level.lookup == nullptr) {
        for (double& l : c.lookupPatched) l = kNeverRuns;
        c.roundedUp = kNeverRuns;
    }
    return c;
}

PlanKind cheapestKind(Simd simd, bool alphaOnly, const ExactFits& fits) {
    const Level& level = levelOf(simd);
    const KernelCosts& c = rowOf(level, alphaOnly);
    PlanKind best = PlanKind::Table;
    double cost = c.table;
    const auto consider = [&](bool exact, double kindCost, PlanKind kind) {
        if (exact && kernelFor(kind, level) != nullptr && kindCost < cost) {
            cost = kindCost;
            best = kind;
        }
    };
    if (fits.patches <= FadePlan::kMaxPatches) {
        consider(true, c.patched[fits.patches],
                 fits.patches == 0 ? PlanKind::Scale : PlanKind::ScalePatched);
    }
    consider(fits.lookup && fits.patches > 0, c.lookupPatched[lookupCostIndex(fits.lookupShift)],
             PlanKind::ScaleLookupPatched);
    consider(fits.roundedUp, c.roundedUp, PlanKind::ScaleRoundedUp);
    return best;
}

}  // namespace veilwash
