#include "report.h"

#include <cstdio>
#include <thread>

namespace vwbench {

namespace {

void printRow(const Medians& medians, const Size& size, const std::string& factor, bool alpha) {
    auto at = [&](const std::string& f, Work w) {
        auto it = medians.find({size.name, f, alpha, w});
        return it == medians.end() ? 0.0 : it->second;
    };
    // The memcpy timed beside this row, so that both saw the same machine.
    const double module = at(factor, Work::Module), copy = at(factor, Work::Memcpy),
                 scalar = at(factor, Work::Scalar);
    if (module <= 0.0) return;
    const double bytes = static_cast<double>(size.width) * size.height * 4;
    std::printf("%-10s %-28s %-6s %12.3f %8.2f %10.3f %9.2f %10.1f\n", size.name,
                factor.empty() ? "walk of a 2 s fade" : factor.c_str(), alpha ? "alpha" : "colour",
                module * 1e3, bytes / module / 1e9, copy * 1e3, copy > 0 ? module / copy : 0.0,
                scalar > 0 ? scalar / module : 0.0);
}

}  // namespace

void printTable(const Medians& medians) {
    std::printf("\nmedian of a frame, single thread, %u hardware threads\n",
                std::thread::hardware_concurrency());
    std::printf("%-10s %-28s %-6s %12s %8s %10s %9s %10s\n", "frame", "factor", "mode",
                "veilwash ms", "GB/s", "memcpy ms", "x memcpy", "x faster than scalar");
    for (const Size& size : kSizes) {
        for (bool alpha : {false, true}) printRow(medians, size, "", alpha);
    }
    double worst = 0.0;
    std::string worstName;
    for (const Fixed& fixed : kFixed) {
        for (bool alpha : {false, true}) {
            printRow(medians, fixedSize(), fixed.name, alpha);
            const auto it = medians.find({fixedSize().name, fixed.name, alpha, Work::Module});
            const auto copy = medians.find({fixedSize().name, fixed.name, alpha, Work::Memcpy});
            if (it != medians.end() && copy != medians.end() && it->second / copy->second > worst) {
                worst = it->second / copy->second;
                worstName = std::string(fixed.name) + (alpha ? ", alpha" : ", colour");
            }
        }
    }
    if (worst > 0.0) {
        std::printf("worst fixed factor at %s: %s, %.2f x memcpy\n", fixedSize().name,
                    worstName.c_str(), worst);
    }
    std::printf("the marked factor held to one kernel level, as processors without the next:\n");
    for (const Forced& forced : kForced) {
        for (bool alpha : {false, true}) printRow(medians, fixedSize(), forced.name, alpha);
    }
}

}  // namespace vwbench
