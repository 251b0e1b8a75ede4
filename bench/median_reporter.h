// Google Benchmark's console report, keeping the median of each
// benchmark's repetitions, by name, for the tables the programs print.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace vwbench {

class MedianReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                const std::string& name = run.run_name.function_name;
                medians_[name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
                for (const auto& [counter, value] : run.counters) {
                    counters_[name + "#" + counter] = value;
                }
            }
        }
    }
    // Seconds per iteration; 0 for a benchmark that did not run.
    double median(const std::string& name) const {
        const auto it = medians_.find(name);
        return it == medians_.end() ? 0.0 : it->second;
    }

    // The median of a benchmark's counter; 0 if it has none.
    double counter(const std::string& name, const std::string& counter) const {
        const auto it = counters_.find(name + "#" + counter);
        return it == counters_.end() ? 0.0 : it->second;
    }

  private:
    std::map<std::string, double> medians_;
    std::map<std::string, double> counters_;
};

}  // namespace vwbench
