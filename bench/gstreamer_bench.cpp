// Google Benchmark: the transform of veilwashfade, loaded from
// libgstveilwash.so and called as GstVideoFilter calls it (the frame mapped,
// faded in place at the buffer's stream time, unmapped), on a 1920x1080
// RGBA frame walking a 2 s fade at 25 fps. In the same iterations a memcpy
// of the frame puts its original bytes back, timed on its own; then the
// ratio table.
#include <benchmark/benchmark.h>
#include <gst/gst.h>
#include <gst/video/gstvideofilter.h>
#include <gst/video/video.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "beside_memcpy.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

double seconds(std::chrono::steady_clock::time_point from,
               std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

struct Element {
    GstElement* fade = nullptr;
    GstVideoInfo info;
    GstVideoFilterClass* klass = nullptr;

    explicit Element(bool alpha) {
        fade = gst_element_factory_make("veilwashfade", nullptr);
        if (fade == nullptr) return;
        gst_object_ref_sink(fade);
        g_object_set(fade, "alpha", alpha, "duration", guint64{2 * GST_SECOND}, nullptr);
        gst_video_info_set_format(&info, GST_VIDEO_FORMAT_RGBA, kWidth, kHeight);
        GstCaps* caps = gst_video_info_to_caps(&info);
        // A pipeline's segment: timestamps are stream time.
        gst_segment_init(&GST_BASE_TRANSFORM(fade)->segment, GST_FORMAT_TIME);
        klass = GST_VIDEO_FILTER_GET_CLASS(fade);
        if (!klass->set_info(GST_VIDEO_FILTER(fade), caps, &info, caps, &info)) klass = nullptr;
        gst_caps_unref(caps);
    }
    ~Element() {
        if (fade != nullptr) gst_object_unref(fade);
    }
};

void transform(benchmark::State& state, const std::vector<std::uint8_t>& original, bool alpha) {
    Element element(alpha);
    if (element.klass == nullptr) {
        state.SkipWithError("veilwashfade did not take 1920x1080 RGBA");
        return;
    }
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, original.size(), nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    std::uint8_t* pixels = map.data;
    gst_buffer_unmap(buffer, &map);
    int frame = 0;
    double copied = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(pixels, original.data(), original.size());
        benchmark::ClobberMemory();
        const auto t1 = std::chrono::steady_clock::now();
        GST_BUFFER_PTS(buffer) = static_cast<GstClockTime>(frame++ % 51) * (GST_SECOND / 25);
        GstVideoFrame video;
        gst_video_frame_map(&video, &element.info, buffer, GST_MAP_READWRITE);
        element.klass->transform_frame_ip(GST_VIDEO_FILTER(element.fade), &video);
        gst_video_frame_unmap(&video);
        benchmark::ClobberMemory();
        const auto t2 = std::chrono::steady_clock::now();
        copied += seconds(t0, t1);
        state.SetIterationTime(seconds(t1, t2));
    }
    state.counters["memcpy_s"] = benchmark::Counter(copied, benchmark::Counter::kAvgIterations);
    gst_buffer_unref(buffer);
}

}  // namespace

int main(int argc, char** argv) {
    gst_init(&argc, &argv);
    benchmark::Initialize(&argc, argv);
    GError* error = nullptr;
    GstPlugin* plugin = gst_plugin_load_file(VEILWASH_GST_PLUGIN, &error);
    if (plugin == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", VEILWASH_GST_PLUGIN, error->message);
        return 1;
    }
    gst_object_unref(plugin);
    std::vector<std::uint8_t> original(std::size_t{kWidth} * kHeight * 4);
    std::uint32_t x = 12345;
    for (auto& b : original) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    vwbench::addBesideMemcpy("veilwashfade/1920x1080/", [&](benchmark::State& s, bool alpha) {
        transform(s, original, alpha);
    });
    vwbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    vwbench::printBesideMemcpy(reporter, "veilwashfade transform_frame_ip, RGBA in place",
                               "veilwashfade/1920x1080/", "transform ms");
    benchmark::Shutdown();
    gst_deinit();
    return 0;
}
