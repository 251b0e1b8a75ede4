// Google Benchmark: each frame size and mode through the module, each beside
// a memcpy of the same frame, and by the scalar path; then each fixed factor
// at 1920x1080 beside its memcpy, factor 1 up to 8K, the sweep of the factors
// fades walk and the kernels' costs at each level; then their tables.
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

// The module and a memcpy in the same iterations: their ratio is what must
// hold, and a shared machine moves both alike.
benchmark::internal::Benchmark* registerPaired(const std::string& name, Workload* w) {
    return benchmark::RegisterBenchmark(name.c_str(),
                                        [w](benchmark::State& state) {
                                            double copy = 0.0;
                                            for (auto _ : state) {
                                                const Workload::Pair p = w->runPaired();
                                                state.SetIterationTime(p.module);
                                                copy += p.memcpy;
                                            }
                                            state.counters["memcpy_s"] = benchmark::Counter(
                                                copy, benchmark::Counter::kAvgIterations);
                                        })
        ->UseManualTime();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    std::map<std::string, Key> keys;
    std::vector<std::unique_ptr<Workload>> workloads;
    auto addPaired = [&](std::unique_ptr<Workload> workload, const Size& size,
                         const std::string& factor, bool alpha) {
        workloads.push_back(std::move(workload));
        Workload* w = workloads.back().get();
        const std::string name = std::string("veilwash+memcpy/") + size.name +
                                 (factor.empty() ? "" : "/" + factor) +
                                 (alpha ? "/alpha" : "/colour");
        keys[name] = {size.name, factor, alpha, Work::Module};
        configure(registerPaired(name, w));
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
    for (const Size& size : kCopySizes) {
        addPaired(std::make_unique<Workload>(size, false, &kCopy), size, kCopy.name, false);
    }
    // The sweep and the cost rows: many, so fewer and shorter repetitions.
    const std::vector<CoreCase> sweep = sweepCases(), costs = costCases();
    const auto addCore = [&](const char* section, const CoreCase& c) {
        workloads.push_back(std::make_unique<Workload>(c));
        Workload* w = workloads.back().get();
        registerPaired(coreName(section, c), w)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true)
            ->MinTime(0.03);
    };
    for (const CoreCase& c : sweep) addCore("sweep", c);
    for (const CoreCase& c : costs) addCore("cost", c);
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
    const auto pairs = [&](const char* section, const std::vector<CoreCase>& cases) {
        std::vector<Workload::Pair> out;
        for (const CoreCase& c : cases) {
            const std::string name = coreName(section, c);
            out.push_back({reporter.median(name), reporter.counter(name, "memcpy_s")});
        }
        return out;
    };
    printSweep(sweep, pairs("sweep", sweep));
    printCosts(costs, pairs("cost", costs));
    benchmark::Shutdown();
    return 0;
}
