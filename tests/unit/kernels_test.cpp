// Every kernel against the exact formula: all 256 byte values, a wide sweep
// of factors and those fades walk, every plan kind at every level, both
// modes, and rows whose length leaves vector tails; and the cost rule.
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
#include "core/kernels/plan.h"
#include "core/kernels/select.h"
#include "core/kernels/store_policy.h"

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

// The levels this processor can be held to, the scalar one first.
std::vector<Simd> levels() {
    std::vector<Simd> out = {Simd::None};
#if VEILWASH_X86
    for (Simd s : {Simd::Sse2, Simd::Ssse3, Simd::Avx2}) {
        if (detectSimd() >= s) out.push_back(s);
    }
#endif
    return out;
}

const char* levelName(Simd s) {
    static const char* names[] = {"scalar", "sse2", "ssse3", "avx2"};
    return names[static_cast<int>(s)];
}

// Every kind a factor can take, each at every level, whatever it costs: a
// plan made for one level may also reach the kernels of another.
TEST(Kernels, EveryKindAtEveryLevelMatchesTheFormula) {
    const auto in = allValues();
    std::vector<std::uint8_t> out(in.size());
    int exactKinds[kPlanKinds] = {};
    int scaledUp = 0, shiftedKeys = 0;
    auto factors = sweepFactors();
    const auto walk = fadeWalkFactors();
    factors.insert(factors.end(), walk.begin(), walk.end());
    const std::vector<Simd> all = levels();
    for (double f : factors) {
        for (bool alpha : {false, true}) {
            const auto expected = byFormula(in, f, alpha);
            for (PlanKind kind : kKinds) {
                bool exact = false;
                const FadePlan plan = makePlanOfKind(f, alpha, kind, exact);
                if (!exact) continue;
                ++exactKinds[static_cast<int>(kind)];
                scaledUp += plan.shift > 0 && kind != PlanKind::Table;
                shiftedKeys += kind == PlanKind::ScaleLookupPatched && plan.lookupShift > 0;
                for (Simd level : all) {
                    std::fill(out.begin(), out.end(), 0xA5);
                    chooseKernel(plan, level)(plan, in.data(), out.data(), in.size(),
                                              Stores::Cached);
                    ASSERT_EQ(out, expected) << planKindName(kind) << " at " << levelName(level)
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

#if VEILWASH_X86
RowKernel levelKernel(Simd s) {
    switch (s) {
    case Simd::Sse2:
        return fadeRowSse2;
    case Simd::Ssse3:
        return fadeRowSsse3;
    case Simd::Avx2:
        return fadeRowAvx2;
    case Simd::None:
        break;
    }
    return fadeRowTable;
}
#endif

// Exactness cannot show a plan sent to a dearer kernel than the costs name:
// 1/49 needs one patch, 5/39 and 5/12 several, all of them rounded up; 3/11
// needs eight, or fifteen rounded up, which only bits 2 to 5 tell apart.
TEST(Kernels, PlansTakeTheKindTheCostRuleNames) {
    for (Simd level : {Simd::None, Simd::Sse2, Simd::Ssse3, Simd::Avx2}) {
        for (bool alpha : {false, true}) {
            for (double f : {1.0 / 49.0, 5.0 / 39.0, 0.41666666666666663, 3.0 / 11.0}) {
                bool patchable = false, roundable = false, lookupable = false;
                const FadePlan patched =
                    makePlanOfKind(f, alpha, PlanKind::ScalePatched, patchable);
                makePlanOfKind(f, alpha, PlanKind::ScaleRoundedUp, roundable);
                const FadePlan looked =
                    makePlanOfKind(f, alpha, PlanKind::ScaleLookupPatched, lookupable);
                ASSERT_TRUE(patchable && roundable) << f;
                // The fits each kind found, through the rule TheCheapestExactKindWins holds.
                ExactFits fits;
                fits.patches = patched.patches;
                fits.lookup = lookupable;
                fits.lookupShift = looked.lookupShift;
                fits.roundedUp = roundable;
                const PlanKind cheapest = cheapestKind(level, alpha, fits);
                const FadePlan plan = makePlan(f, alpha, level);
                EXPECT_EQ(plan.kind, cheapest)
                    << levelName(level) << " " << f << ": " << planKindName(plan.kind);
                if (f == 3.0 / 11.0) {
                    ASSERT_TRUE(lookupable);
                    EXPECT_EQ(looked.lookupShift, 2);
                }
#if VEILWASH_X86
                const RowKernel expected =
                    plan.kind == PlanKind::Table ? fadeRowTable : levelKernel(level);
                EXPECT_EQ(chooseKernel(plan, level), expected) << levelName(level) << " " << f;
#endif
            }
        }
    }
}

// The rule itself: of the kinds a factor's fits make exact, the one that
// costs least, where a level without a byte lookup has no lookup kind, and
// the table only where no vector kind is cheaper.
TEST(Kernels, TheCheapestExactKindWins) {
    for (Simd level : {Simd::None, Simd::Sse2, Simd::Ssse3, Simd::Avx2}) {
        for (bool alpha : {false, true}) {
            const KernelCosts c = kernelCosts(level, alpha);
            for (int p = 0; p <= FadePlan::kMaxPatches + 1; ++p) {
                for (bool lookup : {false, true}) {
                    for (int shift = 0; shift <= FadePlan::kMaxLookupShift; ++shift) {
                        for (bool roundedUp : {false, true}) {
                            ExactFits fits;
                            fits.patches = p;
                            fits.lookup = lookup;
                            fits.lookupShift = shift;
                            fits.roundedUp = roundedUp;
                            // Each exact kind and its cost.
                            std::vector<std::pair<PlanKind, double>> exact = {
                                {PlanKind::Table, c.table}};
                            if (p <= FadePlan::kMaxPatches) {
                                exact.push_back({p == 0 ? PlanKind::Scale : PlanKind::ScalePatched,
                                                 c.patched[p]});
                            }
                            if (lookup && p > 0) {
                                exact.push_back({PlanKind::ScaleLookupPatched,
                                                 c.lookupPatched[lookupCostIndex(shift)]});
                            }
                            if (roundedUp) exact.push_back({PlanKind::ScaleRoundedUp, c.roundedUp});
                            const PlanKind chosen = cheapestKind(level, alpha, fits);
                            const auto it =
                                std::find_if(exact.begin(), exact.end(),
                                             [&](const auto& e) { return e.first == chosen; });
                            ASSERT_NE(it, exact.end()) << planKindName(chosen);
                            for (const auto& e : exact) {
                                EXPECT_LE(it->second, e.second)
                                    << levelName(level) << " " << p << ": " << planKindName(chosen)
                                    << " over " << planKindName(e.first);
                            }
                            const bool lookupKind = chosen == PlanKind::ScaleLookupPatched ||
                                                    chosen == PlanKind::ScaleRoundedUp;
                            if (level < Simd::Ssse3) {
                                EXPECT_FALSE(lookupKind);
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST(Kernels, RowTailsOffsetsAndStreamingAreExact) {
    const auto all = allValues();
    // Plain, patched, rounded-up, scaled-up and saturated plans, a constant
    // one and a copy, each as every kind that is exact for it.
    for (double f : {0.7, 0.3, 1.0 - 0.8, 0.99, 0.41666666666666663, 5.0 / 39.0, 3.0 / 11.0, 1.5,
                     2.0, 255.0, 1.0, std::numeric_limits<double>::infinity(), -0.5}) {
        for (bool alpha : {false, true}) {
            for (PlanKind kind : kKinds) {
                bool exact = false;
                const FadePlan plan = makePlanOfKind(f, alpha, kind, exact);
                if (!exact) continue;
                for (Stores stores : {Stores::Cached, Stores::Streaming}) {
                    for (std::size_t pixels : {1u, 3u, 7u, 8u, 9u, 15u, 17u, 33u, 63u}) {
                        // Unaligned sources; destinations that can and cannot stream.
                        for (std::size_t offset : {0u, 1u, 5u}) {
                            for (std::size_t at : {3u, 4u, 20u, 32u}) {
                                std::vector<std::uint8_t> in(all.begin() + 4 * offset,
                                                             all.begin() + 4 * (offset + pixels));
                                const auto expected = byFormula(in, f, alpha);
                                std::vector<std::uint8_t> out(in.size() + 64, 0x5A);
                                std::uint8_t* dst = out.data() + at;
                                for (Simd level : levels()) {
                                    std::fill(out.begin(), out.end(), 0x5A);
                                    chooseKernel(plan, level)(plan, in.data(), dst, in.size(),
                                                              stores);
                                    finishStores(stores);
                                    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), dst))
                                        << planKindName(kind) << " at " << levelName(level) << ", "
                                        << pixels << " pixels at " << at;
                                    const auto untouched = [](std::uint8_t b) { return b == 0x5A; };
                                    EXPECT_TRUE(std::all_of(out.data(), dst, untouched) &&
                                                std::all_of(dst + in.size(),
                                                            out.data() + out.size(), untouched))
                                        << levelName(level) << " wrote outside the row";
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
