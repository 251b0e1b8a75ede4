// Google Benchmark: the MLT service veilwash beside MLT's own brightness
// filter, each loaded from MLT's repository and called as MLT calls a
// filter (process, then get_image of a writable yuv422 frame), at 1080p and
// 2160p, with one thread and in slices. Each iteration also takes the same
// frame's image without a filter, so the table shows what a filter adds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <framework/mlt.h>
}

#include "median_reporter.h"

namespace {

struct Size {
    const char* name;
    int width, height;
};
constexpr Size kSizes[] = {{"1080p", 1920, 1080}, {"2160p", 3840, 2160}};

double seconds(std::chrono::steady_clock::time_point from,
               std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// A frame holding `image` as its yuv422 picture, at `position`.
mlt_frame frameOf(mlt_profile profile, std::vector<std::uint8_t>& image, const Size& size) {
    mlt_frame frame = mlt_frame_init(nullptr);
    mlt_properties p = MLT_FRAME_PROPERTIES(frame);
    // The null destructor means the frame only borrows the profile. Closing a frame must not free
    // it, because the frames of the other iterations use the same one.
    mlt_properties_set_data(p, "_profile", profile, 0, nullptr, nullptr);
    // Also lent rather than handed over: with no destructor, the vector keeps ownership of the
    // bytes, so it must outlive the frame. Format, width and height are set separately below,
    // since this call takes only a pointer and a size.
    mlt_frame_set_image(frame, image.data(), static_cast<int>(image.size()), nullptr);
    mlt_properties_set_int(p, "format", mlt_image_yuv422);
    mlt_properties_set_int(p, "width", size.width);
    mlt_properties_set_int(p, "height", size.height);
    mlt_frame_set_position(frame, 0);
    return frame;
}

// Times a single mlt_frame_get_image asking for a writable image. A filter attached to the frame
// by mlt_filter_process does its pixel work inside this call, so the same function times both the
// bare and the filtered frame.
double getImage(mlt_frame frame, const Size& size) {
    std::uint8_t* image = nullptr;
    mlt_image_format format = mlt_image_yuv422;
    int width = size.width, height = size.height;
    const auto t0 = std::chrono::steady_clock::now();
    mlt_frame_get_image(frame, &image, &format, &width, &height, 1);
    benchmark::ClobberMemory();
    const auto t1 = std::chrono::steady_clock::now();
    // Format and image are in-out arguments that MLT may change. A conversion or a missing picture
    // would make the times incomparable, so the program stops rather than report them.
    if (format != mlt_image_yuv422 || image == nullptr) std::abort();
    return seconds(t0, t1);
}

// Each iteration takes two frames over one buffer: a bare one, whose time is summed in plain, then
// one passed through the filter, whose time becomes the iteration's time. Setting up and closing
// the frames stays outside both timings.
void fade(benchmark::State& state, mlt_profile profile, const char* service, const Size& size,
          int threads) {
    mlt_filter filter = mlt_factory_filter(profile, service, nullptr);
    if (filter == nullptr) {
        state.SkipWithError("no such filter");
        return;
    }
    mlt_properties p = MLT_FILTER_PROPERTIES(filter);
    // Halfway through a fade, every frame: the bytes change each time.
    if (std::string(service) == "veilwash") {
        // Frames sit at position 0, so a fade of 2 frames starting at -1 is at (0 + 1) / 2 = 0.5,
        // matching the level of 0.5 that brightness gets below.
        mlt_properties_set_int(p, "duration", 2);
        mlt_properties_set_int(p, "start", -1);
    } else {
        mlt_properties_set_double(p, "level", 0.5);
    }
    mlt_properties_set_int(p, "threads", threads);
    // Packed yuv422 takes two bytes a pixel: 1920 x 1080 x 2 = 4,147,200 bytes at 1080p.
    std::vector<std::uint8_t> image(static_cast<std::size_t>(size.width) * size.height * 2);
    std::uint32_t x = 12345;
    // The top byte is used because the low bits of such a generator repeat after very few steps.
    // The fixed seed gives each run the same starting picture.
    for (auto& b : image) b = static_cast<std::uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
    double plain = 0.0;
    for (auto _ : state) {
        mlt_frame bare = frameOf(profile, image, size);
        plain += getImage(bare, size);
        mlt_frame_close(bare);
        mlt_frame frame = frameOf(profile, image, size);
        mlt_filter_process(filter, frame);
        state.SetIterationTime(getImage(frame, size));
        mlt_frame_close(frame);
    }
    // kAvgIterations divides the sum by the iteration count, so plain_s is in seconds per
    // iteration, like the median it is printed beside.
    state.counters["plain_s"] = benchmark::Counter(plain, benchmark::Counter::kAvgIterations);
    mlt_filter_close(filter);
}

// Builds the key used both to register a benchmark and to look up its result. The two must agree,
// or the reporter finds nothing and the table shows 0.
std::string name(const char* service, const Size& size, int threads) {
    return std::string("mlt/") + service + "/" + size.name + "/threads=" + std::to_string(threads);
}

// MLT reads one module folder: links to MLT's own modules and to ours.
void useModules() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("veilwash-mlt-bench-" + std::to_string(getpid()));
    // create_symlink throws if the link already exists, so a folder left by an earlier process
    // with the same id has to go first.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(VEILWASH_MLT_SYSTEM_MODULES)) {
        std::filesystem::create_symlink(entry.path(), folder / entry.path().filename());
    }
    std::filesystem::create_symlink(VEILWASH_MLT_MODULE, folder / "libmltveilwash.so");
    setenv("MLT_REPOSITORY", folder.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Must come before mlt_factory_init, which reads MLT_REPOSITORY when it is given no folder.
    useModules();
    mlt_repository repository = mlt_factory_init(nullptr);
    if (repository == nullptr) return 1;
    mlt_profile profile = mlt_profile_init(nullptr);
    profile->frame_rate_num = 25;
    profile->frame_rate_den = 1;
    for (const Size& size : kSizes) {
        for (int threads : {1, 0}) {
            for (const char* service : {"brightness", "veilwash"}) {
                // The lambda copies size, threads and the two pointers, as it runs long after
                // these loops end. The profile it points to must therefore stay open until
                // RunSpecifiedBenchmarks returns.
                benchmark::RegisterBenchmark(
                    name(service, size, threads).c_str(),
                    [=](benchmark::State& s) { fade(s, profile, service, size, threads); })
                    ->Unit(benchmark::kMillisecond)
                    ->Repetitions(9)
                    ->ReportAggregatesOnly(true)
                    ->UseManualTime();
            }
        }
    }
    vwbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf(
        "\nA filter's get_image of a writable yuv422 frame, median ms, and the same\n"
        "frame's image without a filter, timed in the same iterations\n");
    std::printf("%-6s %-10s %12s %12s %14s\n", "frame", "threads", "brightness", "veilwash",
                "no filter");
    for (const Size& size : kSizes) {
        for (int threads : {1, 0}) {
            const std::string b = name("brightness", size, threads);
            const std::string v = name("veilwash", size, threads);
            // The no-filter column comes from the veilwash iterations alone; the brightness
            // benchmark's own plain_s is not shown.
            std::printf("%-6s %-10d %12.3f %12.3f %14.3f\n", size.name, threads,
                        reporter.median(b) * 1e3, reporter.median(v) * 1e3,
                        reporter.counter(v, "plain_s") * 1e3);
        }
        const double one = reporter.median(name("veilwash", size, 1));
        const double all = reporter.median(name("veilwash", size, 0));
        // A median is 0 when the benchmark was filtered out or skipped, which would divide by zero
        // here. Otherwise 8 ms on one thread and 2 ms in slices print 4.00.
        if (all > 0.0) {
            std::printf("%-6s veilwash in slices: %.2f x the speed of one thread\n", size.name,
                        one / all);
        }
    }
    mlt_profile_close(profile);
    mlt_factory_close();
    benchmark::Shutdown();
    return 0;
}
