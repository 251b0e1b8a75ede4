// Binding the host's image: the order of the refusals, their messages, and
// what a binding keeps.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "support/fixtures.h"
#include "support/messages.h"

using namespace vwtest;

namespace {

using messages::kBadIndex;
using messages::kNullImage;
using messages::kOtherDimensions;

// One call to setInputImage on an instance sized 640x480: index, width and height go in as given,
// and nullPixels decides whether the pixel pointer is null.
struct BindCase {
    const char* what;
    std::int32_t index, width, height;
    bool nullPixels;
    const char* message;  // null: accepted
    // Without it GoogleTest prints the raw bytes, padding included.
    friend std::ostream& operator<<(std::ostream& os, const BindCase& c) { return os << c.what; }
};

class Refusals : public ::testing::TestWithParam<BindCase> {};

// Each case gets a fresh Filter, so the error text starts empty and no earlier image is bound.
// That is what lets an accepted call expect an empty text and a refused one expect the next render
// to fail.
TEST_P(Refusals, FirstFailingTestDecides) {
    const BindCase& c = GetParam();
    Filter f;
    f.setSize(640, 480);
    // Four bytes are enough to stand for a 640x480 image because the accepted case never renders.
    static const std::uint8_t pixel[4] = {};
    const std::int32_t status = api().setInputImage(f.handle(), c.index, 0.0, c.width, c.height,
                                                    c.nullPixels ? nullptr : pixel, 0);
    if (c.message == nullptr) {
        EXPECT_EQ(status, 0);
        EXPECT_EQ(f.error(), "");
    } else {
        EXPECT_EQ(status, -1);
        // Read before the render below, since a refused render can record a message of its own.
        EXPECT_EQ(f.error(), c.message);
        EXPECT_EQ(f.render(0).status, -1) << "a refusal must bind nothing";
    }
}

// Cases with several faults fix the order of the tests: indexBeatsAll is wrong in index, size and
// pointer and reports the index; sizeBeatsNull reports the size. The swapped case has the same
// 307200 pixels as 640x480, so comparing areas alone would let it through.
INSTANTIATE_TEST_SUITE_P(
    Table, Refusals,
    ::testing::Values(BindCase{"valid", 0, 640, 480, false, nullptr},
                      BindCase{"index1", 1, 640, 480, false, kBadIndex},
                      BindCase{"indexMinus1", -1, 640, 480, false, kBadIndex},
                      BindCase{"indexBeatsAll", 1, 1, 1, true, kBadIndex},
                      BindCase{"swapped", 0, 480, 640, false, kOtherDimensions},
                      BindCase{"taller", 0, 640, 481, false, kOtherDimensions},
                      BindCase{"wider", 0, 641, 480, false, kOtherDimensions},
                      BindCase{"sizeBeatsNull", 0, 641, 480, true, kOtherDimensions},
                      BindCase{"null", 0, 640, 480, true, kNullImage}),
    [](const auto& tp) { return std::string(tp.param.what); });

TEST(Binding, NewInstanceTakesOnlyZeroByZero) {
    Filter f;
    static const std::uint8_t pixel[4] = {};
    EXPECT_EQ(api().setInputImage(f.handle(), 0, 0.0, 640, 480, pixel, 2560), -1);
    EXPECT_EQ(f.error(), kOtherDimensions);
    // 0x0 matches the size of a new instance, so the call gets as far as the pointer test: null is
    // refused even when there are no pixels to read.
    EXPECT_EQ(api().setInputImage(f.handle(), 0, 0.0, 0, 0, nullptr, 0), -1);
    EXPECT_EQ(f.error(), kNullImage);
    // The stride is not checked at binding, so even the extremes of its range are accepted.
    for (std::int32_t stride : {0, 4, -4, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(api().setInputImage(f.handle(), 0, 0.0, 0, 0, pixel, stride), 0);
    }
    f.setSize(640, 480);
    EXPECT_EQ(api().setInputImage(f.handle(), 0, 0.0, 640, 480, pixel, 2560), 0);
}

TEST(Binding, IgnoredArgumentMayHoldAnyBits) {
    Filter f;
    f.setSize(1, 1);
    const std::uint8_t pixel[4] = {10, 20, 30, 40};
    double odd;
    // Copied bit by bit with memcpy, because converting the integer would give an ordinary large
    // number instead of a NaN.
    const std::uint64_t bits = 0xFFF8DEADBEEF0001ull;  // a NaN with a payload
    std::memcpy(&odd, &bits, sizeof odd);
    for (double ignored : {0.0, -1e300, odd}) {
        EXPECT_EQ(api().setInputImage(f.handle(), 0, ignored, 1, 1, pixel, 4), 0);
        const Frame frame = f.render(-1.0);  // duration -1, fade-in: factor 1
        ASSERT_EQ(frame.status, 0);
        EXPECT_EQ(frameBytes(frame, 1), (std::vector<std::uint8_t>{10, 20, 30, 40}));
    }
}

TEST(Binding, RefusalKeepsThePreviousImageAndStride) {
    Filter f;
    f.setSize(2, 2);
    Image a = Image::packed(2, 2);
    a.fillPattern(1);
    ASSERT_EQ(f.bind(a), 0);
    Image b = Image::packed(2, 2);
    b.fillPattern(2);
    // Each row breaks one rule only. All pass stride 4 while the bound image has 8-byte rows, so a
    // refusal that stored just the stride would make the second output row start at the second
    // pixel of row zero.
    struct {
        std::int32_t index, width;
        const std::uint8_t* pixels;
        const char* message;
    } refusals[] = {{1, 2, b.rowZero(), kBadIndex},
                    {0, 3, b.rowZero(), kOtherDimensions},
                    {0, 2, nullptr, kNullImage}};
    for (const auto& r : refusals) {
        EXPECT_EQ(api().setInputImage(f.handle(), r.index, 0.0, r.width, 2, r.pixels, 4), -1);
        EXPECT_EQ(f.error(), r.message);
        const Frame frame = f.render(-1.0);
        ASSERT_EQ(frame.status, 0);
        EXPECT_EQ(frameBytes(frame, 2), a.packedRows());
    }
}

// The strides differ in size and sign, so keeping either the old pointer or the old stride would
// give other rows than those of b.
TEST(Binding, RebindingReplacesPointerAndStride) {
    Filter f;
    f.setSize(2, 2);
    Image a(2, 2, 12);
    a.fillPattern(1);
    Image b(2, 2, -8);
    b.fillPattern(2);
    ASSERT_EQ(f.bind(a), 0);
    ASSERT_EQ(f.bind(b), 0);
    EXPECT_EQ(frameBytes(f.render(-1.0), 2), b.packedRows());
    // Same pointer, new stride: only the stride changes.
    ASSERT_EQ(api().setInputImage(f.handle(), 0, 0.0, 2, 2, a.rowZero(), 0), 0);
    // With stride 0 both output rows start at row zero, so its 8 bytes are expected twice, 16 in
    // all.
    std::vector<std::uint8_t> rowZeroTwice(a.row(0), a.row(0) + 8);
    rowZeroTwice.insert(rowZeroTwice.end(), a.row(0), a.row(0) + 8);
    EXPECT_EQ(frameBytes(f.render(-1.0), 2), rowZeroTwice);
}

// A successful call does not clear the error text, so only the returned status tells whether the
// latest call failed.
TEST(Binding, SuccessLeavesAnEarlierMessage) {
    Filter f;
    EXPECT_EQ(api().setInputImage(f.handle(), 0, 0.0, 1, 1, nullptr, 0), -1);
    EXPECT_EQ(api().setInputImage(f.handle(), 0, 0.0, 0, 0, nullptr, 0), -1);
    EXPECT_EQ(f.error(), kNullImage);  // the second message replaced the longer first one whole
    Image img = Image::packed(0, 0);
    EXPECT_EQ(f.bind(img), 0);
    EXPECT_EQ(f.error(), kNullImage);
}

TEST(Binding, RefusalOnOneInstanceLeavesOthersAlone) {
    Filter a, b;
    EXPECT_EQ(api().setInputImage(a.handle(), 0, 0.0, 0, 0, nullptr, 0), -1);
    // Refused after a and for another reason, so a message store shared between instances would
    // show up as the index message in a.
    EXPECT_EQ(api().setInputImage(b.handle(), 9, 0.0, 0, 0, nullptr, 0), -1);
    EXPECT_EQ(a.error(), kNullImage);
    EXPECT_EQ(b.error(), kBadIndex);
}

TEST(Binding, ChangingTheWidthKeepsTheBindingAndMovesTheComparison) {
    Filter f;
    f.setSize(2, 1);
    Image img = Image::packed(2, 1);
    ASSERT_EQ(f.bind(img), 0);
    // The size test uses the current setting, not the one in force at the earlier binding: the 2x1
    // image accepted above is now refused, and a 3x1 image is taken.
    f.set("width", "3");
    EXPECT_EQ(f.bind(img), -1);
    Image wider = Image::packed(3, 1);
    EXPECT_EQ(f.bind(wider), 0);
}

}  // namespace
