// veilwashfade with buffers that GStreamer's own tests do not make: video
// metas that claim more than the buffer holds or whose planes overlap,
// buffers the test still holds (alone and through a tee), frames sliced over
// the element's threads, each against one thread, byte for byte, with no
// more threads than processors, and fades counted from the end of segments
// as GES hands them.
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "support/reference.h"
#include "support/yuv_reference.h"

namespace {

using vwgsttest::Harness;
using vwtest::SampleKind;

// One frame at 25 frames per second: 40,000,000 ns, a whole number, so k * kFrameNs is exact and a
// PTS divided by it gives k back.
constexpr GstClockTime kFrameNs = GST_SECOND / 25;

// The same seed gives the same bytes, so a failure can be repeated. Each 32-bit draw is cut to its
// low byte.
std::vector<std::uint8_t> randomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 bytes(seed);
    std::vector<std::uint8_t> out(size);
    for (auto& b : out) b = static_cast<std::uint8_t>(bytes());
    return out;
}

std::vector<std::uint8_t> bytesOf(GstBuffer* buffer) {
    std::vector<std::uint8_t> out(gst_buffer_get_size(buffer));
    gst_buffer_extract(buffer, 0, out.data(), out.size());
    return out;
}

// The address of the buffer's bytes, to tell whether two buffers share memory, or null if the map
// fails. The buffer is unmapped again before the return, so the address is for comparing and not
// for reading through.
const std::uint8_t* memoryOf(GstBuffer* buffer) {
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return nullptr;
    const std::uint8_t* data = map.data;
    gst_buffer_unmap(buffer, &map);
    return data;
}

GstVideoInfo videoInfo(GstVideoFormat format, int width, int height) {
    GstVideoInfo info;
    gst_video_info_set_format(&info, format, static_cast<guint>(width), static_cast<guint>(height));
    return info;
}

// ---- Video metas against the memory they describe

struct PlaneLayout {
    // Where the plane's top row starts. With a negative stride that is the row at the highest
    // address, and the others lie before it.
    gsize offset;
    gint stride;
};

struct ExtentCase {
    const char* name;
    GstVideoFormat format;
    int width, height;
    gsize bytes;  // what the buffer holds
    PlaneLayout planes[3];
    // Whether the rows the meta claims lie inside the buffer without overlapping: true expects a
    // faded frame, false a dropped one.
    bool fits;
};

// gtest finds this by the argument's type and prints the case's name instead of its raw bytes.
void PrintTo(const ExtentCase& c, std::ostream* os) { *os << c.name; }

// 64 x 16: RGBA rows of 256 bytes; I420's Y plane 1024 bytes, U and V 256.
const ExtentCase kExtentCases[] = {
    // 16 rows of 256 bytes claimed over 512: the fade read and wrote past
    // the buffer.
    {"RgbaMetaOfSixteenRowsOverTwo", GST_VIDEO_FORMAT_RGBA, 64, 16, 512, {{0, 256}}, false},
    {"RgbaLastRowOneByteShort", GST_VIDEO_FORMAT_RGBA, 64, 16, 4095, {{0, 256}}, false},
    {"RgbaUpwardFromTheFirstByte", GST_VIDEO_FORMAT_RGBA, 64, 16, 4096, {{0, -256}}, false},
    {"RgbaRowsOverlap", GST_VIDEO_FORMAT_RGBA, 64, 16, 4096, {{0, 128}}, false},
    {"I420VPlanePastTheEnd",
     GST_VIDEO_FORMAT_I420,
     64,
     16,
     1536,
     {{0, 64}, {1024, 32}, {1300, 32}},
     false},
    {"I420UPlaneUpwardPastTheStart",
     GST_VIDEO_FORMAT_I420,
     64,
     16,
     1536,
     {{0, 64}, {64, -32}, {1280, 32}},
     false},
    // Planes that share bytes: two slices would write them at once.
    {"I420UPlaneInsideTheYPlane",
     GST_VIDEO_FORMAT_I420,
     64,
     16,
     1536,
     {{0, 64}, {512, 32}, {1280, 32}},
     false},
    {"I420VPlaneOnTheUPlane",
     GST_VIDEO_FORMAT_I420,
     64,
     16,
     1536,
     {{0, 64}, {1024, 32}, {1024, 32}},
     false},
    // U's rows in the padding of Y's, but V's first row runs into Y's second.
    {"I420ChromaRowsBetweenLumaRowsOneOverlapping",
     GST_VIDEO_FORMAT_I420,
     64,
     16,
     2048,
     {{0, 128}, {64, 256}, {100, 256}},
     false},
    // What fits is faded, upward rows and padded strides alike.
    {"RgbaUpwardFromTheLastRow", GST_VIDEO_FORMAT_RGBA, 64, 16, 4096, {{15 * 256, -256}}, true},
    {"RgbaPaddedRowsExactly", GST_VIDEO_FORMAT_RGBA, 64, 16, 15 * 300 + 256, {{0, 300}}, true},
    {"I420PaddedAndUpward",
     GST_VIDEO_FORMAT_I420,
     64,
     16,
     80 * 16 + 48 * 8 * 2,
     {{0, 80}, {80 * 16 + 48 * 7, -48}, {80 * 16 + 48 * 8, 48}},
     true},
    // Rows of three planes interleaved, none sharing a byte.
    {"I420ChromaRowsBetweenLumaRows",
     GST_VIDEO_FORMAT_I420,
     64,
     16,
     2048,
     {{0, 128}, {64, 256}, {96, 256}},
     true},
};

// The frame's bytes with each sample faded by `factor`, the rest as it was.
std::vector<std::uint8_t> expectedExtent(const ExtentCase& c, std::vector<std::uint8_t> bytes,
                                         double factor) {
    // The bytes parameter is a copy of the input in which only samples are changed, so padding
    // between rows has to come back as it went in.
    const GstVideoInfo info = videoInfo(c.format, c.width, c.height);
    const bool rgba = c.format == GST_VIDEO_FORMAT_RGBA;
    for (guint comp = 0; comp < GST_VIDEO_INFO_N_COMPONENTS(&info); ++comp) {
        if (rgba && comp == 3) continue;  // a colour fade keeps alpha
        const SampleKind kind = comp == 0 ? SampleKind::Luma : SampleKind::Chroma;
        const PlaneLayout& p = c.planes[GST_VIDEO_INFO_COMP_PLANE(&info, comp)];
        for (int y = 0; y < GST_VIDEO_INFO_COMP_HEIGHT(&info, comp); ++y) {
            for (int x = 0; x < GST_VIDEO_INFO_COMP_WIDTH(&info, comp); ++x) {
                // Signed arithmetic, because the offset is unsigned and the stride may be
                // negative: in the upward RGBA case that fits, row 15 starts at 15 * 256 - 15 *
                // 256 = 0.
                std::uint8_t& b = bytes[static_cast<std::size_t>(
                    static_cast<gint64>(p.offset) + gint64{y} * p.stride +
                    gint64{x} * GST_VIDEO_INFO_COMP_PSTRIDE(&info, comp) +
                    GST_VIDEO_INFO_COMP_POFFSET(&info, comp))];
                b = rgba ? vwtest::fadedByte(b, factor)
                         : vwtest::fadedSample(b, kind, {factor, false, false});
            }
        }
    }
    return bytes;
}

class Extents : public testing::TestWithParam<ExtentCase> {};

// Sliced over 8 threads, so that ThreadSanitizer sees two slices that
// write one byte.
TEST_P(Extents, APlaneOutsideItsMemoryDropsTheBufferUntouched) {
    const ExtentCase& c = GetParam();
    Harness h(videoInfo(c.format, c.width, c.height), "duration=1000000000 n-threads=8");
    const GstVideoInfo info = videoInfo(c.format, c.width, c.height);
    gsize offsets[GST_VIDEO_MAX_PLANES] = {};
    gint strides[GST_VIDEO_MAX_PLANES] = {};
    for (guint p = 0; p < GST_VIDEO_INFO_N_PLANES(&info); ++p) {
        offsets[p] = c.planes[p].offset;
        strides[p] = c.planes[p].stride;
    }
    const std::vector<std::uint8_t> original = randomBytes(c.bytes, 7);
    // The original bytes in a buffer of their own, with the case's meta.
    const auto withMeta = [&] {
        GstBuffer* buffer = gst_buffer_new_memdup(original.data(), original.size());
        gst_buffer_add_video_meta_full(buffer, GST_VIDEO_FRAME_FLAG_NONE, c.format,
                                       static_cast<guint>(c.width), static_cast<guint>(c.height),
                                       GST_VIDEO_INFO_N_PLANES(&info), offsets, strides);
        return buffer;
    };
    // Twice, so that the warning is seen to come once per stream.
    for (int k = 0; k < 2; ++k) {
        GstBuffer* buffer = withMeta();
        GST_BUFFER_PTS(buffer) = GST_SECOND / 4;  // factor 0.25
        gst_buffer_ref(buffer);
        GstBuffer* out = h.push(buffer);
        if (c.fits) {
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(bytesOf(out), expectedExtent(c, original, 0.25));
        } else {
            EXPECT_EQ(out, nullptr) << "a buffer whose planes lie outside it was passed on";
            EXPECT_EQ(bytesOf(buffer), original) << "a buffer that does not fit was written";
        }
        if (out != nullptr) gst_buffer_unref(out);
        gst_buffer_unref(buffer);
    }
    EXPECT_EQ(h.warnings(), c.fits ? 0 : 1);
    // A new stream warns again.
    if (!c.fits) {
        h.pushEvent(gst_event_new_stream_start("again"));
        EXPECT_EQ(h.push(withMeta()), nullptr);
        EXPECT_EQ(h.warnings(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(GstExtents, Extents, testing::ValuesIn(kExtentCases),
                         [](const testing::TestParamInfo<ExtentCase>& param) {
                             // gtest allows only letters, digits and underscores here, and the
                             // names must be unique within the suite.
                             return std::string(param.param.name);
                         });

// ---- Copies: a buffer the test holds is never written

constexpr int kWidth = 37, kHeight = 6;

// One stream of RGBA or I420 buffers at 0.5 s of a 1 s fade-in; before
// buffer k the duration is set to 0 (factor 1, nothing changes) where
// `keeps` says so, and the test holds buffer k where `held` does.
struct CopyCase {
    const char* name;
    GstVideoFormat format;
    // Element properties as text. A duration named here stops the loop in the test from setting
    // its own.
    const char* properties;
    bool keeps[6];
    bool held[6];
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

// A copy is expected where held is true and keeps is false: in the first case at buffers 2 and 5,
// in the second at 1 and 5, in the others nowhere.
const CopyCase kCopyCases[] = {
    {"RgbaFactorOneThenFadedAndBack",
     GST_VIDEO_FORMAT_RGBA,
     "",
     {true, true, false, false, true, false},
     {true, false, true, false, true, true}},
    {"I420FactorOneThenFadedAndBack",
     GST_VIDEO_FORMAT_I420,
     "",
     {true, false, false, true, true, false},
     {true, true, false, true, false, true}},
    // No alpha to fade: every buffer goes on as it came.
    {"RgbxAlphaFade",
     GST_VIDEO_FORMAT_RGBx,
     "alpha=true",
     {true, true, true, true, true, true},
     {true, false, true, true, false, true}},
    {"Nv12AlphaFade",
     GST_VIDEO_FORMAT_NV12,
     "alpha=true",
     {true, true, true, true, true, true},
     {true, true, false, true, true, true}},
    // The fade's end long over: factor 1.
    {"RgbaFadeInLongOver",
     GST_VIDEO_FORMAT_RGBA,
     "start=0 duration=1000",
     {true, true, true, true, true, true},
     {true, true, true, false, true, true}},
};

class Copies : public testing::TestWithParam<CopyCase> {};

TEST_P(Copies, OnlyAHeldBufferThatIsFadedIsCopied) {
    const CopyCase& c = GetParam();
    const GstVideoInfo info = videoInfo(c.format, kWidth, kHeight);
    Harness h(info, c.properties);
    // A case that names a duration keeps it through all six buffers; for the others it is set
    // before each buffer.
    const bool timed = std::strstr(c.properties, "duration") == nullptr;
    int copies = 0, expectedCopies = 0;
    for (int k = 0; k < 6; ++k) {
        // The value goes through variable arguments, so it must be cast to the property's 64-bit
        // type. At a PTS of 0.5 s a duration of 1 s gives the factor 0.5, and 0 gives 1.
        if (timed)
            g_object_set(h.element(), "duration", static_cast<guint64>(c.keeps[k] ? 0 : GST_SECOND),
                         nullptr);
        const std::vector<std::uint8_t> original =
            randomBytes(GST_VIDEO_INFO_SIZE(&info), static_cast<std::uint32_t>(k + 1));
        GstBuffer* buffer = gst_buffer_new_memdup(original.data(), original.size());
        GST_BUFFER_PTS(buffer) = GST_SECOND / 2;
        const std::uint8_t* memory = memoryOf(buffer);
        if (c.held[k]) gst_buffer_ref(buffer);
        GstBuffer* out = h.push(buffer);
        ASSERT_NE(out, nullptr);
        // A different address means new memory. For a held buffer this is certain, since its old
        // memory is still in use and cannot be handed out again.
        const bool copied = memoryOf(out) != memory;
        copies += copied;
        expectedCopies += c.held[k] && !c.keeps[k];
        // Checked in both directions: a held buffer that is faded must be copied, and any other
        // must go on in its own memory, as a needless copy is an error too.
        EXPECT_EQ(copied, c.held[k] && !c.keeps[k]) << "buffer " << k;
        EXPECT_EQ(bytesOf(out) == original, c.keeps[k]) << "buffer " << k;
        if (c.held[k]) {
            EXPECT_EQ(bytesOf(buffer), original) << "held buffer " << k << " was written";
            gst_buffer_unref(buffer);
        }
        gst_buffer_unref(out);
    }
    EXPECT_EQ(copies, expectedCopies);
}

INSTANTIATE_TEST_SUITE_P(GstCopies, Copies, testing::ValuesIn(kCopyCases),
                         [](const testing::TestParamInfo<CopyCase>& param) {
                             return std::string(param.param.name);
                         });

// Through a tee the buffer has two holders, and the test a third: the
// frames before a fade-out's start go on in their own memory, the faded
// ones in new memory, and the other branch sees every frame as it was.
TEST(GstCopiesThroughATee, OnlyTheFadedFramesAreCopied) {
    // Must come first, so that gst_parse_launch can find veilwashfade.
    vwgsttest::loadPlugin();
    GError* error = nullptr;
    // Each branch has its own queue, and so its own thread; without them one sink waiting on its
    // first frame could block the tee and starve the other. sync=false lets the frames through
    // without waiting for the clock.
    GstElement* pipeline = gst_parse_launch(
        "appsrc name=src format=time ! tee name=t ! queue ! veilwashfade fade-in=false "
        "start=200000000 duration=1000000000 ! appsink name=faded sync=false "
        "t. ! queue ! appsink name=plain sync=false",
        &error);
    ASSERT_NE(pipeline, nullptr) << error->message;
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    GstElement* faded = gst_bin_get_by_name(GST_BIN(pipeline), "faded");
    GstElement* plain = gst_bin_get_by_name(GST_BIN(pipeline), "plain");
    const GstVideoInfo info = videoInfo(GST_VIDEO_FORMAT_RGBA, kWidth, kHeight);
    GstCaps* caps = vwgsttest::capsAt25(info);
    gst_app_src_set_caps(GST_APP_SRC(src), caps);
    gst_caps_unref(caps);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    constexpr int kFrames = 10;
    std::vector<std::vector<std::uint8_t>> originals;
    std::vector<GstBuffer*> held;
    std::vector<const std::uint8_t*> memory;
    for (int k = 0; k < kFrames; ++k) {
        originals.push_back(
            randomBytes(GST_VIDEO_INFO_SIZE(&info), static_cast<std::uint32_t>(k + 9)));
        GstBuffer* buffer = gst_buffer_new_memdup(originals[k].data(), originals[k].size());
        GST_BUFFER_PTS(buffer) = static_cast<GstClockTime>(k) * kFrameNs;
        GST_BUFFER_DURATION(buffer) = kFrameNs;
        memory.push_back(memoryOf(buffer));
        // The reference has to be taken before the push, which gives the first one to appsrc. It
        // also keeps the noted addresses from being reused.
        held.push_back(gst_buffer_ref(buffer));
        gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
    }
    // Without the end of stream the pull loops below would wait forever after the last frame.
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    int count = 0, copies = 0;
    while (GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(faded))) {
        GstBuffer* out = gst_sample_get_buffer(sample);
        // The frame's number is read back from its PTS: 240,000,000 / 40,000,000 is 6.
        const int k = static_cast<int>(GST_BUFFER_PTS(out) / kFrameNs);
        // Frame 5 is at exactly 200,000,000 ns, where the fade-out starts with factor 1, so it
        // still counts as before.
        const bool before = static_cast<GstClockTime>(k) * kFrameNs <= 200000000;  // factor 1
        const bool copied = memoryOf(out) != memory[k];
        copies += copied;
        EXPECT_EQ(copied, !before) << "frame " << k;
        EXPECT_EQ(bytesOf(out) == originals[k], before) << "frame " << k;
        gst_sample_unref(sample);
        ++count;
    }
    EXPECT_EQ(count, kFrames);
    EXPECT_EQ(copies, 4);  // frames 6 to 9
    count = 0;
    // The ten frames of this branch have waited in its queue and sink while the other branch was
    // read to its end.
    while (GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(plain))) {
        GstBuffer* out = gst_sample_get_buffer(sample);
        const int k = static_cast<int>(GST_BUFFER_PTS(out) / kFrameNs);
        EXPECT_EQ(bytesOf(out), originals[k]) << "the other branch's frame " << k << " was written";
        gst_sample_unref(sample);
        ++count;
    }
    EXPECT_EQ(count, kFrames);
    for (int k = 0; k < kFrames; ++k) {
        EXPECT_EQ(bytesOf(held[k]), originals[k]) << "held frame " << k << " was written";
        gst_buffer_unref(held[k]);
    }
    // An element must be in the NULL state before its last reference goes, and the change also
    // stops the streaming threads.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(src);
    gst_object_unref(faded);
    gst_object_unref(plain);
    gst_object_unref(pipeline);
}

// ---- Slices: whatever the count, one thread's bytes

struct SliceCase {
    const char* name;
    GstVideoFormat format;
    int width, height;
    bool alpha;
};

void PrintTo(const SliceCase& c, std::ostream* os) { *os << c.name; }

const SliceCase kSliceCases[] = {
    {"Rgba", GST_VIDEO_FORMAT_RGBA, 67, 45, false},
    {"BgraAlpha", GST_VIDEO_FORMAT_BGRA, 67, 45, true},
    {"Bgrx", GST_VIDEO_FORMAT_BGRx, 33, 17, false},
    {"I420", GST_VIDEO_FORMAT_I420, 67, 45, false},
    {"Nv12", GST_VIDEO_FORMAT_NV12, 66, 45, false},
    {"Yuy2", GST_VIDEO_FORMAT_YUY2, 66, 31, false},
    {"Uyvy", GST_VIDEO_FORMAT_UYVY, 38, 9, false},
    {"AyuvAlpha", GST_VIDEO_FORMAT_AYUV, 41, 23, true},
    {"A420Alpha", GST_VIDEO_FORMAT_A420, 40, 22, true},
    // Fewer rows than threads.
    {"I420ThreeRows", GST_VIDEO_FORMAT_I420, 64, 3, false},
    // Large enough to stream, in every slice; slices start off the vectors'
    // alignment.
    {"RgbaStreamed", GST_VIDEO_FORMAT_RGBA, 2101, 2000, false},
};

class Slices : public testing::TestWithParam<SliceCase> {};

// Pushes one frame through an element with the given thread count and returns its bytes. The
// element is new for each call, so no run meets another's threads or state. An empty result stands
// for a dropped buffer, which the size check or the comparison in the tests turns into a failure.
std::vector<std::uint8_t> fadedWith(const SliceCase& c, const char* threads,
                                    const std::vector<std::uint8_t>& in, GstClockTime pts) {
    const GstVideoInfo info = videoInfo(c.format, c.width, c.height);
    Harness h(info, (std::string("n-threads=") + threads + " duration=1000000007" +
                     (c.alpha ? " alpha=true" : ""))
                        .c_str());
    GstBuffer* buffer = gst_buffer_new_memdup(in.data(), in.size());
    GST_BUFFER_PTS(buffer) = pts;
    GstBuffer* out = h.push(buffer);
    if (out == nullptr) return {};
    std::vector<std::uint8_t> bytes = bytesOf(out);
    gst_buffer_unref(out);
    return bytes;
}

TEST_P(Slices, EveryThreadCountGivesOneThreadsBytes) {
    const SliceCase& c = GetParam();
    const GstVideoInfo info = videoInfo(c.format, c.width, c.height);
    const std::vector<std::uint8_t> in = randomBytes(GST_VIDEO_INFO_SIZE(&info), 5);
    // Factors of about 0.123 and 0.778, early and late in the fade.
    for (GstClockTime pts : {GstClockTime{123456789}, GstClockTime{777777777}}) {
        const std::vector<std::uint8_t> one = fadedWith(c, "1", in, pts);
        ASSERT_EQ(one.size(), in.size());
        // Were nothing faded, all thread counts would agree without showing anything.
        ASSERT_NE(one, in) << "nothing was faded";
        // 64 is more than the rows of every case but RgbaStreamed, so more threads are asked for
        // than there are rows.
        for (const char* threads : {"0", "2", "3", "4", "7", "64"}) {
            EXPECT_EQ(fadedWith(c, threads, in, pts), one) << threads << " threads";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(GstSlices, Slices, testing::ValuesIn(kSliceCases),
                         [](const testing::TestParamInfo<SliceCase>& param) {
                             return std::string(param.param.name);
                         });

// The pool is made once: frames go on through the same threads, and a
// changed count while playing takes effect at the next frame.
TEST(GstSlicesPool, ManyFramesAndAChangedCountKeepTheBytes) {
    const SliceCase c = {"Rgba", GST_VIDEO_FORMAT_RGBA, 67, 45, false};
    const GstVideoInfo info = videoInfo(c.format, c.width, c.height);
    Harness h(info, "n-threads=4 duration=1000000007");
    for (int k = 0; k < 24; ++k) {
        // Set between two pushes, so frames 0 to 11 are pushed with four threads asked for and 12
        // to 23 with three. The u gives the variable argument the unsigned type the property
        // takes.
        if (k == 12) g_object_set(h.element(), "n-threads", 3u, nullptr);
        const std::vector<std::uint8_t> in =
            randomBytes(GST_VIDEO_INFO_SIZE(&info), static_cast<std::uint32_t>(k));
        // The last frame is at 23 * 40 ms = 0.92 s, inside the fade, so the factor differs from
        // frame to frame.
        const GstClockTime pts = static_cast<GstClockTime>(k) * kFrameNs;
        GstBuffer* buffer = gst_buffer_new_memdup(in.data(), in.size());
        GST_BUFFER_PTS(buffer) = pts;
        GstBuffer* out = h.push(buffer);
        ASSERT_NE(out, nullptr);
        // The expected bytes come from a fresh one-thread element, so nothing kept by the
        // long-lived one can reach them.
        EXPECT_EQ(bytesOf(out), fadedWith(c, "1", in, pts)) << "frame " << k;
        gst_buffer_unref(out);
    }
}

// The threads of this process, the element's pool among them.
int processThreads() {
    int threads = 0;
    for ([[maybe_unused]] const auto& task :
         std::filesystem::directory_iterator("/proc/self/task")) {
        ++threads;
    }
    return threads;
}

// However many threads are asked for, the pool has one for each processor
// at most, the streaming thread among them; the property keeps what was
// asked.
TEST(GstSlicesBounded, AHugeCountMakesNoMoreThreadsThanProcessors) {
    const SliceCase c = {"Rgba", GST_VIDEO_FORMAT_RGBA, 67, 45, false};
    const GstVideoInfo info = videoInfo(c.format, c.width, c.height);
    const std::vector<std::uint8_t> in = randomBytes(GST_VIDEO_INFO_SIZE(&info), 3);
    const GstClockTime pts = 123456789;
    const std::vector<std::uint8_t> one = fadedWith(c, "1", in, pts);
    Harness h(info, "n-threads=1 duration=1000000007");
    const auto push = [&] {
        GstBuffer* buffer = gst_buffer_new_memdup(in.data(), in.size());
        GST_BUFFER_PTS(buffer) = pts;
        GstBuffer* out = h.push(buffer);
        std::vector<std::uint8_t> bytes;
        if (out != nullptr) {
            bytes = bytesOf(out);
            gst_buffer_unref(out);
        }
        return bytes;
    };
    ASSERT_EQ(push(), one);
    const int before = processThreads();
    for (guint asked : {4000u, G_MAXUINT}) {
        g_object_set(h.element(), "n-threads", asked, nullptr);
        EXPECT_EQ(push(), one) << asked << " threads";
        EXPECT_LE(processThreads() - before, static_cast<int>(g_get_num_processors()) - 1)
            << asked << " threads";
        guint kept = 0;
        g_object_get(h.element(), "n-threads", &kept, nullptr);
        EXPECT_EQ(kept, asked);
    }
}

// ---- Fades counted from the segment's end

struct AnchorCase {
    const char* name;
    const char* properties;
    GstClockTime start, stop;     // the segment, at stream time 0
    GstClockTime bufferDuration;  // GST_CLOCK_TIME_NONE: none
    // Stream time at which the fade begins, for frame k of 25.
    gint64 fadeStart;
    std::uint64_t duration;
    bool fadeIn;
};

void PrintTo(const AnchorCase& c, std::ostream* os) { *os << c.name; }

constexpr int kAnchorFrames = 25;
constexpr gint64 kLastFrame = (kAnchorFrames - 1) * gint64{kFrameNs};

const AnchorCase kAnchorCases[] = {
    // A GES clip from its inpoint 1 s for 1 s: the last state on its last
    // frame, whose stream time is 0.96 s.
    {"GesClipSpan", "fade-in=false anchor=end duration=200000000", GST_SECOND, 2 * GST_SECOND,
     kFrameNs, kLastFrame - 200000000, 200000000, false},
    // Without buffer durations, a frame lasts one of the caps' 25 a second.
    {"NoBufferDurations", "fade-in=false anchor=end duration=200000000", GST_SECOND, 2 * GST_SECOND,
     GST_CLOCK_TIME_NONE, kLastFrame - 200000000, 200000000, false},
    // start: the last state that long before the last frame.
    {"OffsetBeforeTheEnd", "fade-in=false anchor=end start=80000000 duration=200000001", GST_SECOND,
     2 * GST_SECOND, kFrameNs, kLastFrame - 280000001, 200000001, false},
    {"FadeInEndsOnTheLastFrame", "anchor=end duration=520000000", 0, GST_SECOND, kFrameNs,
     kLastFrame - 520000000, 520000000, true},
    // Longer than the clip: the first frame is already into the fade.
    {"LongerThanTheClip", "fade-in=false anchor=end duration=3000000000", 0, GST_SECOND, kFrameNs,
     kLastFrame - 3000000000, 3000000000, false},
    // A segment without an end counts from the start.
    {"NoSegmentEnd", "fade-in=false anchor=end start=80000000 duration=200000000", GST_SECOND,
     GST_CLOCK_TIME_NONE, kFrameNs, 80000000, 200000000, false},
};

class Anchors : public testing::TestWithParam<AnchorCase> {};

TEST_P(Anchors, EveryFrameIsTheFadeAtItsTimeFromTheStart) {
    const AnchorCase& c = GetParam();
    const GstVideoInfo info = videoInfo(GST_VIDEO_FORMAT_RGBA, 16, 4);
    Harness h(info, c.properties);
    GstSegment segment;
    gst_segment_init(&segment, GST_FORMAT_TIME);
    segment.start = c.start;
    segment.stop = c.stop;
    segment.time = 0;
    h.pushEvent(gst_event_new_segment(&segment));
    for (int k = 0; k < kAnchorFrames; ++k) {
        const std::vector<std::uint8_t> in =
            randomBytes(GST_VIDEO_INFO_SIZE(&info), static_cast<std::uint32_t>(k + 40));
        GstBuffer* buffer = gst_buffer_new_memdup(in.data(), in.size());
        GST_BUFFER_PTS(buffer) = c.start + static_cast<GstClockTime>(k) * kFrameNs;
        GST_BUFFER_DURATION(buffer) = c.bufferDuration;
        GstBuffer* out = h.push(buffer);
        ASSERT_NE(out, nullptr);
        const gint64 since = k * gint64{kFrameNs} - c.fadeStart;
        const double t = static_cast<double>(
            since <= 0 ? 0
                       : std::min<std::uint64_t>(static_cast<std::uint64_t>(since), c.duration));
        const double factor =
            vwtest::moduleFactor({static_cast<double>(c.duration), c.fadeIn, false}, t);
        std::vector<std::uint8_t> want = in;
        for (std::size_t b = 0; b < want.size(); ++b) {
            if (b % 4 != 3) want[b] = vwtest::fadedByte(want[b], factor);
        }
        EXPECT_EQ(bytesOf(out), want) << "frame " << k;
        gst_buffer_unref(out);
    }
}

INSTANTIATE_TEST_SUITE_P(GstAnchors, Anchors, testing::ValuesIn(kAnchorCases),
                         [](const testing::TestParamInfo<AnchorCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
