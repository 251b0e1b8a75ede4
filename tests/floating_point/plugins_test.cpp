// Each plug-in hosted by a program in another floating-point mode: every
// rounding mode, with and without FTZ and DAZ. Every frame must be the
// module's own, and each call must hand the host its mode back.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

extern "C" {
#include <framework/mlt.h>
}

#include "harness.h"
#include "mlt_frames.h"
#include "mlt_session.h"
#include "support.h"
#include "support/fixtures.h"
#include "support/module_frames.h"
#include "support/reference.h"

namespace {

using vwtest::Image;

constexpr int kWidth = 23, kHeight = 3;
constexpr unsigned int kDefault = 0x1F80;           // MXCSR: nearest, all masked
constexpr unsigned int kFlushes = 0x8000 | 0x0040;  // FTZ, DAZ
constexpr unsigned int kFlags = 0x3F;               // sticky, not part of the mode

// One frame of a fade of 67 frames at 25 fps: frame k of it.
struct FrameCase {
    bool fadein, alphafade;
    int k;
};

// A plug-in as its host drives it, and the units it counts time in: the
// module's frame is the one at `time(k)` of a fade `duration` long.
struct Plugin {
    const char* name;
    double duration;
    double (*time)(int k);
    // The host's time in its units, as the host computed it beforehand.
    std::function<std::vector<std::uint8_t>(const std::vector<std::uint8_t>&, const FrameCase&,
                                            double time)>
        render;
};

std::vector<std::uint8_t> frei0rFrame(const std::vector<std::uint8_t>& rows, const FrameCase& c,
                                      double time) {
    const vwfrei0r::Plugin& p = vwfrei0r::plugin();
    f0r_instance_t vw = p.construct(kWidth, kHeight);
    double fadein = c.fadein, alphafade = c.alphafade;
    f0r_param_string duration = const_cast<char*>("2.68");
    p.setParam(vw, &fadein, 0);
    p.setParam(vw, &alphafade, 1);
    p.setParam(vw, &duration, 2);
    std::vector<std::uint8_t> out(rows.size(), 0xEE);
    p.update(vw, time, reinterpret_cast<const std::uint32_t*>(rows.data()),
             reinterpret_cast<std::uint32_t*>(out.data()));
    p.destruct(vw);
    return out;
}

std::vector<std::uint8_t> gstreamerFrame(const std::vector<std::uint8_t>& rows, const FrameCase& c,
                                         double) {
    GstVideoInfo info;
    gst_video_info_set_format(&info, GST_VIDEO_FORMAT_RGBA, kWidth, kHeight);
    char properties[80];
    std::snprintf(properties, sizeof properties, "duration=2680000000 fade-in=%s alpha=%s",
                  c.fadein ? "true" : "false", c.alphafade ? "true" : "false");
    vwgsttest::Harness h(info, properties);
    GstBuffer* buffer = gst_buffer_new_memdup(rows.data(), rows.size());
    GST_BUFFER_PTS(buffer) = static_cast<GstClockTime>(c.k) * (GST_SECOND / 25);
    GstBuffer* out = h.push(buffer);
    std::vector<std::uint8_t> bytes(rows.size());
    if (out == nullptr || gst_buffer_extract(out, 0, bytes.data(), bytes.size()) != bytes.size()) {
        bytes.clear();
    }
    if (out != nullptr) gst_buffer_unref(out);
    return bytes;
}

// The duration as a clock value, which MLT reads into frames in doubles.
std::vector<std::uint8_t> mltFrame(const std::vector<std::uint8_t>& rows, const FrameCase& c,
                                   double) {
    mlt_filter filter = mlt_factory_filter(vwtest::mltProfile(), "veilwash", nullptr);
    if (filter == nullptr) return {};
    mlt_properties p = MLT_FILTER_PROPERTIES(filter);
    mlt_properties_set(p, "duration", "00:00:02.680");
    mlt_properties_set_int(p, "fadein", c.fadein);
    mlt_properties_set_int(p, "alphafade", c.alphafade);
    mlt_properties_set_int(p, "threads", 1);
    mlt_frame frame = vwtest::handMadeFrame(rows, mlt_image_rgba, kWidth, kHeight, c.k);
    mlt_filter_process(filter, frame);
    std::vector<std::uint8_t> out;
    if (const std::uint8_t* image = vwtest::rgbaImage(frame, kWidth, kHeight)) {
        out.assign(image, image + rows.size());
    }
    mlt_frame_close(frame);
    mlt_filter_close(filter);
    return out;
}

const Plugin kPlugins[] = {
    {"frei0r", 2.68, [](int k) { return k / 25.0; }, frei0rFrame},
    {"veilwashfade", 2680000000.0, [](int k) { return k * 40000000.0; }, gstreamerFrame},
    {"MLT veilwash", 67.0, [](int k) { return double(k); }, mltFrame},
};

TEST(PluginFloatingPoint, EveryHostModeGetsTheModulesFramesAndKeepsItsMode) {
    Image image = Image::packed(kWidth, kHeight);
    image.fillPattern(17);
    const std::vector<std::uint8_t> rows = image.packedRows();
    std::vector<FrameCase> cases;
    for (int k = 0; k <= 67; k += 2) {
        cases.push_back({true, false, k});
        cases.push_back({false, true, k});
    }
    for (const Plugin& plugin : kPlugins) {
        std::vector<std::vector<std::uint8_t>> expected;
        for (const FrameCase& c : cases) {
            expected.push_back(vwtest::moduleFrame(image, {plugin.duration, c.fadein, c.alphafade},
                                                   plugin.time(c.k)));
            ASSERT_FALSE(expected.back().empty());
        }
        for (unsigned int rounding = 0; rounding < 4; ++rounding) {
            for (unsigned int flush : {0u, kFlushes}) {
                const unsigned int host = kDefault | rounding << 13 | flush;
                int live = 0;  // frames this mode would change, were it kept
                for (std::size_t i = 0; i < cases.size(); ++i) {
                    const FrameCase& c = cases[i];
                    const double time = plugin.time(c.k);
                    _mm_setcsr(host);
                    const std::vector<std::uint8_t> out = plugin.render(rows, c, time);
                    const unsigned int after = _mm_getcsr();
                    const std::vector<std::uint8_t> inHostMode =
                        vwtest::fadedFrame(rows, {plugin.duration, c.fadein, c.alphafade}, time);
                    _mm_setcsr(kDefault);
                    EXPECT_EQ(after & ~kFlags, host)
                        << plugin.name << ", mode " << std::hex << host;
                    live += inHostMode != expected[i];
                    EXPECT_EQ(vwtest::firstDifference(out, expected[i], kWidth), "")
                        << plugin.name << ", mode " << std::hex << host << std::dec << ", frame "
                        << c.k << (c.fadein ? " in" : " out");
                }
                if (rounding == 1) {
                    EXPECT_GT(live, 0) << plugin.name << ": rounding down changes no frame";
                }
            }
        }
    }
}

}  // namespace
