// Rendering: the fade arithmetic, the copy of the bound image, the frame
// buffer's life, and what happens outside the calling contract.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "support/fixtures.h"
#include "support/messages.h"
#include "support/worked_examples.h"

using namespace vwtest;

namespace {

struct ByteCase {
    const char* duration;
    double time;
    bool fadein;
    std::uint8_t before, after;
    friend std::ostream& operator<<(std::ostream& os, const ByteCase& c) {
        // The byte is printed as an int because a stream writes a std::uint8_t as a character.
        return os << "duration " << c.duration << ", time " << c.time
                  << (c.fadein ? ", in, " : ", out, ") << int(c.before);
    }
};

// Renders one pixel whose scaled bytes all hold `before`, in both modes, and
// checks that only the scaled bytes change.
void expectByte(const ByteCase& c) {
    for (bool alpha : {false, true}) {
        Filter f;
        f.setSize(1, 1);
        f.set("duration", c.duration);
        f.set("fadein", c.fadein ? "true" : "false");
        f.set("alphafade", alpha ? "true" : "false");
        // Marks the bytes outside the current mode: if 77 changes, the fade touched bytes it
        // should only have copied.
        const std::uint8_t keep = 77;
        const std::uint8_t px[4] = {alpha ? keep : c.before, alpha ? keep : c.before,
                                    alpha ? keep : c.before, alpha ? c.before : keep};
        Image img = Image::packed(1, 1);
        img.fillPixel(px);
        ASSERT_EQ(f.bind(img), 0);
        const Frame frame = f.render(c.time);
        ASSERT_EQ(frame.status, 0);
        const std::vector<std::uint8_t> expected =
            alpha ? std::vector<std::uint8_t>{keep, keep, keep, c.after}
                  : std::vector<std::uint8_t>{c.after, c.after, c.after, keep};
        EXPECT_EQ(frameBytes(frame, 1), expected)
            << "duration " << c.duration << " time " << c.time << (alpha ? " alpha" : " colour");
    }
}

class WorkedExamples : public ::testing::TestWithParam<WorkedExample> {};
TEST_P(WorkedExamples, ExactDoubleArithmetic) {
    const WorkedExample& w = GetParam();
    // The braces fill ByteCase by position, so the order must follow its declaration.
    expectByte({w.durationText, w.time, w.fadeIn, w.before, w.after});
}

INSTANTIATE_TEST_SUITE_P(Table, WorkedExamples, ::testing::ValuesIn(kWorkedExamples));

// Factors outside 0..1 are not clamped, but a product outside the byte
// saturates, and one that is not a number gives 0.
class OutOfRangeFactors : public ::testing::TestWithParam<ByteCase> {};
TEST_P(OutOfRangeFactors, SaturateWithoutRefusing) { expectByte(GetParam()); }

// These two are passed as times; an infinite duration has to come through its text, as "1e309"
// does.
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Table, OutOfRangeFactors,
    ::testing::Values(ByteCase{"2.0", 3.0, true, 100, 150},  // 1.5, not clamped
                      ByteCase{"2.0", 3.0, true, 200, 255},  // 300 saturates
                      ByteCase{"2.0", -1.0, true, 200, 0},   // -100 saturates
                      ByteCase{"2.0", 3.0, false, 200, 0},   // 1 - 1.5
                      ByteCase{"0", 1.0, true, 1, 255},      // infinite factor
                      ByteCase{"0", 1.0, true, 0, 0},        // 0 x inf is NaN
                      ByteCase{"0", 0.0, true, 200, 0},      // 0 / 0
                      ByteCase{"0", -1.0, false, 200, 255},  // 1 - -inf
                      ByteCase{"-1", 0.0, true, 255, 0},     // creation duration
                      ByteCase{"-1", 0.0, false, 255, 255}, ByteCase{"-1", 0.5, false, 100, 150},
                      ByteCase{"-1", 2.0, false, 100, 255},  // 300 saturates
                      ByteCase{"-1", 2.0, true, 100, 0},     // -200 saturates
                      ByteCase{"1e309", 5.0, true, 255, 0},  // infinite duration
                      ByteCase{"1e309", 5.0, false, 255, 255}, ByteCase{"2.0", kInf, true, 9, 255},
                      ByteCase{"2.0", kInf, false, 9, 0}, ByteCase{"2.0", kNaN, true, 200, 0},
                      ByteCase{"2.0", kNaN, false, 200, 0}));

TEST(Render, FreshFromTheImageEveryFrame) {
    Filter f;
    f.setSize(1, 1);
    f.set("duration", "2.0");
    const std::uint8_t px[4] = {255, 255, 255, 255};
    Image img = Image::packed(1, 1);
    img.fillPixel(px);
    ASSERT_EQ(f.bind(img), 0);
    const Frame first = f.render(1.0);
    // Copied out at once, because the next render writes into the same buffer and first.data would
    // then show the second frame.
    const auto firstBytes = frameBytes(first, 1);
    const Frame second = f.render(1.0);
    EXPECT_EQ(firstBytes, (std::vector<std::uint8_t>{127, 127, 127, 255}));
    EXPECT_EQ(frameBytes(second, 1), firstBytes);  // 127, not 63
    EXPECT_EQ(second.data, first.data);
    EXPECT_EQ(img.packedRows(), (std::vector<std::uint8_t>{255, 255, 255, 255}));

    // New pixels in the bound memory show in the next frame without rebinding.
    const std::uint8_t dark[4] = {10, 20, 30, 40};
    img.fillPixel(dark);
    // Time 2 of 2 gives factor 1, so the new bytes come through unscaled.
    EXPECT_EQ(frameBytes(f.render(2.0), 1), (std::vector<std::uint8_t>{10, 20, 30, 40}));
}

struct StrideCase {
    std::int32_t width, height, stride;
    friend std::ostream& operator<<(std::ostream& os, const StrideCase& c) {
        return os << c.width << "x" << c.height << " stride " << c.stride;
    }
};

class Strides : public ::testing::TestWithParam<StrideCase> {};

TEST_P(Strides, RowsArriveInOrderAndPacked) {
    const StrideCase& c = GetParam();
    for (bool alpha : {false, true}) {
        Filter f;
        f.setSize(c.width, c.height);
        f.set("duration", "4");
        f.set("alphafade", alpha ? "true" : "false");
        Image img(c.width, c.height, c.stride);
        img.fillPattern(static_cast<std::uint32_t>(c.stride + 99));
        // Taken before the bind, so that the comparison at the end covers both binding and
        // rendering.
        const auto before = img.storage();
        ASSERT_EQ(f.bind(img), 0);
        const Frame frame = f.render(1.0);  // factor 0.25: each byte a quarter, rounded down
        ASSERT_EQ(frame.status, 0);
        ASSERT_NE(frame.data, nullptr);
        // The frame is packed whatever the input stride is, even 0 or negative.
        EXPECT_EQ(frame.stride, c.width * 4);
        std::vector<std::uint8_t> expected = img.packedRows();
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // Picks the bytes that fade: with alpha true, those where i % 4 is 3; with alpha
            // false, the other three, since both sides are then false.
            if ((i % 4 == 3) == alpha) {
                // Integer division drops the fraction just as the fade does: 203 x 0.25 = 50.75
                // gives 50.
                expected[i] = static_cast<std::uint8_t>(expected[i] / 4);
            }
        }
        EXPECT_EQ(frameBytes(frame, c.height), expected);
        EXPECT_EQ(img.storage(), before) << "the input must never be written";
    }
}

// A row of 3 pixels is 12 bytes, so stride 20 leaves 8 bytes of padding and -17 leaves 5. A row of
// 5 pixels is 20 bytes, so at stride 6 each row starts inside the one before, yet the output must
// hold every row in full.
INSTANTIATE_TEST_SUITE_P(Layouts, Strides,
                         ::testing::Values(StrideCase{3, 4, 12},   // packed
                                           StrideCase{3, 4, 20},   // padded
                                           StrideCase{3, 4, -12},  // bottom-up
                                           StrideCase{3, 4, -17},  // bottom-up, padded, unaligned
                                           StrideCase{3, 4, 0},    // every row is row 0
                                           StrideCase{5, 3, 6},    // rows overlap
                                           StrideCase{7, 0, 28},   // no rows
                                           StrideCase{0, 5, 16},   // no bytes in a row
                                           StrideCase{0, 0, 0}));

TEST(Render, EmptyFramesStillHaveABuffer) {
    // Rows of no bytes cost nothing, however many there are.
    for (auto [w, h] :
         {std::pair{0, 0}, std::pair{6, 0}, std::pair{0, 6}, std::pair{0, INT32_MAX}}) {
        Filter f;
        f.setSize(w, h);
        Image img = Image::packed(w, h);
        ASSERT_EQ(f.bind(img), 0);
        const Frame frame = f.render(0.5);
        EXPECT_EQ(frame.status, 0);
        EXPECT_NE(frame.data, nullptr);
        // Being non-null is not enough: an output the call never wrote would hold this value, as
        // it does for the refused frames further down.
        EXPECT_NE(frame.data, Filter::kUnwrittenFrame);
        EXPECT_EQ(frame.stride, w * 4);
    }
}

TEST(Render, CloseFreesTheBufferAndTheNextFrameMakesANewOne) {
    Filter f;
    f.setSize(2, 2);
    Image img = Image::packed(2, 2);
    img.fillPattern(3);
    ASSERT_EQ(f.bind(img), 0);
    // No duration was set, so the one from creation, -1, applies: -1 / -1 is factor 1, and the
    // frame equals the image. The bytes are copied before close frees the buffer.
    const auto expected = frameBytes(f.render(-1.0), 2);
    EXPECT_EQ(api().close(f.handle()), 0);
    // Closing keeps the binding and the settings, so this renders without another bind.
    const Frame again = f.render(-1.0);
    ASSERT_EQ(again.status, 0);
    EXPECT_EQ(frameBytes(again, 2), expected);
    EXPECT_EQ(expected, img.packedRows());
}

// A new size and an image of that size, with no close between: the next
// frame replaces the buffer, larger or smaller.
struct Resize {
    std::int32_t fromWidth, fromHeight, toWidth, toHeight;
    friend std::ostream& operator<<(std::ostream& os, const Resize& c) {
        return os << c.fromWidth << "x" << c.fromHeight << " to " << c.toWidth << "x" << c.toHeight;
    }
};

class Resizes : public ::testing::TestWithParam<Resize> {};

TEST_P(Resizes, NewSizeAndImageWithoutClose) {
    const Resize& c = GetParam();
    Filter f;
    f.setSize(c.fromWidth, c.fromHeight);
    Image before = Image::packed(c.fromWidth, c.fromHeight);
    ASSERT_EQ(f.bind(before), 0);
    ASSERT_EQ(f.render(-1.0).status, 0);
    f.setSize(c.toWidth, c.toHeight);  // with the old buffer still there
    Image after = Image::packed(c.toWidth, c.toHeight);
    after.fillPattern(5);
    ASSERT_EQ(f.bind(after), 0);
    const Frame frame = f.render(-1.0);
    ASSERT_EQ(frame.status, 0);
    EXPECT_EQ(frame.stride, c.toWidth * 4);
    EXPECT_EQ(frameBytes(frame, c.toHeight), after.packedRows());
}

INSTANTIATE_TEST_SUITE_P(Table, Resizes,
                         ::testing::Values(Resize{1, 1, 40, 30}, Resize{40, 30, 1, 1},
                                           Resize{3, 2, 2, 3}));

// Frames refused for their size, outside the calling contract or beyond
// memory. No pixel is read: the refusal comes first, and later calls recover.
struct SizeRefusal {
    // Also becomes the test's name through the lambda at the end of the table, so it must be
    // unique and hold only letters, digits or underscores.
    const char* what;
    // A real image of the bound size, rendered once before the settings
    // change; otherwise a stand-in byte that nothing may read.
    bool image;
    std::int32_t boundWidth, boundHeight, boundStride;
    std::int32_t width, height;  // the settings at rendering
    const char* message;
    friend std::ostream& operator<<(std::ostream& os, const SizeRefusal& c) { return os << c.what; }
};

class SizeRefusals : public ::testing::TestWithParam<SizeRefusal> {};

TEST_P(SizeRefusals, NothingWrittenAndLaterCallsRecover) {
    const SizeRefusal& c = GetParam();
    Filter f;
    f.setSize(c.boundWidth, c.boundHeight);
    Image img = Image::packed(c.image ? c.boundWidth : 0, c.image ? c.boundHeight : 0);
    static const std::uint8_t byte = 0;
    if (c.image) {
        ASSERT_EQ(f.bind(img), 0);
        // Leaves a buffer of the old size behind, so the refusal is tried with that buffer in
        // place.
        ASSERT_EQ(f.render(0).status, 0);
    } else {
        // Binding compares the size only with the settings, so a negative or huge one is accepted
        // here as long as it matches, and the refusal has to come from render.
        ASSERT_EQ(api().setInputImage(f.handle(), 0, 0.0, c.boundWidth, c.boundHeight, &byte,
                                      c.boundStride),
                  0);
    }
    // In the image rows this makes the settings disagree with the binding. In the others the
    // values stay as they were, so it is the size itself that is refused.
    f.setSize(c.width, c.height);
    const Frame frame = f.render(0.5);
    EXPECT_EQ(frame.status, -1);
    EXPECT_EQ(f.error(), c.message);
    EXPECT_EQ(frame.data, Filter::kUnwrittenFrame);
    EXPECT_EQ(frame.stride, Filter::kUnwrittenStride);

    if (c.image) {
        // The binding outlives the refusal.
        f.setSize(c.boundWidth, c.boundHeight);
        EXPECT_EQ(f.render(0).status, 0);
    } else {
        f.setSize(1, 1);
        Image px = Image::packed(1, 1);
        ASSERT_EQ(f.bind(px), 0);
        EXPECT_EQ(f.render(0.5).status, 0);
    }
}

// A smaller size is refused too, although it would fit inside the bound image. 32768 x 32768
// pixels take 2^32 bytes, which wraps to 0 in 32 bits. A width of 2^29 makes a row of 2^31 bytes,
// one more than a signed 32-bit stride can hold, even with no rows. Two INT32_MIN values multiply
// to a positive number, so testing only the sign of the product would miss them.
INSTANTIATE_TEST_SUITE_P(
    Table, SizeRefusals,
    ::testing::Values(
        SizeRefusal{"wider", true, 2, 2, 8, 3, 2, messages::kSizeChanged},
        SizeRefusal{"taller", true, 2, 2, 8, 2, 3, messages::kSizeChanged},
        SizeRefusal{"smaller", true, 2, 2, 8, 1, 1, messages::kSizeChanged},
        SizeRefusal{"negativeWidth", false, -1, 1, 4, -1, 1, messages::kNegativeSize},
        SizeRefusal{"negativeHeight", false, 1, -1, 4, 1, -1, messages::kNegativeSize},
        SizeRefusal{"mostNegative", false, INT32_MIN, INT32_MIN, 4, INT32_MIN, INT32_MIN,
                    messages::kNegativeSize},
        // 2^30 pixels
        SizeRefusal{"pixels2pow30", false, 32768, 32768, 0, 32768, 32768, messages::kNoFrameBuffer},
        // the product overflows 32 bits
        SizeRefusal{"productOverflows", false, INT32_MAX, INT32_MAX, 0, INT32_MAX, INT32_MAX,
                    messages::kNoFrameBuffer},
        // width x 4 overflows, no pixels
        SizeRefusal{"rowOverflowsNoPixels", false, 1 << 29, 0, 0, 1 << 29, 0,
                    messages::kNoFrameBuffer},
        SizeRefusal{"rowOverflows", false, INT32_MAX, 1, 0, INT32_MAX, 1,
                    messages::kNoFrameBuffer}),
    [](const auto& tp) { return std::string(tp.param.what); });

}  // namespace
