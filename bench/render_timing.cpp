// A plain timing program for builds without Google Benchmark (the Windows
// DLL under Wine): the same workloads and table.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "report.h"

using namespace vwbench;

namespace {

// Median of samples, each averaging enough frames to last about 20 ms.
double medianSeconds(Workload& w, Work work) {
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < 3; ++i) w.run(work);
    const auto probeStart = Clock::now();
    w.run(work);
    const double one = std::chrono::duration<double>(Clock::now() - probeStart).count();
    const int perSample = std::max(1, static_cast<int>(0.02 / std::max(one, 1e-9)));
    std::vector<double> samples;
    for (int s = 0; s < 15; ++s) {
        const auto start = Clock::now();
        for (int i = 0; i < perSample; ++i) w.run(work);
        samples.push_back(std::chrono::duration<double>(Clock::now() - start).count() / perSample);
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

}  // namespace

int main() {
    Medians medians;
    auto time = [&](const Size& size, bool alpha, const Fixed* fixed,
                    std::initializer_list<Work> works) {
        Workload w(size, alpha, fixed);
        const std::string factor = fixed ? fixed->name : "";
        for (Work work : works) {
            const double seconds = medianSeconds(w, work);
            medians[{size.name, factor, alpha, work}] = seconds;
            std::printf("%-9s %-10s %-28s %-6s %.3f ms\n", workName(work), size.name,
                        factor.c_str(), alpha ? "alpha" : "colour", seconds * 1e3);
            std::fflush(stdout);
        }
    };
    for (const Size& size : kSizes) {
        for (bool alpha : {false, true}) {
            time(size, alpha, nullptr, {Work::Module, Work::Memcpy, Work::Scalar});
        }
    }
    for (const Fixed& fixed : kFixed) {
        for (bool alpha : {false, true}) time(fixedSize(), alpha, &fixed, {Work::Module, Work::Memcpy});
    }
    printTable(medians);
    return 0;
}
