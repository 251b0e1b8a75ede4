// Google Benchmark: f0r_update of veilwash.so, loaded as a frei0r host
// loads it, on 1920x1080 frames walking a 2 s fade at 25 fps, against a
// memcpy of the same frame timed in the same iterations (a busy machine then
// weighs on both alike); then the ratio table.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "beside_memcpy.h"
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

double seconds(std::chrono::steady_clock::time_point from,
               std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

void update(benchmark::State& state, Frames& frames, bool alpha) {
    f0r_instance_t vw = plugin().construct(kWidth, kHeight);
    double flag = alpha ? 1.0 : 0.0;
    plugin().setParam(vw, &flag, 1);
    char duration[] = "2";
    f0r_param_string text = duration;
    plugin().setParam(vw, &text, 2);
    int frame = 0;
    double copied = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        plugin().update(vw, (frame++ % 51) / 25.0, frames.in.data(), frames.out.data());
        benchmark::ClobberMemory();
        const auto t1 = std::chrono::steady_clock::now();
        std::memcpy(frames.out.data(), frames.in.data(), frames.in.size() * 4);
        benchmark::ClobberMemory();
        const auto t2 = std::chrono::steady_clock::now();
        state.SetIterationTime(seconds(t0, t1));
        copied += seconds(t1, t2);
    }
    state.counters["memcpy_s"] = benchmark::Counter(copied, benchmark::Counter::kAvgIterations);
    plugin().destruct(vw);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Frames frames;
    vwbench::addBesideMemcpy("frei0r/1920x1080/",
                             [&](benchmark::State& s, bool alpha) { update(s, frames, alpha); });
    vwbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    vwbench::printBesideMemcpy(reporter, "f0r_update", "frei0r/1920x1080/", "f0r_update ms");
    benchmark::Shutdown();
    return 0;
}
