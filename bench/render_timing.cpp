// A plain timing program for builds without Google Benchmark (the Windows
// DLL under Wine): the same workloads, pairs and tables.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "report.h"

using namespace vwbench;

namespace {

// Median of samples, each averaging enough frames to last about 20 ms.
double medianSeconds(Workload& w, Work work) {
    using Clock = std::chrono::steady_clock;
    // Untimed runs first, so that page faults and cold caches do not count in the probe that sets
    // the sample size.
    for (int i = 0; i < 3; ++i) w.run(work);
    const auto probeStart = Clock::now();
    w.run(work);
    const double one = std::chrono::duration<double>(Clock::now() - probeStart).count();
    // A 3 ms frame gives 0.02 / 0.003, cut to 6 frames a sample; a 50 ms frame gives 0, raised to
    // 1. The 1e-9 floor avoids dividing by zero when the clock sees no time pass, and keeps the
    // count within an int.
    const int perSample = std::max(1, static_cast<int>(0.02 / std::max(one, 1e-9)));
    std::vector<double> samples;
    for (int s = 0; s < 15; ++s) {
        const auto start = Clock::now();
        for (int i = 0; i < perSample; ++i) w.run(work);
        samples.push_back(std::chrono::duration<double>(Clock::now() - start).count() / perSample);
    }
    std::sort(samples.begin(), samples.end());
    // With 15 samples, index 7 is the true middle.
    return samples[samples.size() / 2];
}

// The same for a frame through the module and its memcpy, back to back.
Workload::Pair pairedMedians(Workload& w, int samples = 15) {
    for (int i = 0; i < 3; ++i) w.runPaired();
    const double one = w.runPaired().module;
    // The count is set by the module's time alone, so a whole sample lasts longer than 20 ms by
    // the time its memcpys take.
    const int perSample = std::max(1, static_cast<int>(0.02 / std::max(one, 1e-9)));
    std::vector<double> module, copy;
    for (int s = 0; s < samples; ++s) {
        Workload::Pair sum{0.0, 0.0};
        for (int i = 0; i < perSample; ++i) {
            const Workload::Pair p = w.runPaired();
            sum.module += p.module;
            sum.memcpy += p.memcpy;
        }
        module.push_back(sum.module / perSample);
        copy.push_back(sum.memcpy / perSample);
    }
    std::sort(module.begin(), module.end());
    std::sort(copy.begin(), copy.end());
    // The two lists are sorted apart, so the medians returned may come from different samples.
    // Both callers pass an odd count, which gives each list a true middle.
    return {module[module.size() / 2], copy[copy.size() / 2]};
}

}  // namespace

int main() {
    Medians medians;
    auto timePaired = [&](Workload& w, const Size& size, const std::string& factor, bool alpha) {
        const Workload::Pair p = pairedMedians(w);
        // The keys must be built just as printTable looks them up, with an empty factor for the
        // walk of a fade, or the row is missing from the table.
        medians[{size.name, factor, alpha, Work::Module}] = p.module;
        medians[{size.name, factor, alpha, Work::Memcpy}] = p.memcpy;
        std::printf("%-10s %-28s %-6s %.3f ms, memcpy %.3f ms\n", size.name, factor.c_str(),
                    alpha ? "alpha" : "colour", p.module * 1e3, p.memcpy * 1e3);
        // Shows progress at once even when the output goes to a pipe or a file, where it would
        // otherwise be buffered.
        std::fflush(stdout);
    };
    for (const Size& size : kSizes) {
        for (bool alpha : {false, true}) {
            Workload w(size, alpha);
            timePaired(w, size, "", alpha);
            medians[{size.name, "", alpha, Work::Scalar}] = medianSeconds(w, Work::Scalar);
        }
    }
    for (const Fixed& fixed : kFixed) {
        for (bool alpha : {false, true}) {
            Workload w(fixedSize(), alpha, &fixed);
            timePaired(w, fixedSize(), fixed.name, alpha);
        }
    }
    for (const Size& size : kCopySizes) {
        Workload w(size, false, &kCopy);
        timePaired(w, size, kCopy.name, false);
    }
    const auto timeCores = [](const std::vector<CoreCase>& cases) {
        std::vector<Workload::Pair> out;
        for (const CoreCase& c : cases) {
            Workload w(c);
            // Seven samples instead of 15, as there are many cases. Results are appended in case
            // order, because printSweep and printCosts match them to the cases by index.
            out.push_back(pairedMedians(w, 7));
        }
        return out;
    };
    const std::vector<CoreCase> sweep = sweepCases(), costs = costCases();
    const std::vector<Workload::Pair> swept = timeCores(sweep), costed = timeCores(costs);
    printTable(medians);
    printSweep(sweep, swept);
    printCosts(costs, costed);
    return 0;
}
