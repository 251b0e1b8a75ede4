// The baseline kernel, and what the vector kernels share, compiled for
// every processor.
#include <cstring>

#include "fade/kernels/kernels.h"

namespace veilwash {

// Alpha is the last byte of each four, and `bytes` must be a multiple of 4, or the last step would
// run past the row. Channels that do not fade are still copied.
void fadeRowTable(const FadePlan& plan, const std::uint8_t* src, std::uint8_t* dst,
                  std::size_t bytes) {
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

bool canStream(const FadePlan& plan, const std::uint8_t* dst) {
    return plan.streamStores && (reinterpret_cast<std::uintptr_t>(dst) & 3) == 0;
}

std::size_t alignmentHead(const std::uint8_t* dst, std::size_t alignment, std::size_t bytes) {
    const std::size_t misaligned = reinterpret_cast<std::uintptr_t>(dst) & (alignment - 1);
    // The second mask turns a full `alignment` into 0 for an aligned `dst`; both rely on a power
    // of two. At 20 bytes past a 32-byte boundary the head is 12.
    const std::size_t head = (alignment - misaligned) & (alignment - 1);
    // A row too short to reach the boundary is all head.
    return head < bytes ? head : bytes;
}

}  // namespace veilwash
