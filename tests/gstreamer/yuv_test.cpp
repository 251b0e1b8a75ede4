// veilwashfade's YUV formats in gst-launch-1.0 and in a program of our own
// (appsrc ! veilwashfade ! appsink): frames, each different, and every
// frame out must be the reference (the table-free formula) applied to the
// frame that went in, in GStreamer's own layout of that format; padding,
// and alpha in a colour fade, as they were. The colour range comes from the
// caps' colorimetry.
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "support/process.h"
#include "support/yuv_reference.h"

namespace {

using vwtest::SampleKind;

// Forty frames at 40 ms put the last one at 1.56 s. The longest fade in the table ends at 1.5 s,
// so every case also checks frames after its fade is over; a longer duration or a later start
// needs more frames.
constexpr int kFrames = 40;
constexpr std::uint64_t kFrameNs = 40000000;  // 25 fps

struct YuvCase {
    const char* name;
    GstVideoFormat format;
    int width, height;  // odd sizes: chroma rounds up, rows are padded
    bool fullRange;
    // What the properties read as, in nanoseconds.
    bool fadeIn, alpha;
    // Nanoseconds, as the element's properties take them. A duration of 0 is a cut, which
    // streamFactor answers before it divides.
    std::uint64_t duration, start;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures
// instead of its raw bytes.
void PrintTo(const YuvCase& c, std::ostream* os) { *os << c.name; }

const YuvCase kCases[] = {
    {"I420FadeIn", GST_VIDEO_FORMAT_I420, 37, 9, false, true, false, 1234567891, 110000007},
    {"I420FullRangeFadeOut", GST_VIDEO_FORMAT_I420, 40, 6, true, false, false, 1000000000, 0},
    {"NV12FadeIn", GST_VIDEO_FORMAT_NV12, 35, 7, false, true, false, 900000000, 200000000},
    {"NV12FullRange", GST_VIDEO_FORMAT_NV12, 64, 4, true, true, false, 1500000000, 0},
    {"YUY2FadeOut", GST_VIDEO_FORMAT_YUY2, 38, 5, false, false, false, 1000000000, 300000000},
    {"UYVYFadeIn", GST_VIDEO_FORMAT_UYVY, 62, 3, false, true, false, 1300000000, 0},
    {"UYVYFullRange", GST_VIDEO_FORMAT_UYVY, 20, 4, true, false, false, 700000000, 100000000},
    {"AYUVColourKeepsAlpha", GST_VIDEO_FORMAT_AYUV, 33, 5, false, true, false, 1000000000, 0},
    {"AYUVAlphaFadeOut", GST_VIDEO_FORMAT_AYUV, 33, 5, false, false, true, 1100000000, 0},
    {"A420ColourKeepsAlpha", GST_VIDEO_FORMAT_A420, 32, 8, false, false, false, 1000000000, 0},
    {"A420AlphaFadeIn", GST_VIDEO_FORMAT_A420, 30, 6, true, true, true, 1000000000, 400000000},
    // No alpha to fade: the frames pass unchanged.
    {"I420AlphaPasses", GST_VIDEO_FORMAT_I420, 16, 4, false, true, true, 1000000000, 0},
    {"YUY2CutToBlack", GST_VIDEO_FORMAT_YUY2, 16, 4, false, false, false, 0, 0},
};

// gst_video_info_set_format fills in the whole structure, default colorimetry included, so the
// range has to be set after it.
GstVideoInfo infoOf(const YuvCase& c) {
    GstVideoInfo info;
    gst_video_info_set_format(&info, c.format, static_cast<guint>(c.width),
                              static_cast<guint>(c.height));
    info.colorimetry.range =
        c.fullRange ? GST_VIDEO_COLOR_RANGE_0_255 : GST_VIDEO_COLOR_RANGE_16_235;
    return info;
}

// The fields are range, matrix, transfer and primaries. Only the range differs between cases, and
// it must agree with the one infoOf sets, since the two pipelines get their colour range by these
// separate ways.
std::string colorimetry(const YuvCase& c) { return c.fullRange ? "1:4:0:0" : "2:4:0:0"; }

// What each byte of a frame in GStreamer's default layout holds.
std::vector<SampleKind> kindsOf(const GstVideoInfo& info) {
    // Everything starts as padding, and bytes that no component claims below stay so. I420 at 37x9
    // has strides of 40, 20 and 20 and takes 600 bytes: 333 luma, 190 chroma and 77 padding.
    std::vector<SampleKind> kinds(GST_VIDEO_INFO_SIZE(&info), SampleKind::Padding);
    for (guint c = 0; c < GST_VIDEO_INFO_N_COMPONENTS(&info); ++c) {
        // Components count as Y, U, V, A whatever their order in memory: AYUV stores alpha first,
        // yet it is component 3 there too.
        const SampleKind kind = GST_VIDEO_FORMAT_INFO_HAS_ALPHA(info.finfo) && c == 3
                                    ? SampleKind::Alpha
                                    : (c == 0 ? SampleKind::Luma : SampleKind::Chroma);
        // Packed formats keep all components in one plane, told apart by their offset and pixel
        // stride. In YUY2, Y starts at byte 0 with a step of 2, U at 1 and V at 3 with a step of
        // 4.
        const gsize start =
            GST_VIDEO_INFO_PLANE_OFFSET(&info, GST_VIDEO_INFO_COMP_PLANE(&info, c)) +
            GST_VIDEO_INFO_COMP_POFFSET(&info, c);
        for (int y = 0; y < GST_VIDEO_INFO_COMP_HEIGHT(&info, c); ++y) {
            for (int x = 0; x < GST_VIDEO_INFO_COMP_WIDTH(&info, c); ++x) {
                kinds[start + static_cast<gsize>(y) * GST_VIDEO_INFO_COMP_STRIDE(&info, c) +
                      static_cast<gsize>(x) * GST_VIDEO_INFO_COMP_PSTRIDE(&info, c)] = kind;
            }
        }
    }
    return kinds;
}

// The share of the picture that remains at a stream time, held at its end values outside the fade.
// With a fade-out from 300 ms over 1 s, frame 7 (280 ms) gives 1, frame 20 (800 ms) gives 0.5, and
// frame 33 (1320 ms) onwards gives 0.
double streamFactor(const YuvCase& c, std::uint64_t stream) {
    if (c.duration == 0) return c.fadeIn ? 1.0 : 0.0;
    // The times are unsigned: without the comparison first, a frame before the start would wrap
    // round to a huge time and count as fully faded.
    const std::uint64_t t = stream <= c.start ? 0 : std::min(stream - c.start, c.duration);
    const double q = static_cast<double>(t) / static_cast<double>(c.duration);
    return c.fadeIn ? q : 1.0 - q;
}

std::vector<std::vector<std::uint8_t>> inputFrames(const GstVideoInfo& info) {
    std::vector<std::vector<std::uint8_t>> frames;
    for (int k = 0; k < kFrames; ++k) {
        // A fixed seed for each frame makes the frames differ, so a swapped or repeated frame
        // shows, while both tests and every run get the same bytes. Padding is random too, so a
        // write into it is noticed.
        std::mt19937 bytes(static_cast<std::uint32_t>(k + 3));
        frames.emplace_back(GST_VIDEO_INFO_SIZE(&info));
        for (auto& b : frames.back()) b = static_cast<std::uint8_t>(bytes());
    }
    return frames;
}

// Frame k out against the reference; the first wrong byte, if any.
void expectFaded(const YuvCase& c, const std::vector<SampleKind>& kinds,
                 const std::vector<std::uint8_t>& in, const std::uint8_t* out, int k) {
    // Both pipelines start at stream time 0, so frame k lies at k * kFrameNs.
    const vwtest::YuvFade fade{streamFactor(c, static_cast<std::uint64_t>(k) * kFrameNs),
                               c.fullRange, c.alpha};
    const std::vector<std::uint8_t> want = vwtest::fadedSamples(in, kinds, fade);
    // The caller must have checked that `out` holds as many bytes as the input frame; no length is
    // passed here.
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (out[i] != want[i]) {
            // The casts print the bytes as numbers, not characters. The failure is not fatal and
            // the function returns at the first wrong byte, so one bad frame gives one message and
            // later frames are still compared.
            ADD_FAILURE() << "frame " << k << " (factor " << fade.factor << ") byte " << i << " is "
                          << int(out[i]) << ", not " << int(want[i]) << " (was " << int(in[i])
                          << ")";
            return;
        }
    }
}

std::vector<std::string> properties(const YuvCase& c) {
    return {std::string("fade-in=") + (c.fadeIn ? "true" : "false"),
            std::string("alpha=") + (c.alpha ? "true" : "false"),
            "duration=" + std::to_string(c.duration), "start=" + std::to_string(c.start)};
}

class Yuv : public testing::TestWithParam<YuvCase> {};

// Writes the frames to a raw file, has gst-launch-1.0 fade them into a second file and compares
// that with the reference, frame by frame.
TEST_P(Yuv, GstLaunchFadesEveryFrameInItsOwnLayout) {
#if defined(VEILWASH_GST_SANITIZED)
    GTEST_SKIP() << "gst-launch-1.0 cannot load a sanitized plug-in";
#endif
    const YuvCase& c = GetParam();
    const std::string work = VEILWASH_GST_WORK "/yuv-" + std::string(c.name);
    // Emptied first, so that neither an out.raw nor a plug-in registry left by an earlier run can
    // be taken for this run's.
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    ASSERT_EQ(setenv("GST_PLUGIN_PATH", VEILWASH_GST_PLUGIN_DIR, 1), 0);
    ASSERT_EQ(setenv("GST_REGISTRY", (work + "/registry.bin").c_str(), 1), 0);
    const GstVideoInfo info = infoOf(c);
    const auto frames = inputFrames(info);
    {
        // The inner scope closes the stream, and so flushes it, before gst-launch-1.0 reads the
        // file.
        std::ofstream clip(work + "/in.raw", std::ios::binary);
        for (const auto& f : frames) {
            clip.write(reinterpret_cast<const char*>(f.data()),
                       static_cast<std::streamsize>(f.size()));
        }
    }
    std::string format = gst_video_format_to_string(c.format);
    // tolower is undefined for negative values, hence the unsigned char. rawvideoparse names its
    // formats in lower case.
    std::transform(format.begin(), format.end(), format.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    std::vector<std::string> args = {"-q",
                                     "filesrc",
                                     "location=" + work + "/in.raw",
                                     "!",
                                     "rawvideoparse",
                                     "format=" + format,
                                     "width=" + std::to_string(c.width),
                                     "height=" + std::to_string(c.height),
                                     "framerate=25/1",
                                     "colorimetry=" + colorimetry(c)};
    // rawvideoparse lays some formats out its own way unless told.
    std::string strides, offsets;
    // For I420 at 37x9 this gives strides "40,20,20" and offsets "0,400,500", the same layout
    // kindsOf marks.
    for (guint p = 0; p < GST_VIDEO_INFO_N_PLANES(&info); ++p) {
        strides += (p ? "," : "") + std::to_string(GST_VIDEO_INFO_PLANE_STRIDE(&info, p));
        offsets += (p ? "," : "") + std::to_string(GST_VIDEO_INFO_PLANE_OFFSET(&info, p));
    }
    // The angle brackets are GStreamer's notation for arrays. The frame size includes the padding,
    // so each frame is read from where the previous one really ended.
    args.insert(args.end(),
                {"plane-strides=<" + strides + ">", "plane-offsets=<" + offsets + ">",
                 "frame-size=" + std::to_string(GST_VIDEO_INFO_SIZE(&info)), "!", "veilwashfade"});
    for (const std::string& p : properties(c)) args.push_back(p);
    args.insert(args.end(), {"!", "filesink", "location=" + work + "/out.raw"});
    const vwtest::Outcome o = vwtest::runProgram(VEILWASH_GST_LAUNCH, args, "", work + "/run");
    ASSERT_EQ(o.status, 0) << o.out << o.err;

    std::ifstream in(work + "/out.raw", std::ios::binary);
    const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t size = GST_VIDEO_INFO_SIZE(&info);
    // Fatal, because the loop below indexes the output by frame; it also catches lost or surplus
    // frames. A raw file has no timestamps, so a frame is known by its place alone.
    ASSERT_EQ(out.size(), size * kFrames);
    const std::vector<SampleKind> kinds = kindsOf(info);
    for (int k = 0; k < kFrames; ++k) {
        expectFaded(c, kinds, frames[k],
                    reinterpret_cast<const std::uint8_t*>(out.data()) + k * size, k);
    }
}

// The same check inside this process: frames go in through appsrc with timestamps, and each one
// that comes out is matched to its input by its timestamp.
TEST_P(Yuv, AnAppsrcPipelineFadesEveryFrameInItsOwnLayout) {
    const YuvCase& c = GetParam();
    const GstVideoInfo info = infoOf(c);
    const auto frames = inputFrames(info);
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(
        "appsrc name=src format=time ! veilwashfade name=fade ! appsink name=sink sync=false",
        &error);
    ASSERT_NE(pipeline, nullptr) << error->message;
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    GstElement* fade = gst_bin_get_by_name(GST_BIN(pipeline), "fade");
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    // g_object_set takes variable arguments, so the two times must be passed as exactly 64 bits
    // wide. The null pointer ends the list.
    g_object_set(fade, "fade-in", c.fadeIn, "alpha", c.alpha, "duration", guint64{c.duration},
                 "start", guint64{c.start}, nullptr);
    GstCaps* caps = vwgsttest::capsAt25(info);
    // Set before playing, so that the size, format and colour range go ahead of the first buffer.
    // appsrc keeps its own reference; ours is released at the end.
    gst_app_src_set_caps(GST_APP_SRC(src), caps);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    for (int k = 0; k < kFrames; ++k) {
        // A copy, since the element may change the buffer in place and frames[k] is still needed
        // for the comparison.
        GstBuffer* buffer = gst_buffer_new_memdup(frames[k].data(), frames[k].size());
        GST_BUFFER_PTS(buffer) = static_cast<std::uint64_t>(k) * kFrameNs;
        GST_BUFFER_DURATION(buffer) = kFrameNs;
        // Takes over the buffer, so it is not unreferenced here. appsrc does not block by default
        // and appsink's queue has no limit by default, which lets all the frames be pushed before
        // the first is pulled.
        gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
    }
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    const std::vector<SampleKind> kinds = kindsOf(info);
    int count = 0;
    // Waits for the next sample and returns null once the stream has ended, so the end-of-stream
    // call above is what ends this loop.
    while (GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink))) {
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        const int k = static_cast<int>(GST_BUFFER_PTS(buffer) / kFrameNs);
        GstMapInfo map;
        if (k >= 0 && k < kFrames && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            EXPECT_EQ(map.size, frames[k].size());
            // The expectation above does not stop the test, so the size is tested again before
            // expectFaded reads that many bytes.
            if (map.size == frames[k].size()) expectFaded(c, kinds, frames[k], map.data, k);
            gst_buffer_unmap(buffer, &map);
        } else {
            ADD_FAILURE() << "frame " << k << " is not one of ours";
        }
        gst_sample_unref(sample);
        ++count;
    }
    EXPECT_EQ(count, kFrames);
    // GStreamer requires an element to be in the NULL state before its last reference goes.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_caps_unref(caps);
    gst_object_unref(src);
    gst_object_unref(fade);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores. They name the work folders as well.
INSTANTIATE_TEST_SUITE_P(VeilwashFade, Yuv, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<YuvCase>& param) {
                             return std::string(param.param.name);
                         });

// The plug-in loaded by path before any test, as a sanitized build must
// (GStreamer's registry scanner is not sanitized).
class LoadPlugin : public testing::Environment {
  public:
    void SetUp() override { vwgsttest::loadPlugin(); }
};

// Registered while globals are initialised, before the tests run. GoogleTest owns the object and
// deletes it, so nothing here may.
const testing::Environment* const kLoad = testing::AddGlobalTestEnvironment(new LoadPlugin);

}  // namespace
