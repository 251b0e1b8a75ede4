// Google Benchmark: each frame size and mode through the module, as a memcpy
// and by the scalar path, then the ratio table.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <memory>

#include "report.h"

using namespace vwbench;

namespace {

Medians medians;

// Keeps the median of each benchmark's repetitions for the table.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                const auto it = keys_.find(run.run_name.function_name);
                if (it != keys_.end()) {
                    medians[it->second] = run.GetAdjustedRealTime() /
                                          benchmark::GetTimeUnitMultiplier(run.time_unit);
                }
                const auto paired = pairedKeys_.find(run.run_name.function_name);
                const auto copy = run.counters.find("memcpy_s");
                if (paired != pairedKeys_.end() && copy != run.counters.end()) {
                    medians[paired->second] = copy->second;
                }
            }
        }
    }
    std::map<std::string, Key> keys_;
    std::map<std::string, Key> pairedKeys_;  // the memcpy timed inside a paired benchmark
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TableReporter reporter;
    std::vector<std::unique_ptr<Workload>> workloads;
    auto add = [&](const Size& size, bool alpha, const Fixed* fixed,
                   std::initializer_list<Work> works) {
        workloads.push_back(std::make_unique<Workload>(size, alpha, fixed));
        Workload* w = workloads.back().get();
        for (Work work : works) {
            const std::string name = std::string(workName(work)) + "/" + size.name +
                                     (fixed ? std::string("/") + fixed->name : "") +
                                     (alpha ? "/alpha" : "/colour");
            reporter.keys_[name] = {size.name, fixed ? fixed->name : "", alpha, work};
            benchmark::RegisterBenchmark(name.c_str(),
                                         [w, work](benchmark::State& state) {
                                             for (auto _ : state) w->run(work);
                                             state.SetBytesProcessed(static_cast<std::int64_t>(
                                                 state.iterations() * w->frameBytes()));
                                         })
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(9)
                ->ReportAggregatesOnly(true)
                ->UseRealTime();
        }
    };
    for (const Size& size : kSizes) {
        for (bool alpha : {false, true}) {
            add(size, alpha, nullptr, {Work::Module, Work::Memcpy, Work::Scalar});
        }
    }
    // Each fixed factor with its memcpy in the same iterations: their ratio
    // is what must hold, and a shared machine moves both alike.
    for (const Fixed& fixed : kFixed) {
        for (bool alpha : {false, true}) {
            workloads.push_back(std::make_unique<Workload>(fixedSize(), alpha, &fixed));
            Workload* w = workloads.back().get();
            const std::string name = std::string("paired/") + fixedSize().name + "/" +
                                     fixed.name + (alpha ? "/alpha" : "/colour");
            reporter.keys_[name] = {fixedSize().name, fixed.name, alpha, Work::Module};
            reporter.pairedKeys_[name] = {fixedSize().name, fixed.name, alpha, Work::Memcpy};
            benchmark::RegisterBenchmark(name.c_str(),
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
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(9)
                ->ReportAggregatesOnly(true)
                ->UseManualTime();
        }
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printTable(medians);
    benchmark::Shutdown();
    return 0;
}
