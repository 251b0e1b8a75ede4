#include "fade/render.h"

#include <cstring>

#include "fade/fade_math.h"
#include "fade/frame_buffer.h"
#include "interface/last_error.h"
#include "interface/messages.h"

namespace veilwash {
namespace {

// Row r of the bound image. Unsigned arithmetic, so a negative stride or a
// product past 2^31 on a 32-bit host still lands on the right address.
const std::uint8_t* inputRow(const InfoStore& store, std::int32_t row) {
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(store.inputPixels);
    const std::uintptr_t offset = static_cast<std::uintptr_t>(row) *
                                  static_cast<std::uintptr_t>(static_cast<std::intptr_t>(store.inputStride));
    return reinterpret_cast<const std::uint8_t*>(base + offset);
}

void copyRows(const InfoStore& store) {
    const std::size_t rowBytes = static_cast<std::size_t>(store.width) * 4;
    std::uint8_t* out = store.frameBuffer;
    for (std::int32_t r = 0; r < store.height; ++r) {
        std::memcpy(out, inputRow(store, r), rowBytes);
        out += rowBytes;
    }
}

void scalePixels(const InfoStore& store, double factor) {
    const std::size_t pixels = static_cast<std::size_t>(store.width) * static_cast<std::size_t>(store.height);
    std::uint8_t* p = store.frameBuffer;
    for (std::size_t i = 0; i < pixels; ++i, p += 4) {
        if (store.alphafade != 0) {
            p[3] = scaleByte(p[3], factor);
        } else {
            p[2] = scaleByte(p[2], factor);
            p[1] = scaleByte(p[1], factor);
            p[0] = scaleByte(p[0], factor);
        }
    }
}

}  // namespace

std::int32_t renderFrame(InfoStore& store, double time, std::uint8_t** frame,
                         std::int32_t* stride) {
    if (store.inputPixels == nullptr) {
        return refuse(store, messages::kNotBound);
    }
    if (store.width < 0 || store.height < 0) {
        return refuse(store, messages::kNegativeSize);
    }
    // Reading past the image the host bound is never an option.
    if (store.width != store.boundWidth || store.height != store.boundHeight) {
        return refuse(store, messages::kSizeChanged);
    }
    if (!ensureFrameBuffer(store)) {
        return refuse(store, messages::kNoFrameBuffer);
    }
    copyRows(store);
    scalePixels(store, fadeFactor(time, store.duration, store.fadein != 0));
    *frame = store.frameBuffer;
    *stride = store.width * 4;
    return VEILWASH_OK;
}

}  // namespace veilwash
