// Every kernel against the exact formula: all 256 byte values, a wide sweep
// of factors and those fades walk, every plan kind at every level, both
// modes, and rows whose length leaves vector tails; the plans of each level
// and its cost rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core/fade_math.h"
#include "core/kernels/cost.h"
#include "core/kernels/cpu.h"
#include "core/kernels/kernels.h"
#include "core/kernels/levels.h"
#include "core/kernels/plan.h"
#include "core/kernels/store_policy.h"
#include "unit/at_level.h"

using namespace veilwash;

namespace {

std::vector<double> sweepFactors() {
    std::vector<double> out;
    for (double fps : {23.976, 24.0, 25.0, 30.0, 50.0, 60.0}) {
        for (int half = 1; half <= 20; ++half) {
            const double duration = half * 0.5;
            const int frames = static_cast<int>(std::ceil(duration * fps));
            for (int i = 0; i <= frames; ++i) {
                const double t = i / fps;
                out.push_back(fadeFactor(t, duration, true));
                out.push_back(fadeFactor(t, duration, false));
            }
        }
    }
    std::mt19937_64 rng(20261222);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 60000; ++i) out.push_back(unit(rng));
    // The worked examples, and factors outside 0..1.
    const double inf = std::numeric_limits<double>::infinity();
    for (double f : {0.25,
                     0.75,
                     0.5,
                     7.0 / 10.0,
                     1.0 - 4.0 / 5.0,
                     0.0,
                     1.0,
                     -0.0,
                     -1e-300,
                     -0.5,
                     -1.0,
                     1.5,
                     2.0,
                     254.5,
                     1e300,
                     inf,
                     -inf,
                     std::numeric_limits<double>::quiet_NaN(),
                     std::nextafter(1.0, 2.0),
                     std::nextafter(1.0, 0.0),
                     std::numeric_limits<double>::denorm_min()}) {
        out.push_back(f);
    }
    for (int i = -100; i <= 400; ++i) out.push_back(i / 256.0 + 1e-9 * i);
    // Past either end of a fade, and far past: every shift of the scaled-up
    // formula, the saturated ones, and the negative side.
    std::uniform_real_distribution<double> wide(-8.0, 8.0);
    for (int i = 0; i < 20000; ++i) {
        const double f = std::ldexp(1.0 + unit(rng), static_cast<int>(wide(rng)));
        out.push_back(i % 4 == 0 ? -f : f);
    }
    for (int i = -300; i <= 300; ++i) out.push_back(1.0 + i / 25.0 + 1e-9 * i);
    for (double f : {-1e300, -255.0, 128.0, 129.5, 255.0, 256.0, 64.0, 2.5, 4.0 / 3.0,
                     std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                     -std::numeric_limits<double>::quiet_NaN()}) {
        out.push_back(f);
    }
    return out;
}

// A row in which every channel takes every byte value.
std::vector<std::uint8_t> allValues() {
    std::vector<std::uint8_t> row(256 * 4);
    for (int i = 0; i < 256; ++i) {
        row[i * 4 + 0] = static_cast<std::uint8_t>(i);
        row[i * 4 + 1] = static_cast<std::uint8_t>(255 - i);
        row[i * 4 + 2] = static_cast<std::uint8_t>(i * 7);
        row[i * 4 + 3] = static_cast<std::uint8_t>(i * 13 + 5);
    }
    return row;
}

std::vector<std::uint8_t> byFormula(const std::vector<std::uint8_t>& in, double f, bool alpha) {
    std::vector<std::uint8_t> out = in;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if ((i % 4 == 3) == alpha) out[i] = scaleByte(in[i], f);
    }
    return out;
}

// k/n and 1 - k/n for every n up to 255: the factors fades walk.
std::vector<double> fadeWalkFactors() {
    std::vector<double> out;
    for (int n = 1; n <= 255; ++n) {
        for (int k = 0; k <= n; ++k) {
            out.push_back(fadeFactor(k, n, true));
            out.push_back(fadeFactor(k, n, false));
        }
    }
    return out;
}

constexpr PlanKind kKinds[] = {PlanKind::Copy,           PlanKind::Scale,
                               PlanKind::ScalePatched,   PlanKind::ScaleLookupPatched,
                               PlanKind::ScaleRoundedUp, PlanKind::Table};

// Every kind a factor can take, whatever it costs, at every level this
// processor runs that has a loop for it: the plans makePlan gives are among
// these. Planned once for all levels, which is most of the time it takes;
// the suites below run once per level and say which ones they skip.
TEST(KernelSweep, EveryKindAtEveryLevelMatchesTheFormula) {
    const auto in = allValues();
    std::vector<std::uint8_t> out(in.size());
    int exactKinds[kPlanKinds] = {};
    int scaledUp = 0, shiftedKeys = 0;
    auto factors = sweepFactors();
    const auto walk = fadeWalkFactors();
    factors.insert(factors.end(), walk.begin(), walk.end());
    for (double f : factors) {
        for (bool alpha : {false, true}) {
            const auto expected = byFormula(in, f, alpha);
            for (PlanKind kind : kKinds) {
                bool exact = false;
                FadePlan plan = makePlanOfKind(f, alpha, kind, Simd::None, exact);
                if (!exact) continue;
                ++exactKinds[static_cast<int>(kind)];
                scaledUp += plan.shift > 0 && kind != PlanKind::Table;
                shiftedKeys += kind == PlanKind::ScaleLookupPatched && plan.lookupShift > 0;
                for (const Level& level : kLevels) {
                    plan.level = level.id;
                    plan.kernel = kernelFor(kind, level);
                    if (!level.runs() || plan.kernel == nullptr) continue;
                    std::fill(out.begin(), out.end(), 0xA5);
                    plan.kernel(plan, in.data(), out.data(), in.size(), Stores::Cached);
                    ASSERT_EQ(out, expected) << planKindName(kind) << " at " << level.name
                                             << ", factor " << f << (alpha ? " alpha" : "");
                }
            }
        }
    }
    // The sweep must have driven every kind, shifted lookup keys, and the
    // product scaled up.
    for (PlanKind kind : kKinds) {
        EXPECT_GT(exactKinds[static_cast<int>(kind)], 0) << planKindName(kind);
    }
    EXPECT_GT(scaledUp, 0);
    EXPECT_GT(shiftedKeys, 0);
}

class Kernels : public vwtest::AtLevel {};
VEILWASH_AT_EVERY_LEVEL(Kernels);

// What makePlan gives at each level, whatever this processor runs, for
// every factor fades walk: only kinds the level has a loop for, so never a
// lookup kind without a byte lookup, and only a table plan on the byte
// kernel. (The sweep above holds each such plan's bytes to the formula.)
TEST(KernelLevels, PlansTakeOnlyKernelsTheirLevelHas) {
    auto factors = fadeWalkFactors();
    for (double f : {0.0, 1.0, 1.5, 255.0, -0.5, std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
        factors.push_back(f);
    }
    for (const Level& level : kLevels) {
        for (double f : factors) {
            for (bool alpha : {false, true}) {
                const FadePlan plan = makePlan(f, alpha, level.id);
                ASSERT_EQ(plan.level, level.id);
                ASSERT_NE(plan.kernel, nullptr)
                    << level.name << ": " << planKindName(plan.kind) << ", factor " << f;
                ASSERT_EQ(plan.kernel, kernelFor(plan.kind, level)) << level.name << ": " << f;
                if (plan.kind != PlanKind::Table) {
                    ASSERT_NE(plan.kernel, fadeRowTable)
                        << level.name << ": " << planKindName(plan.kind) << ", factor " << f;
                }
                if (!level.hasByteLookup()) {
                    ASSERT_NE(plan.kind, PlanKind::ScaleLookupPatched) << level.name << ": " << f;
                    ASSERT_NE(plan.kind, PlanKind::ScaleRoundedUp) << level.name << ": " << f;
                }
            }
        }
    }
}

TEST_P(Kernels, RowTailsOffsetsAndStreamingAreExact) {
    const auto all = allValues();
    // Plain, patched, rounded-up, scaled-up and saturated plans, a constant
    // one and a copy, each as every kind that is exact for it.
    for (double f : {0.7, 0.3, 1.0 - 0.8, 0.99, 0.41666666666666663, 5.0 / 39.0, 3.0 / 11.0, 1.5,
                     2.0, 255.0, 1.0, std::numeric_limits<double>::infinity(), -0.5}) {
        for (bool alpha : {false, true}) {
            for (PlanKind kind : kKinds) {
                bool exact = false;
                const FadePlan plan = makePlanOfKind(f, alpha, kind, GetParam(), exact);
                if (!exact || plan.kernel == nullptr) continue;
                for (Stores stores : {Stores::Cached, Stores::Streaming}) {
                    for (std::size_t pixels : {1u, 3u, 7u, 8u, 9u, 15u, 16u, 17u, 33u, 63u, 200u}) {
                        // Unaligned sources; destinations that can and cannot stream.
                        for (std::size_t offset : {0u, 1u, 5u}) {
                            for (std::size_t at : {3u, 4u, 20u, 32u, 64u}) {
                                std::vector<std::uint8_t> in(all.begin() + 4 * offset,
                                                             all.begin() + 4 * (offset + pixels));
                                const auto expected = byFormula(in, f, alpha);
                                std::vector<std::uint8_t> out(in.size() + 128, 0x5A);
                                std::uint8_t* dst = out.data() + at;
                                plan.kernel(plan, in.data(), dst, in.size(), stores);
                                finishStores(stores);
                                EXPECT_TRUE(std::equal(expected.begin(), expected.end(), dst))
                                    << planKindName(kind) << ", " << pixels << " pixels at " << at;
                                const auto untouched = [](std::uint8_t b) { return b == 0x5A; };
                                EXPECT_TRUE(std::all_of(out.data(), dst, untouched) &&
                                            std::all_of(dst + in.size(), out.data() + out.size(),
                                                        untouched))
                                    << planKindName(kind) << " wrote outside the row";
                            }
                        }
                    }
                }
            }
        }
    }
}

// Every level has its cost rows: a cost for each kind it has a loop for,
// and none for the kinds it has not, which the rule must never name there.
TEST(KernelCosts, EveryLevelCostsExactlyTheKindsItRuns) {
    for (const Level& level : kLevels) {
        for (bool alpha : {false, true}) {
            const KernelCosts c = kernelCosts(level.id, alpha);
            const auto check = [&](double cost, PlanKind kind, const char* what) {
                const bool runs = kernelFor(kind, level) != nullptr;
                EXPECT_EQ(cost < kNeverRuns, runs) << level.name << " " << what;
                EXPECT_GT(cost, 0.0) << level.name << " " << what;
            };
            check(c.patched[0], PlanKind::Scale, "scale");
            for (int p = 1; p <= FadePlan::kMaxPatches; ++p) {
                check(c.patched[p], PlanKind::ScalePatched, "patched");
            }
            check(c.roundedUp, PlanKind::ScaleRoundedUp, "rounded up");
            check(c.lookupPatched[0], PlanKind::ScaleLookupPatched, "looked up");
            check(c.lookupPatched[1], PlanKind::ScaleLookupPatched, "looked up, shifted");
            check(c.table, PlanKind::Table, "table");
        }
    }
}

}  // namespace
