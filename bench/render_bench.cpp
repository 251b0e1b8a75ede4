// Google Benchmark: each frame size and mode through the module, each beside
// a memcpy of the same frame, and by the scalar path; then each fixed factor
// at 1920x1080 beside its memcpy, and the marked one held to each kernel
// level; then the ratio table.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "median_reporter.h"
#include "report.h"

using namespace vwbench;

namespace {

benchmark::internal::Benchmark* configure(benchmark::internal::Benchmark* b) {
    return b->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    std::map<std::string, Key> keys;
    std::vector<std::unique_ptr<Workload>> workloads;
    // The module and a memcpy in the same iterations: their ratio is what
    // must hold, and a shared machine moves both alike.
    auto addPaired = [&](std::unique_ptr<Workload> workload, const Size& size,
                         const std::string& factor, bool alpha) {
        workloads.push_back(std::move(workload));
        Workload* w = workloads.back().get();
        const std::string name = std::string("veilwash+memcpy/") + size.name +
                                 (factor.empty() ? "" : "/" + factor) +
                                 (alpha ? "/alpha" : "/colour");
        keys[name] = {size.name, factor, alpha, Work::Module};
        configure(benchmark::RegisterBenchmark(name.c_str(), [w](benchmark::State& state) {
            double copy = 0.0;
            for (auto _ : state) {
                const Workload::Pair p = w->runPaired();
                state.SetIterationTime(p.module);
                copy += p.memcpy;
            }
            state.counters["memcpy_s"] =
                benchmark::Counter(copy, benchmark::Counter::kAvgIterations);
        }))->UseManualTime();
        return w;
    };
    for (const Size& size : kSizes) {
        for (bool alpha : {false, true}) {
            Workload* w = addPaired(std::make_unique<Workload>(size, alpha), size, "", alpha);
            const std::string name =
                std::string("scalar/") + size.name + (alpha ? "/alpha" : "/colour");
            keys[name] = {size.name, "", alpha, Work::Scalar};
            configure(benchmark::RegisterBenchmark(name.c_str(), [w](benchmark::State& state) {
                for (auto _ : state) w->run(Work::Scalar);
            }))->UseRealTime();
        }
    }
    for (const Fixed& fixed : kFixed) {
        for (bool alpha : {false, true}) {
            addPaired(std::make_unique<Workload>(fixedSize(), alpha, &fixed), fixedSize(),
                      fixed.name, alpha);
        }
    }
    for (const Forced& forced : kForced) {
        if (veilwash::detectSimd() < forced.simd) continue;
        for (bool alpha : {false, true}) {
            addPaired(std::make_unique<Workload>(alpha, forced), fixedSize(), forced.name, alpha);
        }
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    Medians medians;
    for (const auto& [name, key] : keys) {
        if (reporter.median(name) > 0.0) medians[key] = reporter.median(name);
        // A paired benchmark's memcpy, timed in the same iterations.
        if (reporter.counter(name, "memcpy_s") > 0.0) {
            Key copy = key;
            std::get<3>(copy) = Work::Memcpy;
            medians[copy] = reporter.counter(name, "memcpy_s");
        }
    }
    printTable(medians);
    benchmark::Shutdown();
    return 0;
}
