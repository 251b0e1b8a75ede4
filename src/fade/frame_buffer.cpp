/*
 * Keeps one heap block per store, reused while its recorded size matches the store's and replaced
 * otherwise.
 */
#include "fade/frame_buffer.h"

#include <cstdlib>

#include "veilwash.h"

namespace veilwash {
namespace {

std::uint8_t* obtain(std::int32_t width, std::int32_t height) {
    // Widened before multiplying: 65536 by 65536 is 2^32, which overflows 32 bits.
    const std::int64_t pixels = std::int64_t{width} * height;
    // The pixel limit itself is refused, a row of exactly the byte limit is not.
    if (pixels >= VEILWASH_MAX_PIXELS || std::int64_t{width} * 4 > VEILWASH_MAX_ROW_BYTES) {
        return nullptr;
    }
    // An empty frame is still a real block, so the host gets a valid pointer.
    const std::size_t bytes = static_cast<std::size_t>(pixels) * 4;
    return static_cast<std::uint8_t*>(std::malloc(bytes > 0 ? bytes : 1));
}

}  // namespace

bool ensureFrameBuffer(InfoStore& store) {
    if (store.frameBuffer != nullptr && store.bufferWidth == store.width &&
        store.bufferHeight == store.height) {
        return true;
    }
    std::uint8_t* fresh = obtain(store.width, store.height);
    if (fresh == nullptr) {
        return false;
    }
    std::free(store.frameBuffer);
    store.frameBuffer = fresh;
    store.bufferWidth = store.width;
    store.bufferHeight = store.height;
    return true;
}

// The recorded size stays, but the null pointer makes the next ensureFrameBuffer allocate, and a
// repeated free does nothing.
void freeFrameBuffer(InfoStore& store) {
    std::free(store.frameBuffer);
    store.frameBuffer = nullptr;
}

}  // namespace veilwash
