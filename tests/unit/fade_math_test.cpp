// The scalar formula that defines every rendered byte.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fade/fade_math.h"

using veilwash::fadeFactor;
using veilwash::scaleByte;

namespace {

TEST(FadeMath, FactorIsFormedBeforeItIsApplied) {
    // Other orders of computing give 63 and 20 here.
    EXPECT_EQ(scaleByte(90, fadeFactor(7.0, 10.0, true)), 62);
    EXPECT_EQ(scaleByte(100, fadeFactor(4.0, 5.0, false)), 19);
    EXPECT_EQ(fadeFactor(4.0, 5.0, false), 1.0 - 0.8);
    EXPECT_EQ(scaleByte(255, 0.5), 127);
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

TEST(FadeMath, InsideZeroToOneEveryResultFitsTheByte) {
    for (double f : {0.0, 1e-17, 0.3, 0.69999999999999996, 0.999999999999999, 1.0}) {
        for (int v = 0; v < 256; ++v) {
            const auto out = scaleByte(static_cast<std::uint8_t>(v), f);
            EXPECT_EQ(out, static_cast<std::uint8_t>(std::trunc(v * f)));
            EXPECT_LE(out, v);
        }
    }
}

}  // namespace
