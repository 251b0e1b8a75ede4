// Google Benchmark: f0r_update of veilwash.so, loaded as a frei0r host
// loads it, on 1920x1080 frames walking a 2 s fade at 25 fps, against a
// memcpy of the same frame; then the ratio table.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "median_reporter.h"
#include "support.h"

namespace {

using vwfrei0r::plugin;

constexpr unsigned int kWidth = 1920, kHeight = 1080;

struct Frames {
    std::vector<std::uint32_t> in, out;
    Frames() : in(std::size_t{kWidth} * kHeight), out(in.size()) {
        std::uint32_t x = 12345;
        for (auto& p : in) {
            x = x * 1664525u + 1013904223u;
            p = x;
        }
    }
};

void update(benchmark::State& state, Frames& frames, bool alpha) {
    f0r_instance_t vw = plugin().construct(kWidth, kHeight);
    double flag = alpha ? 1.0 : 0.0;
    plugin().setParam(vw, &flag, 1);
    char duration[] = "2";
    f0r_param_string text = duration;
    plugin().setParam(vw, &text, 2);
    int frame = 0;
    for (auto _ : state) {
        plugin().update(vw, (frame++ % 51) / 25.0, frames.in.data(), frames.out.data());
        benchmark::ClobberMemory();
    }
    plugin().destruct(vw);
}

void copy(benchmark::State& state, Frames& frames) {
    for (auto _ : state) {
        std::memcpy(frames.out.data(), frames.in.data(), frames.in.size() * 4);
        benchmark::ClobberMemory();
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Frames frames;
    const auto add = [](const char* name, auto fn) {
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(9)
            ->ReportAggregatesOnly(true)
            ->UseRealTime();
    };
    add("frei0r/1920x1080/colour", [&](benchmark::State& s) { update(s, frames, false); });
    add("frei0r/1920x1080/alpha", [&](benchmark::State& s) { update(s, frames, true); });
    add("memcpy/1920x1080", [&](benchmark::State& s) { copy(s, frames); });
    vwbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double memcpyTime = reporter.median("memcpy/1920x1080");
    std::printf("\nf0r_update, median of a frame, single thread\n");
    std::printf("%-10s %-6s %12s %12s %10s\n", "frame", "mode", "f0r_update ms", "memcpy ms",
                "x memcpy");
    for (const char* mode : {"colour", "alpha"}) {
        const double t = reporter.median(std::string("frei0r/1920x1080/") + mode);
        if (t <= 0.0) continue;
        std::printf("%-10s %-6s %12.3f %12.3f %10.2f\n", "1920x1080", mode, t * 1e3,
                    memcpyTime * 1e3, memcpyTime > 0 ? t / memcpyTime : 0.0);
    }
    benchmark::Shutdown();
    return 0;
}
