// Where the service places its fade: in the clip's own time, whether MLT
// hands the filter its own in and out (Shotcut), the clip's (a Kdenlive clip
// effect on a cut), a bare or trimmed producer's (through the API and from
// XML), a playlist's, a tractor's or none, and in every numbering MLT gives
// a frame's position there; from the clip's start or from its end; for
// clips shorter than the fade and frames outside the clip.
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
    Trimmed,       // attached to the producer trimmed to frames 50 to 99, played directly
    TrimmedXml,    // the same, as MLT's XML producer makes it: <producer in out><filter>
    TrimmedChain,  // attached to a chain over the producer, trimmed to frames 50 to 99 (Shotcut)
    PlaylistCut,   // attached to a cut of frames 20 to 29 after 5 blank frames in a playlist
    PlaylistFilter,  // attached to a playlist of frames 20 to 39, trimmed to its 5 to 14
    TractorTrack,    // PlaylistCut's playlist as a tractor's track
    TractorFilter,   // attached to a tractor over frames 20 to 39, trimmed to its 5 to 14
    FieldFilter,     // planted on a tractor's field over frames 0 to 19, with in 5 and out 14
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
    // The producer's own frames count from its in point already.
    {"TrimmedCountsFromItsIn", Setup::Trimmed, 0, true, "start", 1, 0, 6, "0012344"},
    {"TrimmedEndAnchor", Setup::Trimmed, 0, false, "end", 0, 43, 49, "4443210"},
    {"TrimmedXmlCountsFromItsIn", Setup::TrimmedXml, 0, true, "start", 1, 0, 6, "0012344"},
    {"TrimmedXmlEndAnchor", Setup::TrimmedXml, 0, false, "end", 0, 43, 49, "4443210"},
    // A chain hands its source's frames on renumbered, from its in point.
    {"TrimmedChainEndAnchor", Setup::TrimmedChain, 0, false, "end", 0, 43, 49, "4443210"},
    {"PlaylistCut", Setup::PlaylistCut, 0, true, "start", 0, 5, 14, "0123444444"},
    {"PlaylistCutEndAnchor", Setup::PlaylistCut, 0, false, "end", 0, 5, 14, "4444443210"},
    {"PlaylistFilter", Setup::PlaylistFilter, 0, true, "start", 0, 0, 9, "0123444444"},
    {"PlaylistFilterEndAnchor", Setup::PlaylistFilter, 0, false, "end", 0, 0, 9, "4444443210"},
    {"TractorTrack", Setup::TractorTrack, 0, true, "start", 0, 5, 14, "0123444444"},
    {"TractorTrackEndAnchor", Setup::TractorTrack, 0, false, "end", 0, 5, 14, "4444443210"},
    {"TractorFilter", Setup::TractorFilter, 0, true, "start", 0, 0, 9, "0123444444"},
    {"TractorFilterEndAnchor", Setup::TractorFilter, 0, false, "end", 0, 0, 9, "4444443210"},
    {"FieldFilter", Setup::FieldFilter, 0, true, "start", 0, 5, 14, "0123444444"},
    {"FieldFilterEndAnchor", Setup::FieldFilter, 0, false, "end", 0, 5, 14, "4444443210"},
};

// The producer of Setup::TrimmedXml as a project file writes it. The
// "abnormal" loader adds none of the normalising filters, which would
// rescale a frame this small.
constexpr const char* kTrimmedXml = R"(<mlt>
  <producer id="clip" in="50" out="99">
    <property name="length">100</property>
    <property name="mlt_service">abnormal</property>
    <property name="resource">colour:0xffffffff</property>
    <property name="colour">0xffffffff</property>
    <filter id="fade"><property name="mlt_service">veilwash</property></filter>
  </producer>
</mlt>)";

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

void setFade(mlt_filter filter, const ClipCase& c) {
    mlt_properties p = MLT_FILTER_PROPERTIES(filter);
    mlt_properties_set_int(p, "fadein", c.fadeIn ? 1 : 0);
    mlt_properties_set_int(p, "duration", kDuration);
    mlt_properties_set_int(p, "start", c.start);
    mlt_properties_set(p, "anchor", c.anchor);
    mlt_properties_set_int(p, "threads", 1);
}

// `blank` blank frames, then frames `in` to `out` of `producer`.
mlt_playlist playlistOf(mlt_producer producer, int blank, int in, int out) {
    mlt_playlist playlist = mlt_playlist_new(vwtest::mltProfile());
    if (blank > 0) mlt_playlist_blank(playlist, blank - 1);
    mlt_playlist_append_io(playlist, producer, in, out);
    return playlist;
}

mlt_tractor tractorOf(mlt_playlist track) {
    mlt_tractor tractor = mlt_tractor_new();
    mlt_tractor_set_track(tractor, MLT_PLAYLIST_PRODUCER(track), 0);
    return tractor;
}

TEST_P(ClipTime, PlacesTheFadeInTheClip) {
    const ClipCase& c = GetParam();
    mlt_profile profile = vwtest::mltProfile();
    mlt_producer producer = mlt_factory_producer(profile, "colour", "0xffffffff");
    ASSERT_NE(producer, nullptr);
    mlt_properties_set_int(MLT_PRODUCER_PROPERTIES(producer), "length", 100);
    mlt_producer_set_in_and_out(producer, 0, c.setup == Setup::BareProducer ? 39 : 99);
    mlt_filter filter = mlt_factory_filter(profile, "veilwash", nullptr);
    ASSERT_NE(filter, nullptr);
    setFade(filter, c);

    mlt_producer cut = nullptr;
    mlt_playlist playlist = nullptr;
    mlt_tractor tractor = nullptr;
    mlt_producer xml = nullptr;
    mlt_chain chain = nullptr;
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
    case Setup::Trimmed:
        mlt_producer_set_in_and_out(producer, 50, 99);
        mlt_producer_attach(producer, filter);
        break;
    case Setup::TrimmedXml: {
        xml = mlt_factory_producer(profile, "xml-string", kTrimmedXml);
        ASSERT_NE(xml, nullptr);
        mlt_service service = MLT_PRODUCER_SERVICE(xml);
        mlt_filter own = mlt_service_filter(service, mlt_service_filter_count(service) - 1);
        ASSERT_NE(own, nullptr);
        ASSERT_STREQ(mlt_properties_get(MLT_FILTER_PROPERTIES(own), "mlt_service"), "veilwash");
        setFade(own, c);
        break;
    }
    case Setup::TrimmedChain:
        chain = mlt_chain_init(profile);
        mlt_chain_set_source(chain, producer);
        mlt_producer_set_in_and_out(MLT_CHAIN_PRODUCER(chain), 50, 99);
        mlt_producer_attach(MLT_CHAIN_PRODUCER(chain), filter);
        break;
    case Setup::PlaylistCut:
    case Setup::TractorTrack:
        playlist = playlistOf(producer, 5, 20, 29);
        mlt_producer_attach(mlt_playlist_get_clip(playlist, 1), filter);
        break;
    case Setup::PlaylistFilter:
        playlist = playlistOf(producer, 0, 20, 39);
        mlt_producer_set_in_and_out(MLT_PLAYLIST_PRODUCER(playlist), 5, 14);
        mlt_producer_attach(MLT_PLAYLIST_PRODUCER(playlist), filter);
        break;
    case Setup::TractorFilter:
        playlist = playlistOf(producer, 0, 20, 39);
        tractor = tractorOf(playlist);
        mlt_producer_set_in_and_out(MLT_TRACTOR_PRODUCER(tractor), 5, 14);
        mlt_producer_attach(MLT_TRACTOR_PRODUCER(tractor), filter);
        break;
    case Setup::FieldFilter:
        playlist = playlistOf(producer, 0, 0, 19);
        tractor = tractorOf(playlist);
        // Planting resets a filter's in and out.
        mlt_field_plant_filter(mlt_tractor_field(tractor), filter, 0);
        mlt_filter_set_in_and_out(filter, 5, 14);
        break;
    }
    if (c.setup == Setup::TractorTrack) tractor = tractorOf(playlist);
    // What the frames are asked of: the outermost service.
    mlt_producer played = tractor != nullptr    ? MLT_TRACTOR_PRODUCER(tractor)
                          : playlist != nullptr ? MLT_PLAYLIST_PRODUCER(playlist)
                          : xml != nullptr      ? xml
                          : chain != nullptr    ? MLT_CHAIN_PRODUCER(chain)
                          : cut != nullptr      ? cut
                                                : producer;

    const std::vector<std::uint8_t> white(kWidth * kHeight * 4, 255);
    std::string got;
    for (int position = c.first; position <= c.last; ++position) {
        mlt_frame frame = nullptr;
        if (c.setup == Setup::Loose || c.setup == Setup::Attached) {
            frame = vwtest::handMadeFrame(white, mlt_image_rgba, kWidth, kHeight, position);
            mlt_filter_process(filter, frame);
        } else {
            mlt_producer_seek(played, position);
            ASSERT_EQ(mlt_service_get_frame(MLT_PRODUCER_SERVICE(played), &frame, 0), 0);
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

    if (tractor != nullptr) mlt_tractor_close(tractor);
    if (playlist != nullptr) mlt_playlist_close(playlist);
    mlt_filter_close(filter);
    if (xml != nullptr) mlt_producer_close(xml);
    if (chain != nullptr) {
        // MLT 7.12's chain keeps the reference it took on its source.
        mlt_chain_close(chain);
        mlt_producer_close(producer);
    }
    if (cut != nullptr) mlt_producer_close(cut);
    mlt_producer_close(producer);
}

INSTANTIATE_TEST_SUITE_P(Setups, ClipTime, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ClipCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
