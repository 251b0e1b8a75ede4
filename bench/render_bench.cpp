// Google Benchmark: each frame size and mode through the module, as a memcpy
// and by the scalar path, then the ratio table.
#include <benchmark/benchmark.h>

#include <memory>

#include "median_reporter.h"
#include "report.h"

using namespace vwbench;

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    std::map<std::string, std::tuple<std::string, bool, Work>> keys;
    std::vector<std::unique_ptr<Workload>> workloads;
    for (const Size& size : kSizes) {
        for (bool alpha : {false, true}) {
            workloads.push_back(std::make_unique<Workload>(size, alpha));
            Workload* w = workloads.back().get();
            for (Work work : {Work::Module, Work::Memcpy, Work::Scalar}) {
                const std::string name = std::string(workName(work)) + "/" + size.name +
                                         (alpha ? "/alpha" : "/colour");
                keys[name] = {size.name, alpha, work};
                benchmark::RegisterBenchmark(name.c_str(),
                                             [w, work](benchmark::State& state) {
                                                 for (auto _ : state) w->run(work);
                                                 state.SetBytesProcessed(
                                                     static_cast<std::int64_t>(state.iterations() *
                                                                               w->frameBytes()));
                                             })
                    ->Unit(benchmark::kMillisecond)
                    ->Repetitions(9)
                    ->ReportAggregatesOnly(true)
                    ->UseRealTime();
            }
        }
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    Medians medians;
    for (const auto& [name, key] : keys) {
        if (reporter.median(name) > 0.0) medians[key] = reporter.median(name);
    }
    printTable(medians);
    benchmark::Shutdown();
    return 0;
}
