// The YUV formula, and the YUV fade core against it for every sample order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/fade_math.h"
#include "core/kernels/cpu.h"
#include "core/kernels/levels.h"
#include "core/kernels/plan.h"
#include "core/yuv_image.h"
#include "core/yuv_math.h"
#include "unit/at_level.h"

using namespace veilwash;

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The cases pin fadeSample() to black + trunc((v - black) * f), clamped to 0..255: 90 toward 16 at
// about 0.7 moves by 74 * 0.7 = 51.8, cut to 51, which gives 67. A NaN product, from a NaN factor
// or from 0 times infinity, must give the black level itself.
TEST(YuvMath, SamplesMoveTowardTheirBlackLevel) {
    struct {
        std::uint8_t v, black;
        double f;
        std::uint8_t out;
    } cases[] = {
        {235, 16, 0.5, 125},  // 16 + trunc(109.5)
        {16, 16, 0.3, 16},
        {0, 16, 0.5, 8},  // below black: toward it, truncated up
        {1, 16, 0.5, 9},  // 16 + trunc(-7.5) = 16 - 7
        {240, 128, 0.5, 184},
        {16, 128, 0.5, 72},
        {17, 128, 0.5, 73},  // -55.5 -> -55
        {255, 0, 0.69999999999999996, 178},
        {90, 16, 0.69999999999999996, 67},
        {200, 128, 2.0, 255},
        {20, 128, 2.0, 0},  // clamped both ways
        {255, 16, kInf, 255},
        {0, 16, kInf, 0},
        {16, 16, kInf, 16},  // 0 x inf is NaN
        {200, 128, -1.0, 56},
        {200, 128, -kInf, 0},
        {200, 16, kNaN, 16},
        {3, 128, kNaN, 128},
        {255, 16, 0.0, 16},
        {0, 0, 0.25, 0},
        {255, 0, 1.0, 255},
        {7, 16, -0.0, 16},
        {200, 16, 1e300, 255},
        {200, 128, -1e300, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fadeSample(c.v, c.black, c.f), c.out)
            << int(c.v) << " toward " << int(c.black) << " x " << c.f;
    }
}

// Factors at the edges of the arithmetic: both zeros, 1.0 and its nearest neighbour on each side,
// values outside 0..1, infinities and NaN. 1.0 - 4.0 / 5.0 rounds to a double just below the
// literal 0.2, so writing 0.2 would test another factor.
std::vector<double> factors() {
    std::vector<double> out = {0.0,
                               -0.0,
                               1.0,
                               0.5,
                               0.25,
                               0.7,
                               1.0 - 4.0 / 5.0,
                               0.41666666666666663,
                               -0.5,
                               1.5,
                               2.0,
                               255.0,
                               1e300,
                               -1e300,
                               kInf,
                               -kInf,
                               kNaN,
                               std::nextafter(1.0, 0.0),
                               std::nextafter(1.0, 2.0)};
    // The times run from 0 to 2.0 in steps of 0.04, both ends included.
    for (int frame = 0; frame <= 50; ++frame) out.push_back(fadeFactor(frame / 25.0, 2.0, true));
    return out;
}

struct OrderCase {
    const char* name;
    SampleOrder order;
};

const OrderCase kOrders[] = {{"luma", kLumaPlane}, {"chroma", kChromaPlane}, {"alpha", kAlphaPlane},
                             {"yuyv", kYuyv},      {"uyvy", kUyvy},          {"ayuv", kAyuv}};

// The formula, straight, for the sample at byte i of a row.
std::uint8_t expected(SampleOrder order, std::size_t i, std::uint8_t v, double f, YuvRange range,
                      bool alphaOnly) {
    // The phase is counted from the start of the row, not of the image. The two modes are
    // complementary: alphaOnly changes Alpha bytes alone, and without it those are the ones passed
    // through.
    switch (order.kinds[i % order.period]) {
    case Sample::Luma:
        return alphaOnly ? v : fadeSample(v, lumaBlack(range), f);
    case Sample::Chroma:
        return alphaOnly ? v : fadeSample(v, kChromaBlack, f);
    case Sample::Alpha:
        return alphaOnly ? scaleByte(v, f) : v;
    }
    return v;
}

class YuvFadeAt : public vwtest::AtLevel {};
VEILWASH_AT_EVERY_LEVEL(YuvFadeAt);

// Every value at every phase of the order, in rows whose length leaves
// tails and whose stride is not their length, into a copy and in place.
TEST_P(YuvFadeAt, EveryOrderMatchesTheFormula) {
    // 1031 bytes is odd, so a row ends inside a 2-byte or 4-byte group; the 9 bytes of padding
    // make the stride 1040.
    const std::int32_t rowBytes = 4 * 256 + 7;
    const std::int32_t rows = 3;
    const std::ptrdiff_t stride = rowBytes + 9;
    std::vector<std::uint8_t> src(static_cast<std::size_t>(stride) * rows);
    // The factor 7 is odd, so neighbouring bytes run through the values instead of repeating a
    // few. The quotient shifts later rows: byte 0 of the three rows holds 0, 113 and 226, where i
    // * 7 alone would leave only even values at even bytes.
    for (std::size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<std::uint8_t>(i * 7 + i / 1031);
    for (const OrderCase& oc : kOrders) {
        for (YuvRange range : {YuvRange::Limited, YuvRange::Full}) {
            for (bool alphaOnly : {false, true}) {
                for (double f : factors()) {
                    // The plan depends on factor, range, mode and level but not on the sample
                    // order, so one plan serves both calls below.
                    const YuvPlan plan = makeYuvPlan(f, range, alphaOnly, GetParam());
                    {
                        std::vector<std::uint8_t> dst(src.size(), 0xA5);
                        std::vector<std::uint8_t> inPlace = src;
                        fadeSamples(plan, oc.order, src.data(), stride, dst.data(), stride,
                                    rowBytes, rows);
                        // Source and destination are the same memory here, so a kernel that read a
                        // byte again after writing it would fade it twice.
                        fadeSamples(plan, oc.order, inPlace.data(), stride, inPlace.data(), stride,
                                    rowBytes, rows);
                        int wrong = 0;
                        for (std::int32_t r = 0; r < rows; ++r) {
                            for (std::int32_t i = 0; i < stride; ++i) {
                                const std::size_t at = static_cast<std::size_t>(r) * stride + i;
                                const std::uint8_t want =
                                    i < rowBytes
                                        ? expected(oc.order, i, src[at], f, range, alphaOnly)
                                        : 0xA5;
                                // Padding must stay as it was before the call: the 0xA5 fill in
                                // dst, but source bytes in the in-place copy.
                                const std::uint8_t wantInPlace = i < rowBytes ? want : src[at];
                                // The counter moves only on a mismatch, and the first three for
                                // each combination are reported.
                                if ((dst[at] != want || inPlace[at] != wantInPlace) &&
                                    ++wrong < 4) {
                                    ADD_FAILURE()
                                        << oc.name << (alphaOnly ? " alpha" : " colour")
                                        << (range == YuvRange::Full ? " full" : " limited") << " x "
                                        << f << " row " << r << " byte " << i << ": "
                                        << int(src[at]) << " -> " << int(dst[at]) << " / "
                                        << int(inPlace[at]) << ", want " << int(want);
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

// Inside 0..1 every factor whose magnitudes the RGBA product computes, alone
// or with patches, gets a vector plan: the exact identity the plan relies on
// holds for each kind and range.
TEST(YuvFade, FadeFactorsGetVectorPlansWhereverTheRgbaPlanMultiplies) {
    // Plans for the lowest level with a vector kernel: no other needs one.
    const Level* vectorLevel = nullptr;
    // The search stops at the first hit, so it finds the lowest level only as long as kLevels is
    // sorted upward.
    for (const Level& level : kLevels) {
        if (level.yuvVector != nullptr) {
            vectorLevel = &level;
            break;
        }
    }
    if (vectorLevel == nullptr) GTEST_SKIP() << "this build has no vector YUV kernel";
    std::vector<double> inside;
    for (double fps : {23.976, 25.0, 29.97, 60.0}) {
        for (int i = 0; i < 600; ++i) inside.push_back(fadeFactor(i / fps, 10.0, true));
    }
    for (double f : inside) {
        // The negated form drops NaN as well as factors outside the range; 1.0 itself is left out.
        if (!(f >= 0.0 && f < 1.0)) continue;
        bool multiplies = false;
        for (PlanKind kind : {PlanKind::Scale, PlanKind::ScalePatched}) {
            // Only this out-parameter is wanted and the returned plan is dropped. It is reset for
            // each kind, and one kind that sets it is enough.
            bool exact = false;
            makePlanOfKind(f, false, kind, Simd::None, exact);
            multiplies = multiplies || exact;
        }
        for (YuvRange range : {YuvRange::Limited, YuvRange::Full}) {
            for (bool alphaOnly : {false, true}) {
                // Equality checks both directions: a factor that is exact for neither RGBA kind
                // must not get a vector plan either.
                EXPECT_EQ(makeYuvPlan(f, range, alphaOnly, vectorLevel->id).vector, multiplies)
                    << f;
            }
        }
    }
}

// Packed rows go through as one: the order's phase restarts at each row
// only when the row length is not a whole number of periods.
TEST(YuvFade, PackedRowsWithAnOddLengthRestartTheirOrder) {
    // At 0.5 a sample of 200 becomes 16 + 92 = 108 as luma and 128 + 36 = 164 as chroma.
    const YuvPlan plan = makeYuvPlan(0.5, YuvRange::Limited, false, detectSimd());
    const std::vector<std::uint8_t> src(3 * 5, 200);
    std::vector<std::uint8_t> dst(src.size());
    // The stride equals the row length, so the 15 bytes are contiguous. Byte 4 is luma and so is
    // byte 5, the start of the next row; a phase running on across rows would give 164 there.
    fadeSamples(plan, kYuyv, src.data(), 5, dst.data(), 5, 5, 3);
    for (std::size_t i = 0; i < dst.size(); ++i) {
        EXPECT_EQ(dst[i], (i % 5) % 2 == 0 ? 108 : 164) << i;
    }
}

}  // namespace
