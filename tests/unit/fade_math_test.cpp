// The scalar formula that defines every rendered byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>

#include "fade/fade_math.h"

using veilwash::fadeFactor;
using veilwash::scaleByte;

namespace {

struct Worked {
    double duration, time;
    bool fadeIn;
    double factor;  // as IEEE double, 17 significant digits where not exact
    std::uint8_t before, after;
};

TEST(FadeMath, WorkedExamples) {
    // Other orders of computing give 63 in the fourth row and 20 in the fifth.
    const Worked rows[] = {{2.0, 0.5, true, 0.25, 200, 50},
                           {2.0, 0.5, false, 0.75, 200, 150},
                           {2.0, 1.0, true, 0.5, 255, 127},
                           {2.0, 1.0, false, 0.5, 255, 127},
                           {10.0, 7.0, true, 0.69999999999999996, 90, 62},
                           {5.0, 4.0, false, 0.19999999999999996, 100, 19},
                           {2.0, 0.0, true, 0.0, 255, 0},
                           {2.0, 0.0, false, 1.0, 255, 255},
                           {2.0, 2.0, true, 1.0, 255, 255},
                           {2.0, 2.0, false, 0.0, 255, 0}};
    for (const Worked& w : rows) {
        EXPECT_EQ(fadeFactor(w.time, w.duration, w.fadeIn), w.factor)
            << w.time << " / " << w.duration << (w.fadeIn ? " in" : " out");
        EXPECT_EQ(scaleByte(w.before, w.factor), w.after) << int(w.before) << " x " << w.factor;
    }
}

TEST(FadeMath, ProductsOutsideTheByteSaturate) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct { std::uint8_t v; double f; std::uint8_t out; } cases[] = {
        {200, 1.5, 255},  {170, 1.5, 255}, {169, 1.5, 253}, {100, -1.0, 0}, {1, inf, 255},
        {0, inf, 0},      {1, -inf, 0},    {255, nan, 0},   {0, -0.5, 0},   {255, 255.0, 255},
        {1, 254.9999, 254}, {255, 1.0, 255}, {254, std::nextafter(1.0, 2.0), 254},
        {255, std::nextafter(1.0, 2.0), 255}, {1, 1e-300, 0}, {255, -1e-300, 0}};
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
        EXPECT_EQ(scaleByte(b, 0.75), v * 3 / 4) << v;
        EXPECT_EQ(scaleByte(b, 1.0), v) << v;
        // Just below 1, every byte but 0 loses one.
        EXPECT_EQ(scaleByte(b, 0.999999999999999), v > 0 ? v - 1 : 0) << v;
    }
}

// From 0 to 1, a result never exceeds its byte and never falls as the byte
// or the factor grows.
TEST(FadeMath, InsideZeroToOneResultsFitTheByteAndRiseWithBoth) {
    const double factors[] = {0.0, 1e-17, 0.3, 0.69999999999999996, 0.999999999999999, 1.0};
    for (std::size_t k = 0; k < std::size(factors); ++k) {
        const double f = factors[k];
        for (int v = 0; v < 256; ++v) {
            const auto b = static_cast<std::uint8_t>(v);
            const auto out = scaleByte(b, f);
            EXPECT_LE(out, v) << v << " x " << f;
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
