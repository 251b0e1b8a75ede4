// The plug-ins' benchmarks: a 1920x1080 frame through the plug-in, and a
// memcpy of that frame timed in the same iterations (counter "memcpy_s"),
// for colour and alpha; then their ratio table.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "median_reporter.h"

namespace vwbench {

// `prefix` + "colour" or "alpha", nine repetitions, times the program's own.
template <typename Fn>
void addBesideMemcpy(const std::string& prefix, Fn fn) {
    for (bool alpha : {false, true}) {
        benchmark::RegisterBenchmark((prefix + (alpha ? "alpha" : "colour")).c_str(),
                                     [fn, alpha](benchmark::State& s) { fn(s, alpha); })
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(9)
            ->ReportAggregatesOnly(true)
            ->UseManualTime();
    }
}

inline void printBesideMemcpy(const MedianReporter& reporter, const char* title,
                              const std::string& prefix, const char* column) {
    std::printf("\n%s, median of a frame, single thread\n", title);
    std::printf("%-10s %-6s %14s %12s %10s\n", "frame", "mode", column, "memcpy ms", "x memcpy");
    for (const char* mode : {"colour", "alpha"}) {
        const std::string name = prefix + mode;
        const double t = reporter.median(name);
        const double memcpyTime = reporter.counter(name, "memcpy_s");
        if (t <= 0.0) continue;
        std::printf("%-10s %-6s %14.3f %12.3f %10.2f\n", "1920x1080", mode, t * 1e3,
                    memcpyTime * 1e3, memcpyTime > 0 ? t / memcpyTime : 0.0);
    }
}

}  // namespace vwbench
