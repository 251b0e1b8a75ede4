// Creating, closing and releasing instances, and the entry points that only
// manage the lifecycle.
#include <gtest/gtest.h>

#include <cstring>

#include "support/fixtures.h"
#include "support/messages.h"

using namespace vwtest;

namespace {

// Takes instances through creation, sizing, binding, rendering, closing and release, and checks
// status, error text and pixels along the way. Rendering needs a bound image, and binding needs
// the sizes set to match it first. A refused call leaves its text in the instance, and later
// successful calls do not clear it, which several tests use to show that nothing else changed.
// Most tests go through Filter, whose scope bounds the instance's life, and use the raw entry
// points for null handles and refused arguments.
const std::uint8_t kGrey[4] = {200, 200, 200, 255};

TEST(Lifecycle, NewInstanceHasEmptyErrorAndRefusesToRender) {
    Filter f;
    EXPECT_STREQ(f.error().c_str(), "");
    const Frame frame = f.render(0.0);
    EXPECT_EQ(frame.status, -1);
    EXPECT_EQ(f.error(), messages::kNotBound);
    // Both outputs still hold their marker values, so a refused render writes neither the pointer
    // nor the stride.
    EXPECT_EQ(frame.data, Filter::kUnwrittenFrame);
    EXPECT_EQ(frame.stride, Filter::kUnwrittenStride);
}

TEST(Lifecycle, NewInstanceHasTheCreationSettings) {
    // duration -1, fade-in, colour: at time 1 the factor is -1, so colour
    // bytes become 0 and alpha stays; width and height 0 accept only 0x0.
    Filter f;
    Image empty = Image::packed(0, 0);
    EXPECT_EQ(f.bind(Image::packed(1, 1)), -1);
    ASSERT_EQ(f.bind(empty), 0);
    // Binding compares the image with the current settings, so the 1x1 image refused above is
    // accepted once the size is 1x1.
    f.setSize(1, 1);
    Image px = Image::packed(1, 1);
    px.fillPixel(kGrey);
    ASSERT_EQ(f.bind(px), 0);
    const Frame frame = f.render(1.0);
    ASSERT_EQ(frame.status, 0);
    EXPECT_EQ(frameBytes(frame, 1), (std::vector<std::uint8_t>{0, 0, 0, 255}));
}

TEST(Lifecycle, InitWritesEveryTime) {
    InfoStore* a = nullptr;
    InfoStore* b = nullptr;
    EXPECT_EQ(api().initInfoStore(&a), 0);
    EXPECT_EQ(api().initInfoStore(&b), 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // Each instance keeps its own error text, so a failure in one cannot overwrite the text a host
    // reads from another.
    EXPECT_NE(api().getLastError(a), api().getLastError(b));
    EXPECT_EQ(api().releaseInfoStore(a), 0);
    EXPECT_EQ(api().releaseInfoStore(b), 0);
}

TEST(Lifecycle, ReleaseAcceptsNull) { EXPECT_EQ(api().releaseInfoStore(nullptr), 0); }

TEST(Lifecycle, InputCountIsOneWhateverTheHandle) {
    Filter f;
    EXPECT_EQ(api().getInputCount(f.handle()), 1);
    EXPECT_EQ(api().getInputCount(nullptr), 1);
}

TEST(Lifecycle, NoOpsReturnZeroInEveryStateAndChangeNothing) {
    Filter f;
    f.setSize(2, 1);
    Image img = Image::packed(2, 1);
    img.fillPattern();
    // Repeated on a live handle and then on null, so none of the three may depend on an instance
    // being there or on being called once per frame.
    auto noOps = [&] {
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(api().open(f.handle()), 0);
            EXPECT_EQ(api().nextFrame(f.handle()), 0);
            EXPECT_EQ(api().endReadFrame(f.handle()), 0);
        }
        EXPECT_EQ(api().open(nullptr), 0);
        EXPECT_EQ(api().endReadFrame(nullptr), 0);
        EXPECT_EQ(api().nextFrame(nullptr), 0);
    };
    noOps();  // Created
    EXPECT_EQ(f.render(0).status, -1);
    ASSERT_EQ(f.bind(img), 0);
    noOps();  // Bound
    const Frame first = f.render(1.0);
    noOps();  // Rendering
    const Frame second = f.render(1.0);
    // The same address means that the calls in between neither freed nor replaced the frame
    // buffer.
    EXPECT_EQ(first.data, second.data);
    EXPECT_EQ(frameBytes(second, 1), frameBytes(first, 1));
    // The text comes from the refused render before binding and has outlived the bind, both good
    // frames and every no-op.
    EXPECT_EQ(f.error(), messages::kNotBound);
}

TEST(Lifecycle, CloseWithoutBufferIsHarmlessTwice) {
    Filter f;
    EXPECT_EQ(api().close(f.handle()), 0);
    EXPECT_EQ(api().close(f.handle()), 0);
    EXPECT_EQ(f.error(), "");
}

TEST(Lifecycle, CloseKeepsSettingsBindingAndErrorText) {
    Filter f;
    f.setSize(1, 1);
    f.set("duration", "2.0");
    f.set("fadein", "false");
    // Refused for its index, 3, which leaves a known error text to look for after the close.
    EXPECT_EQ(api().setInputImage(f.handle(), 3, 0.0, 1, 1, nullptr, 4), -1);
    Image px = Image::packed(1, 1);
    px.fillPixel(kGrey);
    ASSERT_EQ(f.bind(px), 0);
    const Frame before = f.render(0.5);
    ASSERT_EQ(before.status, 0);
    // Taken before the close, so the later comparison does not read through the old frame pointer.
    const auto expected = frameBytes(before, 1);

    EXPECT_EQ(api().close(f.handle()), 0);
    EXPECT_EQ(api().open(f.handle()), 0);
    EXPECT_EQ(f.error(), messages::kBadIndex);
    const Frame after = f.render(0.5);  // no new binding needed
    ASSERT_EQ(after.status, 0);
    EXPECT_EQ(frameBytes(after, 1), expected);
    // Fade-out at 0.5 of 2 seconds gives 1 - 0.25 = 0.75, so 200 becomes 150 and alpha stays 255.
    EXPECT_EQ(expected, (std::vector<std::uint8_t>{150, 150, 150, 255}));
}

TEST(Lifecycle, ReleaseFreesABufferAndLeavesTheImageAlone) {
    Image img = Image::packed(3, 2);
    img.fillPattern(7);
    const auto original = img.storage();
    {
        // The inner scope releases the instance, with its frame buffer, before the image is
        // compared.
        Filter f;
        f.setSize(3, 2);
        ASSERT_EQ(f.bind(img), 0);
        ASSERT_EQ(f.render(0.25).status, 0);
    }
    EXPECT_EQ(img.storage(), original);
}

TEST(Lifecycle, InstancesAreIndependent) {
    Filter in, out;
    Image px = Image::packed(1, 1);
    px.fillPixel(kGrey);
    for (Filter* f : {&in, &out}) {
        f->setSize(1, 1);
        f->set("duration", "2");
        ASSERT_EQ(f->bind(px), 0);
    }
    // Changed after both instances are bound, so the settings must take effect at render time and
    // in this instance alone.
    out.set("fadein", "false");
    out.set("alphafade", "true");
    // The refused index must leave the earlier binding usable, since the next line renders from
    // it.
    EXPECT_EQ(api().setInputImage(in.handle(), 1, 0.0, 1, 1, px.rowZero(), 4), -1);
    const Frame a = in.render(0.5);
    const Frame b = out.render(0.5);
    EXPECT_EQ(frameBytes(a, 1), (std::vector<std::uint8_t>{50, 50, 50, 255}));
    // The factor is 0.75 here: 255 x 0.75 = 191.25 is stored as 191, and in alpha mode the colour
    // bytes stay at 200.
    EXPECT_EQ(frameBytes(b, 1), (std::vector<std::uint8_t>{200, 200, 200, 191}));
    EXPECT_EQ(out.error(), "");
    EXPECT_NE(a.data, b.data);
}

}  // namespace
