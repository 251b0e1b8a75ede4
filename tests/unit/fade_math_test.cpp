// The scalar formula that defines every rendered byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>

#include "core/fade_math.h"
#include "support/worked_examples.h"

using veilwash::fadeFactor;
using veilwash::scaleByte;

namespace {

TEST(FadeMath, WorkedExamples) {
    for (const vwtest::WorkedExample& w : vwtest::kWorkedExamples) {
        // The comparison has no tolerance: 1 - 4/5 must come out as 0.19999999999999996, because a
        // factor of 0.2 would scale 100 to 20 instead of 19.
        EXPECT_EQ(fadeFactor(w.time, w.duration, w.fadeIn), w.factor) << w;
        EXPECT_EQ(scaleByte(w.before, w.factor), w.after) << w << " x " << w.factor;
    }
}

// GStreamer's times in nanoseconds: held in integers, so that a stream
// time past 2^53 still steps through the fade, which the difference of two
// doubles would round away.
TEST(FadeMath, HeldInIntegerNanoseconds) {
    constexpr std::uint64_t late = (std::uint64_t{1} << 60) + 3;
    const struct {
        std::uint64_t time, start, duration;
        bool fadeIn;
        double factor;
    } cases[] = {
        {late + 1, late, 4, true, 0.25}, {late + 3, late, 4, false, 0.25},
        {late - 1, late, 4, true, 0.0},  {late + 9, late, 4, true, 1.0},
        {0, 5, 4, false, 1.0},           {late, 0, 0, true, 1.0},
        {late, 0, 0, false, 0.0},        {1, 0, 3, true, 1.0 / 3.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(veilwash::heldFadeFactorNs(c.time, c.start, c.duration, c.fadeIn), c.factor)
            << c.time << " from " << c.start << " over " << c.duration;
    }
}

// The cases sit close to both limits: 170 x 1.5 is exactly 255, while 169 x 1.5 = 253.5 drops to
// 253. 0 x inf is NaN, so it gives 0 although 1 x inf gives 255.
TEST(FadeMath, ProductsOutsideTheByteSaturate) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct {
        std::uint8_t v;
        double f;
        std::uint8_t out;
    } cases[] = {{200, 1.5, 255},
                 {170, 1.5, 255},
                 {169, 1.5, 253},
                 {100, -1.0, 0},
                 {1, inf, 255},
                 {0, inf, 0},
                 {1, -inf, 0},
                 {255, nan, 0},
                 {0, -0.5, 0},
                 {255, 255.0, 255},
                 {1, 254.9999, 254},
                 {255, 1.0, 255},
                 {254, std::nextafter(1.0, 2.0), 254},
                 {255, std::nextafter(1.0, 2.0), 255},
                 {1, 1e-300, 0},
                 {255, -1e-300, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(scaleByte(c.v, c.f), c.out) << int(c.v) << " x " << c.f;
    }
}

// Products that are exact in binary truncate as integer division does.
TEST(FadeMath, ExactFractionsTruncateAsIntegerDivision) {
    for (int v = 0; v < 256; ++v) {
        const auto b = static_cast<std::uint8_t>(v);
        EXPECT_EQ(scaleByte(b, 0.0), 0) << v;
        EXPECT_EQ(scaleByte(b, 0.25), v / 4) << v;
        EXPECT_EQ(scaleByte(b, 0.5), v / 2) << v;
        // The integer side multiplies first, since 3 / 4 alone would be 0: 255 x 3 = 765, and 765
        // / 4 gives 191, as 191.25 truncated does.
        EXPECT_EQ(scaleByte(b, 0.75), v * 3 / 4) << v;
        EXPECT_EQ(scaleByte(b, 1.0), v) << v;
        // Just below 1, every byte but 0 loses one.
        EXPECT_EQ(scaleByte(b, 0.999999999999999), v > 0 ? v - 1 : 0) << v;
    }
}

// From 0 to 1, a result never exceeds its byte and never falls as the byte
// or the factor grows.
TEST(FadeMath, InsideZeroToOneResultsFitTheByteAndRiseWithBoth) {
    // Keep these in rising order: each factor's results are compared with those of the factor
    // before it.
    const double factors[] = {0.0, 1e-17, 0.3, 0.69999999999999996, 0.999999999999999, 1.0};
    for (std::size_t k = 0; k < std::size(factors); ++k) {
        const double f = factors[k];
        for (int v = 0; v < 256; ++v) {
            const auto b = static_cast<std::uint8_t>(v);
            const auto out = scaleByte(b, f);
            EXPECT_LE(out, v) << v << " x " << f;
            // Byte 0 has no lower neighbour; without this guard b - 1 would convert to 255 and the
            // comparison would fail for factors that leave 255 above 0.
            if (v > 0) {
                EXPECT_GE(out, scaleByte(b - 1, f)) << v << " x " << f;
            }
            if (k > 0) {
                EXPECT_GE(out, scaleByte(b, factors[k - 1])) << v << " x " << f;
            }
        }
    }
}

}  // namespace
