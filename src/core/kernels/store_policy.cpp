/*
 * Chooses a frame's stores once, sizes each row's cached lead-in to alignment, and fences after
 * the last row; without x86 the choice is always Cached.
 */
#include "core/kernels/store_policy.h"

#if VEILWASH_X86
#  include <emmintrin.h>
#endif

namespace veilwash {

Stores storesFor(std::size_t frameBytes, const std::uint8_t* dst, std::ptrdiff_t dstStride) {
#if VEILWASH_X86
    // The OR keeps a low bit set in either, so one test covers every row start; a negative stride
    // works too.
    const auto aligned =
        reinterpret_cast<std::uintptr_t>(dst) | static_cast<std::uintptr_t>(dstStride);
    if (frameBytes >= kStreamingBytes && (aligned & 3) == 0) return Stores::Streaming;
#else
    (void)frameBytes;
    (void)dst;
    (void)dstStride;
#endif
    return Stores::Cached;
}

std::size_t alignmentHead(const std::uint8_t* dst, std::size_t alignment, std::size_t bytes) {
    const std::size_t misaligned = reinterpret_cast<std::uintptr_t>(dst) & (alignment - 1);
    // The second mask turns a full step into 0: at alignment 16, misaligned 12 gives 4, misaligned
    // 0 gives 0.
    const std::size_t head = (alignment - misaligned) & (alignment - 1);
    return head < bytes ? head : bytes;
}

void finishStores(Stores stores) {
#if VEILWASH_X86
    if (stores == Stores::Streaming) _mm_sfence();
#else
    (void)stores;
#endif
}

}  // namespace veilwash
