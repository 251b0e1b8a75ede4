// The tool's own number texts and its choice of frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "numbers.h"
#include "timing.h"

using namespace vwrender;

namespace {

// Pairs each text with the verdict readDecimal must give. Accepted are a sign, a bare leading or
// trailing full stop and an exponent; refused are spaces, a comma, hex, inf and nan, and a number
// too large for a double such as 1e400.
TEST(ToolNumbers, DecimalsAreWholeTextsWithAFullStop) {
    struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"25", true, 25},    {"29.97", true, 29.97}, {"+2", true, 2},     {"-0.5", true, -0.5},
        {".5", true, 0.5},   {"5.", true, 5},        {"1e1", true, 10},   {"2.5E-1", true, 0.25},
        {"0.1", true, 0.1},  {"", false, 0},         {"abc", false, 0},   {"1,5", false, 0},
        {" 1", false, 0},    {"1 ", false, 0},       {"1.2.3", false, 0}, {"inf", false, 0},
        {"nan", false, 0},   {"0x10", false, 0},     {"1e", false, 0},    {"1d2", false, 0},
        {"1e400", false, 0}, {".", false, 0},        {"+", false, 0},     {"--1", false, 0},
    };
    for (const auto& c : cases) {
        // The start value is one no case uses, so the second check shows that a refused text
        // leaves v as it was.
        double v = -12345.0;
        EXPECT_EQ(readDecimal(c.text, v), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(v, c.ok ? c.value : -12345.0) << '"' << c.text << '"';
    }
}

TEST(ToolNumbers, SizesAreTwoPositiveCounts) {
    struct {
        const char* text;
        bool ok;
        std::int32_t w, h;
    } cases[] = {
        {"640x480", true, 640, 480},
        {"1X1", true, 1, 1},
        {"2147483647x1", true, 2147483647, 1},
        {"2147483648x1", false, 0, 0},
        {"0x5", false, 0, 0},
        {"5x0", false, 0, 0},
        {"5x", false, 0, 0},
        {"x5", false, 0, 0},
        {"5", false, 0, 0},
        {"-5x5", false, 0, 0},
        {"5x5x5", false, 0, 0},
        {"5 x5", false, 0, 0},
    };
    // Sizes are checked only for accepted texts; for a refused one just the return value counts.
    // 2147483647 is the largest 32-bit count, so one more must be refused and not wrapped.
    for (const auto& c : cases) {
        std::int32_t w = -1, h = -1;
        EXPECT_EQ(readDimensions(c.text, w, h), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(w, c.w) << c.text;
            EXPECT_EQ(h, c.h) << c.text;
        }
    }
}

TEST(ToolNumbers, DurationTextReadsBackAsTheSameDouble) {
    // Values such as 1.0 / 3.0 have no short exact decimal, so the text must carry enough digits
    // for == to hold after reading.
    for (double d : {2.0, 0.1, 0.29, 1.0 / 3.0, 23.976, 1e-7, 12345.6789}) {
        double back = 0.0;
        ASSERT_TRUE(readDecimal(formatNumber(d), back)) << formatNumber(d);
        EXPECT_EQ(back, d) << formatNumber(d);
    }
    EXPECT_EQ(formatFixed(0.4, 2), "0.40");
}

// The clip holds exactly the frames whose times i / fps lie within the
// duration, also where duration * fps rounds past a whole number.
TEST(ToolTiming, ClipEndsAtTheLastFrameWithinTheDuration) {
    for (double fps : {1.0, 10.0, 23.976, 24.0, 25.0, 29.97, 30.0, 50.0, 60.0, 100.0}) {
        // Counting in whole hundredths covers 0.01 to 10.00 without the error that repeated adding
        // of 0.01 would build up.
        for (int centis = 1; centis <= 1000; ++centis) {
            const double duration = centis / 100.0;
            const std::int64_t n = clipFrameCount(duration, fps);
            ASSERT_GE(n, 1);
            // Frame n - 1 must lie within the duration and frame n beyond it, which leaves just
            // one right count.
            ASSERT_LE(frameTime(n - 1, fps), duration) << duration << " at " << fps;
            ASSERT_GT(frameTime(n, fps), duration) << duration << " at " << fps;
        }
    }
    // Frame 0 counts too: 2.0 * 25 is 50, so frames 0 to 50 make 51.
    EXPECT_EQ(clipFrameCount(2.0, 25.0), 51);
    // 0.29 * 100 gives 28.999999999999996 in doubles; cutting that off would lose frame 29, whose
    // time 29 / 100.0 equals 0.29.
    EXPECT_EQ(clipFrameCount(0.29, 100.0), 30);
    EXPECT_EQ(clipFrameCount(0.01, 25.0), 1);
    // The product overflows to infinity here, and the count must still come out large and
    // positive.
    EXPECT_GT(clipFrameCount(1e300, 1e300), 1000000);
}

TEST(ToolTiming, SheetFramesSpreadOverTheClip) {
    using V = std::vector<std::int64_t>;
    // First and last frame are both included: six places over 51 frames step by 50 / 5 = 10.
    EXPECT_EQ(evenlySpaced(51, 6), (V{0, 10, 20, 30, 40, 50}));
    EXPECT_EQ(evenlySpaced(11, 3), (V{0, 5, 10}));
    EXPECT_EQ(evenlySpaced(10, 4), (V{0, 3, 6, 9}));
    // With fewer frames than places, each frame appears once and none is repeated.
    EXPECT_EQ(evenlySpaced(4, 6), (V{0, 1, 2, 3}));
    EXPECT_EQ(evenlySpaced(1, 6), (V{0}));
    // A single place leaves no interval to divide by and takes frame 0.
    EXPECT_EQ(evenlySpaced(30, 1), (V{0}));
}

}  // namespace
