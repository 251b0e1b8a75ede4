// The baseline kernel, compiled for every processor.
#include <cstring>

#include "core/kernels/kernels.h"

namespace veilwash {

// Needs whole pixels: each step touches four bytes, so a remainder would run past both rows. The
// stores argument is ignored, so any alignment of dst works, as vector heads and tails need.
void fadeRowTable(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
                  std::size_t bytes, Stores) {
    const std::uint8_t* t = plan.table;
    if (plan.alphaOnly) {
        for (std::size_t i = 0; i < bytes; i += 4) {
            std::memcpy(dst + i, src + i, 3);
            dst[i + 3] = t[src[i + 3]];
        }
    } else {
        for (std::size_t i = 0; i < bytes; i += 4) {
            dst[i] = t[src[i]];
            dst[i + 1] = t[src[i + 1]];
            dst[i + 2] = t[src[i + 2]];
            dst[i + 3] = src[i + 3];
        }
    }
}

// Never reads the plan, so it suits only kinds that change no byte; the rows must not overlap, as
// memcpy requires.
void copyRow(const FadePlan&, const std::uint8_t* src, std::uint8_t* dst, std::size_t bytes,
             Stores) {
    std::memcpy(dst, src, bytes);
}

}  // namespace veilwash
