// Frames through the entry points equal the exact formula byte for byte, for
// row lengths that leave every kind of vector tail and for every stride.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/reference.h"

using namespace vwtest;

namespace {

// Renders patterned images through the module and compares every output byte with a reference
// computed apart from it. A layout pairs a width with a stride kind; layouts() crosses them,
// strideOf() turns the kind into bytes, and the parameterised test runs once for each pair. Two
// plain tests use fixed packed images, one to change settings between frames at the same time, one
// for a very large frame. In each of them the size is set before the image is bound and the image
// is bound before rendering, while settings may still change between frames.
struct Layout {
    std::int32_t width;
    int strideKind;  // 0 packed, 1 padded, 2 zero, 3 negative
    friend std::ostream& operator<<(std::ostream& os, const Layout& l) {
        static const char* kinds[] = {"packed", "padded", "zero", "negative"};
        return os << l.width << " wide, " << kinds[l.strideKind];
    }
};

// Distance in bytes from one row's start to the next. Width 3 gives 12, 24, 0 and -16: zero makes
// every row read row 0, and the negative kind walks down in memory with a 4-byte gap between rows.
std::int32_t strideOf(const Layout& l) {
    switch (l.strideKind) {
    case 0:
        return l.width * 4;
    case 1:
        return l.width * 4 + 12;
    case 2:
        return 0;
    default:
        return -(l.width * 4 + 4);
    }
}

class Exactness : public ::testing::TestWithParam<Layout> {};

TEST_P(Exactness, FramesMatchTheFormula) {
    const Layout& l = GetParam();
    const std::int32_t height = 5;
    Image img(l.width, height, strideOf(l));
    // The seed differs for each layout because the kind stays below 31: width 3 with kind 2 gives
    // 95.
    img.fillPattern(static_cast<std::uint32_t>(l.width * 31 + l.strideKind));
    const auto rows = img.packedRows();

    struct Timing {
        const char* duration;
        double seconds;
        double fps;
    };
    // The text goes to the module and the number to the reference, so both must state the same
    // duration. The last entry covers a duration of zero.
    const Timing fades[] = {{"2.0", 2.0, 23.976},
                            {"2.0", 2.0, 25.0},
                            {"1", 1.0, 60.0},
                            {"10.0", 10.0, 3.0},
                            {"0", 0.0, 1.0}};
    for (bool alpha : {false, true}) {
        for (bool fadein : {true, false}) {
            // One instance serves all the durations of a mode, so each duration after the first is
            // set on an instance that has already rendered.
            Filter f;
            f.setSize(l.width, height);
            ASSERT_EQ(f.bind(img), 0);
            f.set("alphafade", alpha ? "true" : "false");
            f.set("fadein", fadein ? "true" : "false");
            for (const Timing& fade : fades) {
                f.set("duration", fade.duration);
                // Two frames past each end, where the factor leaves 0..1, and
                // far past them: factors of 2, 255 and beyond, and below 0.
                std::vector<double> times;
                // For 2.0 seconds at 23.976 fps the product is 47.952, so the frames run from -2
                // to 50.
                const int last = static_cast<int>(std::ceil(fade.seconds * fade.fps)) + 2;
                for (int i = -2; i <= last; ++i) times.push_back(i / fade.fps);
                // With duration 2 and fade-in, 4.25 gives a factor of 2.125 and 510.5 gives
                // 255.25. The added constants keep these times off zero when the duration is 0.
                for (double t : {2 * fade.seconds + 0.25, 255 * fade.seconds + 0.5,
                                 -fade.seconds - 0.75, 1e300, -1e300}) {
                    times.push_back(t);
                }
                for (double t : times) {
                    const Frame frame = f.render(t);
                    ASSERT_EQ(frame.status, 0);
                    const auto expected = fadedFrame(rows, {fade.seconds, fadein, alpha}, t);
                    ASSERT_EQ(frameBytes(frame, height), expected)
                        << "t=" << t << " duration " << fade.duration << (alpha ? " alpha" : "")
                        << (fadein ? " in" : " out");
                }
            }
        }
    }
}

std::vector<Layout> layouts() {
    std::vector<Layout> out;
    // Widths 15, 17 and 33 sit one pixel beside 16 and 32, and 1, 3 and 7 give rows of only 4, 12
    // and 28 bytes.
    for (std::int32_t width : {1, 3, 7, 15, 17, 33}) {
        // The bound must match the name table in Layout and the cases in strideOf(): a further
        // kind would index past the names and fall into the negative stride.
        for (int kind = 0; kind < 4; ++kind) out.push_back({width, kind});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Widths, Exactness, ::testing::ValuesIn(layouts()));

// The module keeps the last frame's plan: a frame at the same time after the
// mode, the direction or the duration changed must not reuse it.
TEST(Exactness, RepeatedTimesFollowEachSetting) {
    const std::int32_t width = 37, height = 3;
    Image img = Image::packed(width, height);
    img.fillPattern(5);
    const auto rows = img.packedRows();
    Filter f;
    f.setSize(width, height);
    ASSERT_EQ(f.bind(img), 0);
    struct Step {
        const char* alphafade;
        const char* fadein;
        const char* duration;
        double seconds;
    };
    // The first three changes alter one setting each: mode, then direction, then duration. A plan
    // kept across any of them would therefore show up on its own.
    const Step steps[] = {{"false", "true", "2.0", 2.0}, {"true", "true", "2.0", 2.0},
                          {"true", "false", "2.0", 2.0}, {"true", "false", "3.0", 3.0},
                          {"false", "false", "0", 0.0},  {"true", "true", "0", 0.0}};
    for (double t : {0.7, 0.0, 4.0, -1.0}) {
        for (const Step& step : steps) {
            f.set("alphafade", step.alphafade);
            f.set("fadein", step.fadein);
            f.set("duration", step.duration);
            const bool alpha = step.alphafade[0] == 't', fadein = step.fadein[0] == 't';
            // The second pass renders with nothing changed, so a reused plan has to give the same
            // exact bytes as a new one.
            for (int again = 0; again < 2; ++again) {
                const Frame frame = f.render(t);
                ASSERT_EQ(frame.status, 0);
                EXPECT_EQ(frameBytes(frame, height),
                          fadedFrame(rows, {step.seconds, fadein, alpha}, t))
                    << "t=" << t << " alphafade " << step.alphafade << " fadein " << step.fadein
                    << " duration " << step.duration;
            }
        }
    }
}

// Frames this large leave the vector kernels' stores bypassing the cache.
TEST(Exactness, LargeFramesMatchTheFormula) {
    // 2051 x 2048 pixels make 16,801,792 bytes, and the 3 extra pixels keep the row length off a
    // power of two.
    const std::int32_t width = 2048 + 3, height = 2048;
    Image img = Image::packed(width, height);
    img.fillPattern(11);
    const auto rows = img.packedRows();
    for (bool alpha : {false, true}) {
        Filter f;
        f.setSize(width, height);
        f.set("duration", "2.0");
        f.set("alphafade", alpha ? "true" : "false");
        ASSERT_EQ(f.bind(img), 0);
        // Patched, plain, rounded-up, scaled-up, saturated and constant plans,
        // and a copy: each streams at this size.
        for (double t : {0.58 * 2, 0.7 * 2, 0.5, 2 * 0.41666666666666663, 2 * (5.0 / 39.0), 3.0,
                         4.0, 600.0, -1.0, 2.0}) {
            const Frame frame = f.render(t);
            ASSERT_EQ(frame.status, 0);
            const double factor = moduleFactor({2.0, true, alpha}, t);
            std::uint8_t table[256];
            // A faded byte depends only on its value and the factor, so 256 results computed once
            // per time replace the formula for millions of bytes.
            for (int v = 0; v < 256; ++v)
                table[v] = fadedByte(static_cast<std::uint8_t>(v), factor);
            std::size_t mismatches = 0;
            for (std::size_t b = 0; b < rows.size(); ++b) {
                // The comparison picks the channels that fade. In colour mode byte 3 gives true ==
                // false and stays as it was, while byte 4 gives false == false and is faded; in
                // alpha mode only bytes 3, 7, 11 and so on are faded.
                const std::uint8_t want = (b % 4 == 3) == alpha ? table[rows[b]] : rows[b];
                mismatches += frame.data[b] != want;
            }
            EXPECT_EQ(mismatches, 0u) << "t=" << t << (alpha ? " alpha" : " colour");
        }
    }
}

}  // namespace
