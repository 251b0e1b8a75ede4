#include "report.h"

#include <cstdio>
#include <thread>

namespace vwbench {

void printTable(const Medians& medians) {
    std::printf("\nmedian of a frame, single thread, %u hardware threads\n",
                std::thread::hardware_concurrency());
    std::printf("%-10s %-6s %12s %10s %12s %12s %10s\n", "frame", "mode", "veilwash ms",
                "GB/s", "memcpy ms", "x memcpy", "x faster than scalar");
    for (const Size& size : kSizes) {
        for (bool alpha : {false, true}) {
            auto at = [&](Work w) {
                auto it = medians.find({size.name, alpha, w});
                return it == medians.end() ? 0.0 : it->second;
            };
            const double module = at(Work::Module), copy = at(Work::Memcpy),
                         scalar = at(Work::Scalar);
            if (module <= 0.0) continue;
            const double bytes = static_cast<double>(size.width) * size.height * 4;
            std::printf("%-10s %-6s %12.3f %10.2f %12.3f %12.2f %10.1f\n", size.name,
                        alpha ? "alpha" : "colour", module * 1e3, bytes / module / 1e9,
                        copy * 1e3, copy > 0 ? module / copy : 0.0,
                        scalar > 0 ? scalar / module : 0.0);
        }
    }
}

}  // namespace vwbench
