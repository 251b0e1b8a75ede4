// The service as an editor drives it through MLT's API: a frame of each
// format it renders, processed and asked for its image, against the
// reference; and the alpha plane of formats that keep alpha beside the
// picture, with and without one to begin with.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

extern "C" {
#include <framework/mlt.h>
}

#include "mlt_frames.h"
#include "mlt_session.h"
#include "support/reference.h"
#include "support/yuv_reference.h"

namespace {

using vwtest::SampleKind;

// Checks a filter's output byte by byte against separately computed references. Each row of the
// case table picks a pixel format, a fade target and whether the frame brings an alpha plane. The
// single parameterised test builds a patterned frame from the row, passes it through the filter
// and asks for the image, then compares the picture and, where one is due, the alpha plane. The
// order matters: properties are set before processing, processing comes before the image request,
// and buffers are compared before the frame that owns them is closed.
constexpr int kWidth = 38, kHeight = 10;
constexpr int kDuration = 8, kPosition = 3;  // factor 3 / 8, exact
constexpr double kFactor = 3.0 / 8.0;

struct ServiceCase {
    const char* name;
    mlt_image_format format;
    bool alphafade;
    bool withAlpha;  // the frame carries an alpha plane beside the picture
    int width = kWidth, height = kHeight;
};

void PrintTo(const ServiceCase& c, std::ostream* os) { *os << c.name; }

const ServiceCase kCases[] = {
    {"Yuv422Colour", mlt_image_yuv422, false, true},
    {"Yuv422AlphaPlane", mlt_image_yuv422, true, true},
    {"Yuv422AlphaMadeOpaqueFirst", mlt_image_yuv422, true, false},
    {"Yuv420pAlphaPlane", mlt_image_yuv420p, true, true},
    {"RgbColour", mlt_image_rgb, false, false},
    {"RgbAlphaPlane", mlt_image_rgb, true, true},
    {"RgbaAlphaByte", mlt_image_rgba, true, false},
    // Odd sizes, as a producer hands them with no consumer to convert: MLT's
    // w * h * 3 / 2 bytes, chroma past the luma plane.
    {"Yuv420pOddSize", mlt_image_yuv420p, false, false, 67, 37},
    {"Yuv420pOddSizeAlphaPlane", mlt_image_yuv420p, true, true, 67, 37},
};

// Multiplies before it divides, so an odd size is rounded down only once: 67 x 37 is 2479 pixels,
// and 2479 * 3 / 2 gives 3718 bytes. The test copies this many bytes out of the returned image.
std::size_t pictureBytes(const ServiceCase& c) {
    const std::size_t pixels = std::size_t(c.width) * std::size_t(c.height);
    switch (c.format) {
    case mlt_image_yuv422:
        return pixels * 2;
    case mlt_image_yuv420p:
        return pixels * 3 / 2;
    case mlt_image_rgb:
        return pixels * 3;
    default:
        return pixels * 4;
    }
}

std::vector<std::uint8_t> expectedPicture(const ServiceCase& c, std::vector<std::uint8_t> bytes) {
    switch (c.format) {
    case mlt_image_yuv422:
        return vwtest::fadedSamples(bytes, vwtest::yuyvKinds(c.width, c.height),
                                    {kFactor, false, c.alphafade});
    case mlt_image_yuv420p:
        return vwtest::fadedSamples(bytes, vwtest::i420Kinds(c.width, c.height),
                                    {kFactor, false, c.alphafade});
    default:
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const bool alpha = c.format == mlt_image_rgba && i % 4 == 3;
            // Exactly one group of bytes fades. For rgba with alphafade these are bytes 3, 7, 11
            // and so on; in rgb no byte counts as alpha, so alphafade leaves the picture as it
            // was.
            if (alpha == c.alphafade) bytes[i] = vwtest::fadedByte(bytes[i], kFactor);
        }
        return bytes;
    }
}

class Service : public testing::TestWithParam<ServiceCase> {};

TEST_P(Service, RendersTheFrameInItsOwnFormat) {
    const ServiceCase& c = GetParam();
    mlt_filter filter = mlt_factory_filter(vwtest::mltProfile(), "veilwash", nullptr);
    ASSERT_NE(filter, nullptr);
    mlt_properties p = MLT_FILTER_PROPERTIES(filter);
    mlt_properties_set_int(p, "duration", kDuration);
    mlt_properties_set_int(p, "alphafade", c.alphafade ? 1 : 0);
    mlt_properties_set_int(p, "threads", 0);

    const std::size_t size = pictureBytes(c);
    const int pixels = c.width * c.height;
    std::vector<std::uint8_t> before(size);
    // 37 is odd, so the pattern runs through all 256 byte values before it repeats; even the
    // smallest picture here, 570 bytes, holds each of them.
    for (std::size_t i = 0; i < size; ++i) before[i] = static_cast<std::uint8_t>(i * 37 + 11);
    // 255 is the opaque plane expected when a frame comes without alpha; a supplied plane
    // overwrites it.
    std::vector<std::uint8_t> alphaBefore(static_cast<std::size_t>(pixels), 255);
    mlt_frame frame = vwtest::handMadeFrame(before, c.format, c.width, c.height, kPosition);
    if (c.withAlpha) {
        auto* alpha = static_cast<std::uint8_t*>(mlt_pool_alloc(pixels));
        for (std::size_t i = 0; i < alphaBefore.size(); ++i) {
            alphaBefore[i] = alpha[i] = static_cast<std::uint8_t>(i * 13 + 5);
        }
        // The frame releases the plane with this destructor, which has to match the pool it came
        // from.
        mlt_frame_set_alpha(frame, alpha, pixels, mlt_pool_release);
    }
    mlt_filter_process(filter, frame);

    std::uint8_t* image = nullptr;
    mlt_image_format format = c.format;
    int width = c.width, height = c.height;
    ASSERT_EQ(mlt_frame_get_image(frame, &image, &format, &width, &height, 1), 0);
    // The size was computed for this format, so after a conversion the copy below could read past
    // the image.
    ASSERT_EQ(format, c.format) << "the frame was converted";
    ASSERT_NE(image, nullptr);
    const std::vector<std::uint8_t> got(image, image + size);
    EXPECT_EQ(got, expectedPicture(c, before));

    const std::uint8_t* alpha = mlt_frame_get_alpha(frame);
    // rgba keeps its alpha inside the picture already compared. Elsewhere a plane is due if one
    // was supplied, which a colour fade must leave unchanged, or if alphafade needs one.
    if (c.format != mlt_image_rgba && (c.withAlpha || c.alphafade)) {
        ASSERT_NE(alpha, nullptr);
        std::vector<std::uint8_t> want = alphaBefore;
        if (c.alphafade) {
            for (auto& a : want) a = vwtest::fadedByte(a, kFactor);
        }
        EXPECT_EQ(std::vector<std::uint8_t>(alpha, alpha + want.size()), want);
    }
    mlt_frame_close(frame);
    mlt_filter_close(filter);
}

INSTANTIATE_TEST_SUITE_P(Formats, Service, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ServiceCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
