// Google Benchmark: the transform of veilwashfade, loaded from
// libgstveilwash.so and called as GstBaseTransform and GstVideoFilter call
// it (before_transform at the buffer's stream time, the frame mapped, faded
// in place, unmapped), on frames walking a 2 s fade at 25 fps. In the same
// iterations a memcpy of the frame puts its original bytes back, timed on
// its own. A 1920x1080 RGBA frame on one thread, with the ratio table; then
// RGBA and I420 at 1080p and 2160p over 1, 2, 4 and 8 threads (n-threads),
// with each count's frame rate against one thread's; beside the 2160p rows,
// a memcpy of the frame over the element's pool on as many threads, the
// most the memory lets the threads reach.
#include <benchmark/benchmark.h>
#include <gst/gst.h>
#include <gst/video/gstvideofilter.h>
#include <gst/video/video.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "beside_memcpy.h"
#include "slice_pool.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kThreadCounts[] = {1, 2, 4, 8};
constexpr int kSlicesPerThread = 4;  // as the element cuts a frame

double seconds(std::chrono::steady_clock::time_point from,
               std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

struct Element {
    GstElement* fade = nullptr;
    GstVideoInfo info;
    GstVideoFilterClass* klass = nullptr;

    Element(bool alpha, GstVideoFormat format, int width, int height, int threads) {
        fade = gst_element_factory_make("veilwashfade", nullptr);
        if (fade == nullptr) return;
        gst_object_ref_sink(fade);
        g_object_set(fade, "alpha", alpha, "duration", guint64{2 * GST_SECOND}, "n-threads",
                     static_cast<guint>(threads), nullptr);
        gst_video_info_set_format(&info, format, static_cast<guint>(width),
                                  static_cast<guint>(height));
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

void transform(benchmark::State& state, const std::vector<std::uint8_t>& original, bool alpha,
               GstVideoFormat format = GST_VIDEO_FORMAT_RGBA, int width = kWidth,
               int height = kHeight, int threads = 1) {
    Element element(alpha, format, width, height, threads);
    if (element.klass == nullptr || GST_VIDEO_INFO_SIZE(&element.info) != original.size()) {
        state.SkipWithError("veilwashfade did not take the frame");
        return;
    }
    GstBaseTransformClass* base = GST_BASE_TRANSFORM_GET_CLASS(element.fade);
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
        // Frames 1 to 49 of the fade: none at factor 0 or 1.
        GST_BUFFER_PTS(buffer) = static_cast<GstClockTime>(frame++ % 49 + 1) * (GST_SECOND / 25);
        base->before_transform(GST_BASE_TRANSFORM(element.fade), buffer);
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

std::string threadsName(const char* format, int width, int height, int threads,
                        const char* what = "veilwashfade") {
    return std::string(what) + "/threads/" + format + "/" + std::to_string(width) + "x" +
           std::to_string(height) + "/" + std::to_string(threads);
}

struct Copy {
    const std::uint8_t* from;
    std::uint8_t* to;
    std::size_t bytes;
};

void copySlice(void* context, int index, int count) {
    const Copy& c = *static_cast<const Copy*>(context);
    const std::size_t first = c.bytes * static_cast<std::size_t>(index) / count;
    const std::size_t last = c.bytes * static_cast<std::size_t>(index + 1) / count;
    std::memcpy(c.to + first, c.from + first, last - first);
}

// The frame put back as the transform's rows do it, then copied again over
// the pool: the same bytes read and written as a fade in place.
void pooledMemcpy(benchmark::State& state, const std::vector<std::uint8_t>& original, int threads) {
    vwgst::SlicePool pool(threads);
    std::vector<std::uint8_t> frame(original.size());
    Copy copy{original.data(), frame.data(), frame.size()};
    for (auto _ : state) {
        std::memcpy(frame.data(), original.data(), frame.size());
        benchmark::ClobberMemory();
        const auto t0 = std::chrono::steady_clock::now();
        if (threads > 1) {
            pool.run(copySlice, &copy, pool.threads() * kSlicesPerThread);
        } else {
            copySlice(&copy, 0, 1);
        }
        benchmark::ClobberMemory();
        state.SetIterationTime(seconds(t0, std::chrono::steady_clock::now()));
    }
}

struct Frame {
    GstVideoFormat format;
    const char* name;
    int width, height;
};

const Frame kThreadFrames[] = {
    {GST_VIDEO_FORMAT_RGBA, "RGBA", 1920, 1080},
    {GST_VIDEO_FORMAT_RGBA, "RGBA", 3840, 2160},
    {GST_VIDEO_FORMAT_I420, "I420", 1920, 1080},
    {GST_VIDEO_FORMAT_I420, "I420", 3840, 2160},
};

std::size_t frameBytes(const Frame& f) {
    GstVideoInfo info;
    gst_video_info_set_format(&info, f.format, static_cast<guint>(f.width),
                              static_cast<guint>(f.height));
    return GST_VIDEO_INFO_SIZE(&info);
}

// Five repetitions of a row that times its own iterations.
template <typename Fn>
void addTimedRow(const std::string& name, Fn fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true)
        ->UseManualTime();
}

void addThreadRows(std::vector<std::vector<std::uint8_t>>& frames) {
    for (const Frame& f : kThreadFrames) {
        frames.emplace_back(frameBytes(f));
        std::mt19937 bytes(7);
        for (auto& b : frames.back()) b = static_cast<std::uint8_t>(bytes());
        const std::vector<std::uint8_t>* original = &frames.back();
        for (int threads : kThreadCounts) {
            addTimedRow(threadsName(f.name, f.width, f.height, threads), [=](benchmark::State& s) {
                transform(s, *original, false, f.format, f.width, f.height, threads);
            });
            if (f.height != 2160 || (threads != 1 && threads != 4)) continue;
            addTimedRow(threadsName(f.name, f.width, f.height, threads, "memcpy"),
                        [=](benchmark::State& s) { pooledMemcpy(s, *original, threads); });
        }
    }
}

// Frames a second of the transform alone, and against one thread; the
// goal's line, "goal FORMAT RATIO", for bench/gstreamer.sh.
void printThreads(const vwbench::MedianReporter& reporter) {
    std::printf("\nveilwashfade transform over n-threads, colour fade in place, median\n");
    std::printf("%-5s %-10s %8s %12s %12s %10s\n", "", "frame", "threads", "transform ms",
                "frames/s", "x 1 thread");
    for (const Frame& f : kThreadFrames) {
        const double one = reporter.median(threadsName(f.name, f.width, f.height, 1));
        for (int threads : kThreadCounts) {
            const double t = reporter.median(threadsName(f.name, f.width, f.height, threads));
            if (t <= 0.0 || one <= 0.0) continue;
            std::printf("%-5s %4dx%-5d %8d %12.3f %12.0f %10.2f\n", f.name, f.width, f.height,
                        threads, t * 1e3, 1.0 / t, one / t);
            if (f.height == 2160 && threads == 4) std::printf("goal %s %.2f\n", f.name, one / t);
        }
    }
    std::printf("\nmemcpy of the same frame over the same pool, median\n");
    std::printf("%-5s %-10s %8s %12s %12s %10s\n", "", "frame", "threads", "memcpy ms", "GB/s",
                "x 1 thread");
    for (const Frame& f : kThreadFrames) {
        const double one = reporter.median(threadsName(f.name, f.width, f.height, 1, "memcpy"));
        for (int threads : {1, 4}) {
            const double t =
                reporter.median(threadsName(f.name, f.width, f.height, threads, "memcpy"));
            if (t <= 0.0 || one <= 0.0) continue;
            // Read once and written once, as a fade in place.
            const double gbs = 2.0 * static_cast<double>(frameBytes(f)) / t / 1e9;
            std::printf("%-5s %4dx%-5d %8d %12.3f %12.1f %10.2f\n", f.name, f.width, f.height,
                        threads, t * 1e3, gbs, one / t);
        }
    }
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
    std::vector<std::vector<std::uint8_t>> frames;
    frames.reserve(G_N_ELEMENTS(kThreadFrames));
    addThreadRows(frames);
    vwbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    vwbench::printBesideMemcpy(reporter, "veilwashfade transform_frame_ip, RGBA in place",
                               "veilwashfade/1920x1080/", "transform ms");
    printThreads(reporter);
    benchmark::Shutdown();
    gst_deinit();
    return 0;
}
