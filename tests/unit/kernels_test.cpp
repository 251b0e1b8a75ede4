// Every kernel against the exact formula: all 256 byte values, a wide sweep
// of factors, both modes, and rows whose length leaves vector tails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "fade/fade_math.h"
#include "fade/kernels/cpu.h"
#include "fade/kernels/kernels.h"
#include "fade/kernels/plan.h"
#include "fade/kernels/select.h"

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
    for (double f : {0.25, 0.75, 0.5, 7.0 / 10.0, 1.0 - 4.0 / 5.0, 0.0, 1.0, -0.0, -1e-300,
                     -0.5, -1.0, 1.5, 2.0, 254.5, 1e300, inf, -inf,
                     std::numeric_limits<double>::quiet_NaN(), std::nextafter(1.0, 2.0),
                     std::nextafter(1.0, 0.0), std::numeric_limits<double>::denorm_min()}) {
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

struct Named {
    const char* name;
    RowKernel kernel;
};

// The kernels that may run a plan: the table always; the vector ones for
// affine and marked plans on processors that have them; and the one chosen
// at each level this processor can be held to, as a host without the higher
// ones would run it.
std::vector<Named> kernelsFor(const FadePlan& plan) {
    std::vector<Named> out = {{"table", fadeRowTable}};
#if VEILWASH_X86
    struct Level {
        Simd simd;
        const char* name;
    };
    for (const Level& l : {Level{Simd::Sse2, "chosen sse2"}, Level{Simd::Ssse3, "chosen ssse3"},
                           Level{Simd::Avx2, "chosen avx2"}}) {
        if (detectSimd() >= l.simd) out.push_back({l.name, chooseKernel(plan, l.simd)});
    }
    const bool marked = plan.kind == PlanKind::Table && plan.marked;
    if (plan.kind == PlanKind::Affine) {
        if (detectSimd() >= Simd::Sse2) out.push_back({"sse2", fadeRowSse2});
    }
    if (plan.kind == PlanKind::Affine || marked) {
        if (detectSimd() >= Simd::Ssse3) out.push_back({"ssse3", fadeRowSsse3});
        if (detectSimd() >= Simd::Avx2) out.push_back({"avx2", fadeRowAvx2});
    }
#else
    out.push_back({"chosen", chooseKernel(plan, detectSimd())});
#endif
    return out;
}

TEST(Kernels, EveryKernelMatchesTheFormulaForEveryFactor) {
    const auto in = allValues();
    std::vector<std::uint8_t> out(in.size());
    int kinds[3] = {};
    int patched = 0, marked = 0, scaledUp = 0;
    const auto factors = sweepFactors();
    ASSERT_GE(factors.size(), 100000u);
    for (double f : factors) {
        for (bool alpha : {false, true}) {
            const FadePlan plan = makePlan(f, alpha);
            ++kinds[static_cast<int>(plan.kind)];
            patched += plan.kind == PlanKind::Affine && plan.patches > 0;
            marked += plan.kind == PlanKind::Table && plan.marked;
            scaledUp += plan.kind == PlanKind::Affine && plan.shift > 0;
            const auto expected = byFormula(in, f, alpha);
            for (const Named& k : kernelsFor(plan)) {
                std::fill(out.begin(), out.end(), 0xA5);
                k.kernel(plan, in.data(), out.data(), in.size());
                ASSERT_EQ(out, expected) << k.name << " factor " << f << (alpha ? " alpha" : "");
            }
        }
    }
    // The sweep must have driven every kind of plan, patches included.
    EXPECT_GT(kinds[static_cast<int>(PlanKind::Copy)], 0);
    EXPECT_GT(kinds[static_cast<int>(PlanKind::Affine)], 0);
    EXPECT_GT(kinds[static_cast<int>(PlanKind::Table)], 0);
    EXPECT_GT(patched, 0);
    EXPECT_GT(marked, 0);
    EXPECT_GT(scaledUp, 0);
}

#if VEILWASH_X86
// Exactness cannot show a plan sent to the table instead of its vector kernel.
TEST(Kernels, MarkedPlansTakeTheShuffleOfTheLevel) {
    const FadePlan plan = makePlan(0.41666666666666663, false);
    ASSERT_TRUE(plan.kind == PlanKind::Table && plan.marked);
    EXPECT_EQ(chooseKernel(plan, Simd::None), &fadeRowTable);
    EXPECT_EQ(chooseKernel(plan, Simd::Sse2), &fadeRowTable);
    EXPECT_EQ(chooseKernel(plan, Simd::Ssse3), &fadeRowSsse3);
    EXPECT_EQ(chooseKernel(plan, Simd::Avx2), &fadeRowAvx2);
}
#endif

TEST(Kernels, RowTailsOffsetsAndStreamingAreExact) {
    const auto all = allValues();
    // Plain, patched, marked, scaled-up and saturated plans, and a constant one.
    for (double f : {0.7, 0.3, 1.0 - 0.8, 0.99, 0.41666666666666663, 1.5, 2.0, 255.0,
                     std::numeric_limits<double>::infinity(), -0.5}) {
        for (bool alpha : {false, true}) {
            for (bool stream : {false, true}) {
                FadePlan plan = makePlan(f, alpha);
                plan.streamStores = stream;
                for (std::size_t pixels : {1u, 3u, 7u, 8u, 9u, 15u, 17u, 33u, 63u}) {
                    // Unaligned sources; destinations that can and cannot stream.
                    for (std::size_t offset : {0u, 1u, 5u}) {
                        for (std::size_t at : {3u, 4u, 20u, 32u}) {
                            std::vector<std::uint8_t> in(all.begin() + 4 * offset,
                                                         all.begin() + 4 * (offset + pixels));
                            const auto expected = byFormula(in, f, alpha);
                            std::vector<std::uint8_t> out(in.size() + 64, 0x5A);
                            std::uint8_t* dst = out.data() + at;
                            for (const Named& k : kernelsFor(plan)) {
                                std::fill(out.begin(), out.end(), 0x5A);
                                k.kernel(plan, in.data(), dst, in.size());
                                finishFrame(plan);
                                EXPECT_TRUE(std::equal(expected.begin(), expected.end(), dst))
                                    << k.name << " " << pixels << " pixels at " << at;
                                const auto untouched = [](std::uint8_t b) { return b == 0x5A; };
                                EXPECT_TRUE(std::all_of(out.data(), dst, untouched) &&
                                            std::all_of(dst + in.size(), out.data() + out.size(),
                                                        untouched))
                                    << k.name << " wrote outside the row";
                            }
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
