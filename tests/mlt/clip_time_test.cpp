// Where the service places its fade: in the clip's own time, whether MLT
// hands the filter its own in and out (Shotcut), the clip's (a Kdenlive clip
// effect on a cut), a bare producer's, or none; from the clip's start or
// from its end; for clips shorter than the fade and frames outside the clip.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "mlt_frames.h"
#include "mlt_session.h"

namespace {

constexpr int kWidth = 4, kHeight = 2;
constexpr int kDuration = 4;

// How the filter meets its frames.
enum class Setup {
    FilterInOut,   // attached to a producer, with in 10 and out 19 of its own
    Cut,           // attached to a cut of frames 20 to 20 + length - 1, no in or out
    BareProducer,  // attached to a producer of 40 frames, no in or out
    Loose,         // not attached; hand-made frames with no in or out
    Attached,      // attached to a cut of frames 20 to 29; hand-made frames run through it directly
};

struct ClipCase {
    const char* name;
    Setup setup;
    int length;  // of the cut
    bool fadeIn;
    const char* anchor;
    int start;
    int first, last;  // the positions asked for: the cut's, or the producer's or frames' own
    // Per frame, the factor times the duration: '0' black, '4' untouched.
    const char* factors;
};

void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

const ClipCase kCases[] = {
    {"FilterInOutCountsFromItsIn", Setup::FilterInOut, 0, true, "start", 0, 10, 19, "0123444444"},
    {"FilterInOutEndAnchor", Setup::FilterInOut, 0, false, "end", 0, 10, 19, "4444443210"},
    {"FilterInOutStartInside", Setup::FilterInOut, 0, true, "start", 3, 10, 19, "0000123444"},
    {"CutCountsFromTheClipsFirstFrame", Setup::Cut, 10, true, "start", 0, 0, 9, "0123444444"},
    {"CutStartInside", Setup::Cut, 10, false, "start", 2, 0, 9, "4443210000"},
    {"CutEndAnchorAtTheLastFrame", Setup::Cut, 10, false, "end", 0, 0, 9, "4444443210"},
    {"CutEndAnchorBeforeTheLastFrame", Setup::Cut, 10, false, "end", 2, 0, 9, "4444321000"},
    {"CutEndAnchorFadeIn", Setup::Cut, 10, true, "end", 1, 0, 9, "0000012344"},
    {"CutShorterThanTheFade", Setup::Cut, 3, true, "start", 0, 0, 2, "012"},
    {"CutShorterThanTheFadeEndAnchor", Setup::Cut, 3, false, "end", 0, 0, 2, "210"},
    {"UnknownAnchorCountsFromTheStart", Setup::Cut, 10, true, "middle", 0, 0, 5, "012344"},
    {"BareProducerCountsFromItsStart", Setup::BareProducer, 0, true, "start", 0, 0, 5, "012344"},
    {"BareProducerEndAnchor", Setup::BareProducer, 0, false, "end", 0, 34, 39, "443210"},
    {"LooseFramesCountFromZero", Setup::Loose, 0, true, "start", 0, 0, 5, "012344"},
    {"LooseFramesKnowNoEnd", Setup::Loose, 0, false, "end", 0, 0, 5, "432100"},
    {"FramesOutsideTheClipHold", Setup::Attached, 0, true, "start", 1, 18, 31, "00001234444444"},
    {"FramesOutsideTheClipHoldEndAnchor", Setup::Attached, 0, false, "end", 0, 18, 31,
     "44444444321000"},
};

// 255 times k / 4, truncated.
std::uint8_t expectedByte(char digit) {
    static const std::uint8_t bytes[] = {0, 63, 127, 191, 255};
    return bytes[digit - '0'];
}

// The first colour byte of the frame's image, asked for as rgba.
int firstByte(mlt_frame frame) {
    const std::uint8_t* image = vwtest::rgbaImage(frame, kWidth, kHeight);
    return image != nullptr ? image[0] : -1;
}

class ClipTime : public testing::TestWithParam<ClipCase> {};

TEST_P(ClipTime, PlacesTheFadeInTheClip) {
    const ClipCase& c = GetParam();
    mlt_profile profile = vwtest::mltProfile();
    mlt_producer producer = mlt_factory_producer(profile, "colour", "0xffffffff");
    ASSERT_NE(producer, nullptr);
    mlt_properties_set_int(MLT_PRODUCER_PROPERTIES(producer), "length", 100);
    mlt_producer_set_in_and_out(producer, 0, c.setup == Setup::BareProducer ? 39 : 99);
    mlt_filter filter = mlt_factory_filter(profile, "veilwash", nullptr);
    ASSERT_NE(filter, nullptr);
    mlt_properties p = MLT_FILTER_PROPERTIES(filter);
    mlt_properties_set_int(p, "fadein", c.fadeIn ? 1 : 0);
    mlt_properties_set_int(p, "duration", kDuration);
    mlt_properties_set_int(p, "start", c.start);
    mlt_properties_set(p, "anchor", c.anchor);
    mlt_properties_set_int(p, "threads", 1);

    mlt_producer cut = nullptr;
    switch (c.setup) {
    case Setup::FilterInOut:
        mlt_filter_set_in_and_out(filter, 10, 19);
        mlt_producer_attach(producer, filter);
        break;
    case Setup::Cut:
        cut = mlt_producer_cut(producer, 20, 20 + c.length - 1);
        mlt_producer_attach(cut, filter);
        break;
    case Setup::Attached:
        cut = mlt_producer_cut(producer, 20, 29);
        mlt_producer_attach(cut, filter);
        break;
    case Setup::BareProducer:
        mlt_producer_attach(producer, filter);
        break;
    case Setup::Loose:
        break;
    }

    const std::vector<std::uint8_t> white(kWidth * kHeight * 4, 255);
    std::string got;
    for (int position = c.first; position <= c.last; ++position) {
        mlt_frame frame = nullptr;
        if (c.setup == Setup::Loose || c.setup == Setup::Attached) {
            frame = vwtest::handMadeFrame(white, mlt_image_rgba, kWidth, kHeight, position);
            mlt_filter_process(filter, frame);
        } else {
            mlt_producer from = cut != nullptr ? cut : producer;
            mlt_producer_seek(from, position);
            ASSERT_EQ(mlt_service_get_frame(MLT_PRODUCER_SERVICE(from), &frame, 0), 0);
        }
        const int byte = firstByte(frame);
        mlt_frame_close(frame);
        char digit = '?';
        for (char d = '0'; d <= '4'; ++d) {
            if (byte == expectedByte(d)) digit = d;
        }
        got += digit;
    }
    EXPECT_EQ(got, c.factors);

    mlt_filter_close(filter);
    if (cut != nullptr) mlt_producer_close(cut);
    mlt_producer_close(producer);
}

INSTANTIATE_TEST_SUITE_P(Setups, ClipTime, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ClipCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
